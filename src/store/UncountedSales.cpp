#include "store/UncountedSales.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "store/RecordNames.h"
#include "store/SaleJournalShared.h"
#include "store/SaleRecord.h"
#include "store/SealedText.h"
#include "store/UncountedStore.h"

namespace {

const QByteArray kFirstHead = QByteArrayLiteral("Quorvel uncounted 1");
const QByteArray kHead = QByteArrayLiteral("Quorvel uncounted 2 ");
const QString kRemoved = QStringLiteral("removed");
const QString kMovedIn = QStringLiteral("in");
const QString kRemovedIn = QStringLiteral("removedin");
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

QString UncountedSales::unreadTold(const QString& why) {
    return platform::WithReason(
        QStringLiteral("the list of the sales the totals count elsewhere, \"%1\", cannot be read")
            .arg(QDir::toNativeSeparators(path())),
        why);
}

std::optional<UncountedSales> UncountedSales::load(QString* why, const QStringList& only) {
    // A list of an earlier form is one file: only the asked sales' lines of it are read.
    std::optional<UncountedStore> store = UncountedStore::open(why, only);
    if (!store) return std::nullopt;
    return load(*store, only, why);
}

std::optional<UncountedSales> UncountedSales::load(UncountedStore& store, const QStringList& only,
                                                   QString* why) {
    if (store.earlier()) return store.earlier();
    UncountedSales list;
    if (only.isEmpty()) {
        if (!store.readAll(list, why)) return std::nullopt;
        return list;
    }
    QSet<QString> parts;
    for (const QString& record : only) parts << shardOf(record);
    if (!store.read(parts, list, why, only)) return std::nullopt;
    return list;
}

std::optional<UncountedSales> UncountedSales::loadPeriod(UncountedStore& store, Period period,
                                                         const QString& file, const QString& to,
                                                         const QStringList& own, QString* why) {
    if (store.earlier()) return store.earlier();
    // The parts of the period files first: they name the sales moved into the file, and for a
    // month the days whose removed sales' shares lie in it. Then the lines of the sales the
    // file may count, own and moved in, from their days' parts.
    UncountedSales list;
    QSet<QString> files{file};
    if (period == Period::Day && !to.isEmpty()) files << to;
    if (!store.read(files, list, why)) return std::nullopt;
    QSet<QString> days;
    if (period == Period::Month) days = list.removedIn_.value(file) - files;
    if (!store.read(days, list, why)) return std::nullopt;
    QStringList sales = own;
    const QSet<QString> movedIn = list.movedIn_.value(file);
    sales.append(QStringList(movedIn.cbegin(), movedIn.cend()));
    QSet<QString> parts;
    for (const QString& record : sales) parts << shardOf(record);
    if (!store.read(parts, list, why, sales)) return std::nullopt;
    return list;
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
        QString reason;
        const std::optional<QByteArray> sealed = SealedText::openLines(bytes, kHead, &reason);
        if (!sealed) return refused(QStringLiteral("it ") + reason);
        const QByteArray& body = *sealed;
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
    // A list of the first kind shows nothing of its own wholeness: every line is read, and
    // those of the sales asked, when some are, kept.
    QSet<QByteArray> asked;
    for (const QString& record : only) asked << record.toLatin1();
    UncountedSales scratch;
    for (const QByteArray& line : lines) {
        const bool kept = only.isEmpty() || asked.contains(line.left(line.indexOf(' ')));
        if (!(kept ? list : scratch).readLine(QString::fromLatin1(line)))
            return refused(QStringLiteral("it does not read as such a list"));
    }
    return list;
}

bool UncountedSales::readLine(QStringView line) {
    // Read in place, as a part may hold thousands of lines.
    const QList<QStringView> fields = line.split(u' ');
    if (fields.value(0) == kMovedIn) {
        if (fields.size() != 3 || !sale_journal::isRecordName(fields[1])) return false;
        const QString file = fields[2].toString();
        if (!SalesTotals::dateKey(Period::Day, file) && !SalesTotals::dateKey(Period::Month, file))
            return false;
        movedIn_[file].insert(fields[1].toString());
        return true;
    }
    if (fields.value(0) == kRemovedIn) {
        const QString month = fields.value(1).toString();
        const QString day = fields.value(2).toString();
        if (fields.size() != 3 || !SalesTotals::dateKey(Period::Month, month) ||
            !SalesTotals::dateKey(Period::Day, day))
            return false;
        removedIn_[month].insert(day);
        return true;
    }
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

QString movedInLine(const QString& record, const QString& file) {
    return kMovedIn + u' ' + record + u' ' + file;
}

QString removedInLine(const QString& month, const QString& day) {
    return kRemovedIn + u' ' + month + u' ' + day;
}

}  // namespace

QStringList UncountedSales::lines() const { return UncountedSales().changeTo(*this).set; }

UncountedSales::Change UncountedSales::changeTo(const UncountedSales& after) const {
    Change change;
    // A share moved into a file is also found from that file's part: that line follows the
    // sale's own line.
    const auto follow = [&change](const QString& record, const Where* was, const Where* now) {
        const bool wasIn = was && was->why == Why::Moved;
        const bool nowIn = now && now->why == Why::Moved;
        if (wasIn && (!nowIn || now->file != was->file))
            change.drop << movedInLine(record, was->file);
        if (nowIn && (!wasIn || now->file != was->file))
            change.set << movedInLine(record, now->file);
    };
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
                follow(a.key(), &*a, nullptr);
                ++a;
            } else if (a == was.cend() || b.key() < a.key()) {
                change.set << lineOf(b.key(), period, *b);
                follow(b.key(), nullptr, &*b);
                ++b;
            } else {
                if (!(*a == *b)) {
                    change.set << lineOf(b.key(), period, *b);
                    follow(b.key(), &*a, &*b);
                }
                ++a;
                ++b;
            }
        }
    }
    for (auto it = removed_.cbegin(); it != removed_.cend(); ++it)
        for (const QString& month : *it)
            if (!after.removed_.value(it.key()).contains(month)) {
                change.drop << removedLine(it.key(), month);
                if (!month.isEmpty()) change.drop << removedInLine(month, it.key());
            }
    for (auto it = after.removed_.cbegin(); it != after.removed_.cend(); ++it)
        for (const QString& month : *it)
            if (!removed_.value(it.key()).contains(month)) {
                change.set << removedLine(it.key(), month);
                if (!month.isEmpty()) change.set << removedInLine(month, it.key());
            }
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
    const auto dropFrom = [](QMap<QString, QSet<QString>>& map, const QString& at,
                             const QString& what) {
        const auto found = map.find(at);
        if (found == map.end()) return;
        found->remove(what);
        if (found->isEmpty()) map.erase(found);
    };
    if (fields.value(0) == kMovedIn) return dropFrom(movedIn_, fields.value(2), fields.value(1));
    if (fields.value(0) == kRemovedIn)
        return dropFrom(removedIn_, fields.value(1), fields.value(2));
    of(fields.value(1) == u"day" ? Period::Day : Period::Month).remove(fields.value(0));
}

