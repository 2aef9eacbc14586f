#include "store/UncountedSales.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Num.h"
#include "store/SaleJournalShared.h"
#include "store/SealedText.h"

namespace {

const QByteArray kFirstHead = QByteArrayLiteral("Quorvel uncounted 1");
const QByteArray kHead = QByteArrayLiteral("Quorvel uncounted 2 ");
const QString kRemoved = QStringLiteral("removed");
// What a removed sale's share of a month is in, when the Sales window deleted it.
const QString kNowhere = QStringLiteral("-");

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

std::optional<UncountedSales> UncountedSales::load(QString* why, const QStringList& only) {
    if (SalesTotals::absent(path())) return UncountedSales();
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Uncounted, path());
    if (!read.bytes) {
        if (why) *why = read.why;
        return std::nullopt;
    }
    return parse(*read.bytes, why, only);
}

std::optional<UncountedSales> UncountedSales::parse(const QByteArray& bytes, QString* why,
                                                    const QStringList& only) {
    const auto refused = [why](const QString& reason) -> std::optional<UncountedSales> {
        if (why) *why = reason;
        return std::nullopt;
    };
    UncountedSales list;
    QList<QByteArray> lines;
    if (bytes.startsWith(kHead)) {
        // Its first line tells how many lines follow and what they hold: a list that lost any
        // of them, or any byte of them, is not taken for a shorter one.
        const std::optional<SealedText::Opened> opened = SealedText::open(bytes, kHead);
        if (!opened || opened->body.count('\r') != opened->count ||
            (!opened->body.isEmpty() && !opened->body.endsWith('\r')))
            return refused(QStringLiteral("it is not whole: it was cut or lines were lost"));
        if (!opened->sound)
            return refused(QStringLiteral("it is not as it was written: a byte of it changed"));
        const QByteArray& body = opened->body;
        list.present_ = true;
        list.stored_ = bytes.size();
        if (!only.isEmpty()) {
            // Whole, as its checksum shows: only the lines of the records asked for are read.
            for (const QString& record : only) {
                const QByteArray start = record.toLatin1() + ' ';
                for (qsizetype at = body.startsWith(start) ? 0 : body.indexOf('\r' + start);
                     at >= 0; at = body.indexOf('\r' + start, at + 1)) {
                    const qsizetype from = body[at] == '\r' ? at + 1 : at;
                    const QByteArray line = body.mid(from, body.indexOf('\r', from) - from);
                    if (!list.readLine(QString::fromLatin1(line)))
                        return refused(QStringLiteral("it does not read as such a list"));
                }
            }
            return list;
        }
        lines = body.split('\r');
        lines.removeLast();
    } else {
        // An earlier version's list shows nothing of its own wholeness: read as it stands. Every
        // line ends with CR; a line feed after it is dropped.
        lines = bytes.split('\r');
        if (lines.takeLast().trimmed() != QByteArray() || lines.value(0) != kFirstHead)
            return refused(bytes.isEmpty() ? QStringLiteral("it is empty: it was cut")
                                           : QStringLiteral("it does not read as such a list"));
        lines.removeFirst();
        for (QByteArray& line : lines) line.replace('\n', QByteArray());
    }
    for (const QByteArray& line : lines)
        if (!list.readLine(QString::fromLatin1(line)))
            return refused(QStringLiteral("it does not read as such a list"));
    return list;
}

