#include "store/UncountedSales.h"

#include <QDir>
#include <algorithm>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Num.h"
#include "store/SaleJournalShared.h"

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel uncounted 1");

QString periodWord(SalesTotals::Period period) {
    return period == SalesTotals::Period::Day ? QStringLiteral("day") : QStringLiteral("month");
}

const char* whyWord(UncountedSales::Why why) {
    switch (why) {
        case UncountedSales::Why::Moved:
            return "moved";
        case UncountedSales::Why::Deleted:
            return "deleted";
        case UncountedSales::Why::NotMoved:
            break;
    }
    return "notmoved";
}

// The first day of the period a totals name stands for and the first day after it; invalid
// dates for any other name.
std::pair<QDate, QDate> daysOf(SalesTotals::Period period, const QString& name) {
    const std::optional<int> key = SalesTotals::dateKey(period, name);
    if (!key) return {};
    const QDate first(*key / 10000, *key / 100 % 100, std::max(*key % 100, 1));
    return {first, period == SalesTotals::Period::Day ? first.addDays(1) : first.addMonths(1)};
}

}  // namespace

QString UncountedSales::path() {
    return platform::AppFolder::filePath(QStringLiteral("Revenue/.uncounted"));
}

std::optional<UncountedSales> UncountedSales::load(QString* why) {
    if (SalesTotals::absent(path())) return UncountedSales();
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Uncounted, path());
    if (!read.bytes) {
        if (why) *why = read.why;
        return std::nullopt;
    }
    std::optional<UncountedSales> list = parse(*read.bytes);
    if (!list && why) *why = QStringLiteral("it does not read as such a list");
    return list;
}

std::optional<UncountedSales> UncountedSales::parse(const QByteArray& bytes) {
    UncountedSales list;
    if (bytes.isEmpty()) return list;
    QList<QByteArray> lines = bytes.split('\r');
    // Every line ends with CR; a line feed after it is dropped.
    if (lines.takeLast().trimmed() != QByteArray() || lines.value(0) != kHead) return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields =
            QString::fromLatin1(lines[i]).remove(u'\n').split(u' ', Qt::KeepEmptyParts);
        if (fields.size() < 3 || !sale_journal::isRecordName(fields[0])) return std::nullopt;
        const std::optional<Period> period = fields[1] == u"day"     ? std::optional(Period::Day)
                                             : fields[1] == u"month" ? std::optional(Period::Month)
                                                                     : std::nullopt;
        if (!period) return std::nullopt;
        Where where;
        if (fields[2] == u"moved" && fields.size() == 4 && SalesTotals::dateKey(*period, fields[3]))
            where = {Why::Moved, fields[3]};
        else if (fields[2] == u"deleted" && fields.size() == 3)
            where = {Why::Deleted, {}};
        else if (fields[2] == u"notmoved" && fields.size() == 3)
            where = {Why::NotMoved, {}};
        else
            return std::nullopt;
        list.of(*period).insert(fields[0], where);
    }
    return list;
}

QByteArray UncountedSales::bytes() const {
    if (days_.isEmpty() && months_.isEmpty()) return {};
    QByteArray text = kHead + '\r';
    for (const Period period : {Period::Day, Period::Month})
        for (auto it = of(period).cbegin(); it != of(period).cend(); ++it) {
            text += (it.key() + u' ' + periodWord(period) + u' ').toLatin1() + whyWord(it->why);
            if (it->why == Why::Moved) text += ' ' + it->file.toLatin1();
            text += '\r';
        }
    return text;
}

QString UncountedSales::ownFile(const QString& record, Period period) {
    return SalesTotals::name(period,
                             platform::Clock::fromTotalSeconds(platform::Val(record)).date());
}

std::optional<UncountedSales::Where> UncountedSales::of(const QString& record,
                                                        Period period) const {
    const auto found = of(period).constFind(record);
    if (found == of(period).cend()) return std::nullopt;
    return *found;
}

QString UncountedSales::countedIn(const QString& record, Period period) const {
    const std::optional<Where> where = of(record, period);
    if (!where) return ownFile(record, period);
    return where->why == Why::Moved ? where->file : QString();
}

void UncountedSales::set(const QString& record, Period period, const std::optional<Where>& where) {
    if (where)
        of(period).insert(record, *where);
    else
        of(period).remove(record);
}

void UncountedSales::countIn(const QString& record, Period period, const QString& file) {
    set(record, period,
        file == ownFile(record, period) ? std::nullopt : std::optional(Where{Why::Moved, file}));
}

void UncountedSales::drop(const QString& record) {
    days_.remove(record);
    months_.remove(record);
}

QStringList UncountedSales::recordsOf(Period period, const QString& file) {
    const auto [first, after] = daysOf(period, file);
    if (!first.isValid()) return {};
    // The names are compared as numbers first, so a folder of years of sales costs one pass
    // over the names; the date each stands for is worked out only for those of the period.
    const double from = platform::Clock::toTotalSeconds(first.startOfDay());
    const double to = platform::Clock::toTotalSeconds(after.startOfDay());
    QStringList records;
    for (const QString& name : QDir(platform::AppFolder::filePath(QStringLiteral("Transactions")))
                                   .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!sale_journal::isRecordName(name)) continue;
        const double seconds = platform::Val(name);
        // A day of a summer-time change is an hour longer or shorter: its edges are checked
        // by the date the name stands for.
        if (seconds < from - 7200 || seconds >= to + 7200) continue;
        if (ownFile(name, period) == file) records << name;
    }
    return records;
}

QStringList UncountedSales::countedBy(Period period, const QString& file,
                                      const QStringList& own) const {
    QStringList counted;
    for (const QString& record : own)
        if (!of(period).contains(record)) counted << record;
    for (auto it = of(period).cbegin(); it != of(period).cend(); ++it)
        if (it->why == Why::Moved && it->file == file) counted << it.key();
    return counted;
}