bool UncountedSales::reads(const Change& change) {
    static const QRegularExpression saleKey(QStringLiteral("\\A-?[0-9]{20} (day|month)\\z"));
    UncountedSales scratch;
    for (const QString& line : change.set)
        if (!scratch.readLine(line)) return false;
    // A key of any other line is the line whole.
    return std::all_of(change.drop.cbegin(), change.drop.cend(), [&scratch](const QString& key) {
        return saleKey.match(key).hasMatch() ||
               (!key.isEmpty() && key.front().isLetter() && scratch.readLine(key));
    });
}

bool UncountedSales::apply(const Change& change) {
    if (!reads(change)) return false;
    for (const QString& key : change.drop) dropKey(key);
    for (const QString& line : change.set) readLine(line);
    return true;
}

QString UncountedSales::keyOf(QStringView line) {
    // Read in place: every line of a part to be changed is asked this.
    const qsizetype first = line.indexOf(u' ');
    const QStringView kind = first < 0 ? line : line.first(first);
    if (first < 0 || kind == kRemoved || kind == kMovedIn || kind == kRemovedIn)
        return line.toString();
    const qsizetype second = line.indexOf(u' ', first + 1);
    return (second < 0 ? line : line.first(second)).toString();
}

std::optional<qint64> UncountedSales::saleDay(QStringView record) {
    if (!sale_journal::isRecordName(record)) return std::nullopt;
    // Worked out from the seconds alone: asking the system for a time zone reads its files
    // each time, and the day must not move with the computer's time zone.
    const double seconds = platform::Val(record) - platform::Clock::kSecondsBefore1970;
    return qint64(std::floor(std::clamp(seconds / 86400, -719162.0, 2932896.0)));
}