bool UncountedSales::readLine(QStringView line) {
    // Read in place, as the list may hold hundreds of thousands of lines.
    const QList<QStringView> fields = line.split(u' ');
    if (fields.value(0) == kRemoved) {
        if (fields.size() != 3 || !SalesTotals::dateKey(Period::Day, fields[1].toString()) ||
            (fields[2] != kNowhere && !SalesTotals::dateKey(Period::Month, fields[2].toString())))
            return false;
        removed_[fields[1].toString()].insert(fields[2] == kNowhere ? QString()
                                                                    : fields[2].toString());
        return true;
    }
    if (fields.size() < 3 || !sale_journal::isRecordName(fields[0])) return false;
    const std::optional<Period> period = fields[1] == u"day"     ? std::optional(Period::Day)
                                         : fields[1] == u"month" ? std::optional(Period::Month)
                                                                 : std::nullopt;
    if (!period) return false;
    const QString file = fields.size() == 4 ? fields[3].toString() : QString();
    const bool named = fields.size() == 4 && SalesTotals::dateKey(*period, file);
    Where where;
    if (fields[2] == u"moved" && named)
        where = {Why::Moved, file};
    else if (fields[2] == u"deleted" && (fields.size() == 3 || named))
        where = {Why::Deleted, file};
    else if (fields[2] == u"notmoved" && fields.size() == 3)
        where = {Why::NotMoved, {}};
    else
        return false;
    of(*period).insert(fields[0].toString(), where);
    return true;
}

namespace {

QString lineOf(const QString& record, SalesTotals::Period period,
               const UncountedSales::Where& where) {
    QString line = record + u' ' + periodWord(period) + u' ' + QLatin1String(whyWord(where.why));
    if (where.why != UncountedSales::Why::NotMoved && !where.file.isEmpty())
        line += u' ' + where.file;
    return line;
}

QString removedLine(const QString& day, const QString& month) {
    return kRemoved + u' ' + day + u' ' + (month.isEmpty() ? kNowhere : month);
}

}  // namespace

qint64 UncountedSales::size() const {
    qint64 lines = 0;
    qint64 body = 0;
    for (const Period period : {Period::Day, Period::Month})
        for (auto it = of(period).cbegin(); it != of(period).cend(); ++it) {
            ++lines;
            body += it.key().size() + periodWord(period).size() +
                    qint64(std::strlen(whyWord(it->why))) + 3 +
                    (it->why != Why::NotMoved && !it->file.isEmpty() ? it->file.size() + 1 : 0);
        }
    for (auto it = removed_.cbegin(); it != removed_.cend(); ++it)
        for (const QString& month : *it) {
            ++lines;
            body += kRemoved.size() + it.key().size() + (month.isEmpty() ? 1 : month.size()) + 3;
        }
    // The first line: the head, the count, a blank, the checksum in hex and its CR.
    return kHead.size() + QByteArray::number(lines).size() + 66 + body;
}

QByteArray UncountedSales::bytes() const {
    QByteArray body;
    body.reserve(size());
    qsizetype count = 0;
    const auto add = [&](const QString& line) {
        body += line.toLatin1();
        body += '\r';
        ++count;
    };
    // In the order of the lines' keys: a sale's day before its month, the removed sales last.
    auto day = days_.cbegin();
    auto month = months_.cbegin();
    while (day != days_.cend() || month != months_.cend()) {
        if (month == months_.cend() || (day != days_.cend() && !(month.key() < day.key()))) {
            add(lineOf(day.key(), Period::Day, *day));
            ++day;
        } else {
            add(lineOf(month.key(), Period::Month, *month));
            ++month;
        }
    }
    for (auto it = removed_.cbegin(); it != removed_.cend(); ++it) {
        QStringList months(it->cbegin(), it->cend());
        for (QString& month : months)
            if (month.isEmpty()) month = kNowhere;
        months.sort();
        for (const QString& month : months) add(removedLine(it.key(), month));
    }
    return SealedText::seal(kHead, count, body);
}