QString UncountedSales::shardOf(QStringView line) {
    // Read in place: every line of a part is asked this as it is read.
    const qsizetype space = line.indexOf(u' ');
    const QStringView first = space < 0 ? line : line.first(space);
    if (first == kRemoved || first == kRemovedIn) {
        if (space < 0) return {};
        const QStringView rest = line.sliced(space + 1);
        const qsizetype end = rest.indexOf(u' ');
        return (end < 0 ? rest : rest.first(end)).toString();
    }
    if (first == kMovedIn) {
        const qsizetype last = line.lastIndexOf(u' ');
        return space >= 0 && last > space ? line.sliced(last + 1).toString() : QString();
    }
    // A sale's lines lie in the part of the day its record's name stands for in UTC.
    const std::optional<qint64> day = saleDay(first);
    if (!day) return {};
    const QDate date = QDate(1970, 1, 1).addDays(*day);
    // Written digit by digit: a formatted date costs more than the rest of a line's reading.
    QString name(10, u'-');
    const auto put = [&name](qsizetype at, int value, int width) {
        for (qsizetype i = at + width - 1; i >= at; --i, value /= 10)
            name[i] = QChar(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    return name;
}

QDate UncountedSales::dateOf(Period period, const QString& file) {
    return daysOf(period, file).first;
}

void UncountedSales::setCountedDay(const QString& record, QDate day) {
    countedDays_.insert(record, day);
}

QString UncountedSales::ownFile(const QString& record, Period period) const {
    const auto found = countedDays_.constFind(record);
    return SalesTotals::name(period, found != countedDays_.cend()
                                         ? *found
                                         : SaleRecord::countedDay(record, std::nullopt));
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

QStringList UncountedSales::recordsOf(Period period, const QString& file, QString* unreadable,
                                      QHash<QString, QDate>* days) {
    const auto [first, after] = daysOf(period, file);
    if (!first.isValid()) return {};
    // A sale is counted under its date in the zone it was sold in, which lies up to
    // SaleRecord::kMostOffset either side of UTC. The folder gives the names of that span by
    // their seconds alone, in one unsorted read; a record is read only where that zone decides
    // whether the period holds it.
    const double from = platform::Clock::toTotalSeconds(first.startOfDay(QTimeZone::utc()));
    const double to = platform::Clock::toTotalSeconds(after.startOfDay(QTimeZone::utc()));
    const double most = SaleRecord::kMostOffset;
    const std::optional<QStringList> near =
        RecordNames::within(platform::AppFolder::filePath(QStringLiteral("Transactions")),
                            from - most, to + most, unreadable);
    if (!near) return {};
    QStringList records;
    for (const QString& name : *near) {
        const double seconds = platform::Val(name);
        if (seconds >= from + most && seconds < to - most) {
            records << name;
            continue;
        }
        // Near an edge the record tells its day. One that fails to read is told, never placed by
        // a guess; one gone since the folder was read counts nowhere.
        const SaleRecord::Loaded loaded = SaleRecord::load(SaleRecord::path(name));
        if (loaded.status == SaleRecord::Load::Unreadable) {
            if (platform::SafeFile::lastSystemError() == ENOENT) continue;
            if (unreadable)
                *unreadable = QStringLiteral("the record of %1 cannot be read: %2")
                                  .arg(name, platform::SafeFile::lastError());
            return {};
        }
        const QDate day = SaleRecord::countedDay(name, loaded);
        if (SalesTotals::name(period, day) != file) continue;
        records << name;
        if (days) days->insert(name, day);
    }
    // In name order, so what is told of them does not hang on the folder's own order.
    records.sort();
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