UncountedSales::Change UncountedSales::changeTo(const UncountedSales& after) const {
    Change change;
    // Both lists are walked in the order of their keys side by side, so only the lines that
    // differ are written out: a change costs what it changes, not the whole list.
    for (const Period period : {Period::Day, Period::Month}) {
        const QMap<QString, Where>& was = of(period);
        const QMap<QString, Where>& now = after.of(period);
        auto a = was.cbegin();
        auto b = now.cbegin();
        while (a != was.cend() || b != now.cend()) {
            if (b == now.cend() || (a != was.cend() && a.key() < b.key())) {
                change.drop << a.key() + u' ' + periodWord(period);
                ++a;
            } else if (a == was.cend() || b.key() < a.key()) {
                change.set << lineOf(b.key(), period, *b);
                ++b;
            } else {
                if (!(*a == *b)) change.set << lineOf(b.key(), period, *b);
                ++a;
                ++b;
            }
        }
    }
    for (auto it = removed_.cbegin(); it != removed_.cend(); ++it)
        for (const QString& month : *it)
            if (!after.removed_.value(it.key()).contains(month))
                change.drop << removedLine(it.key(), month);
    for (auto it = after.removed_.cbegin(); it != after.removed_.cend(); ++it)
        for (const QString& month : *it)
            if (!removed_.value(it.key()).contains(month))
                change.set << removedLine(it.key(), month);
    return change;
}

void UncountedSales::dropKey(const QString& key) {
    const QStringList fields = key.split(u' ');
    if (fields.value(0) == kRemoved) {
        const auto found = removed_.find(fields.value(1));
        if (found == removed_.end()) return;
        found->remove(fields.value(2) == kNowhere ? QString() : fields.value(2));
        if (found->isEmpty()) removed_.erase(found);
        return;
    }
    of(fields.value(1) == u"day" ? Period::Day : Period::Month).remove(fields.value(0));
}

bool UncountedSales::reads(const Change& change) {
    static const QRegularExpression key(
        QStringLiteral("\\A(-?[0-9]{20} (day|month)|removed [0-9]{2}-[0-9]{2}-[0-9]{4} "
                       "([0-9]{2}-[0-9]{4}|-))\\z"));
    UncountedSales scratch;
    for (const QString& line : change.set)
        if (!scratch.readLine(line)) return false;
    return std::all_of(change.drop.cbegin(), change.drop.cend(),
                       [](const QString& dropped) { return key.match(dropped).hasMatch(); });
}

bool UncountedSales::apply(const Change& change) {
    if (!reads(change)) return false;
    for (const QString& key : change.drop) dropKey(key);
    for (const QString& line : change.set) readLine(line);
    return true;
}

std::optional<QString> UncountedSales::tooLarge(const UncountedSales& after) const {
    // A list read in part grows from the size of its file by what the change adds.
    const qint64 now = stored_ >= 0 ? stored_ : size();
    const qint64 grown = now + after.size() - size();
    if (grown <= kMostWritten || grown <= now) return std::nullopt;
    return QStringLiteral(
               "the list of the sales the totals count elsewhere, \"%1\", would grow "
               "past %2 MB")
        .arg(QDir::toNativeSeparators(path()))
        .arg(kMostWritten >> 20);
}

QDate UncountedSales::dateOf(Period period, const QString& file) {
    return daysOf(period, file).first;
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

void UncountedSales::removeRecord(const QString& record) {
    // Its shares stay where they lie, also in its own date's files, which the Sales window may
    // move apart later; a share of no day is in no day's move.
    const QString day = countedIn(record, Period::Day);
    if (!day.isEmpty()) removed_[day].insert(countedIn(record, Period::Month));
    drop(record);
}

void UncountedSales::moveRemoved(Period period, const QString& from, const QString& to) {
    if (period == Period::Day) {
        const QSet<QString> months = removed_.take(from);
        if (!to.isEmpty() && !months.isEmpty()) removed_[to].unite(months);
        return;
    }
    for (auto it = removed_.begin(); it != removed_.end(); ++it)
        if (it->remove(from)) it->insert(to);
}

void UncountedSales::moveRemovedMonth(const QString& day, const QString& from, const QString& to) {
    const auto found = removed_.find(day);
    if (found != removed_.end() && found->remove(from)) found->insert(to);
}

QSet<QString> UncountedSales::removedMonthsOf(const QString& day) const {
    return removed_.value(day);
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
