#include "store/SaleJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "store/EndedJournals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleRecord.h"

using platform::SafeFile;

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel journal 2 ");
// What an earlier version wrote: read into the present kind.
const QByteArray kFirstHead = QByteArrayLiteral("Quorvel journal 1 ");
// Every kind's first line starts so; a kind after the present one is a later version's.
const QByteArray kAnyHead = QByteArrayLiteral("Quorvel journal ");
constexpr int kPresentKind = 2;
const QString kSuffix = QStringLiteral(".journal");
// How many later seconds a record whose name another file took may move on to.
constexpr int kLaterSeconds = 60;
// The stock is a 32-bit number, so no change of it is larger than the whole range.
constexpr qint64 kCountMin = std::numeric_limits<qint32>::min();
constexpr qint64 kCountMax = std::numeric_limits<qint32>::max();
constexpr qint64 kUnitsLimit = kCountMax - kCountMin;
// Money and totals beyond this are no sale's.
constexpr double kAmountLimit = 1e15;

SaleJournal::StepHook& stepHook() {
    static SaleJournal::StepHook hook;
    return hook;
}

QString base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

std::optional<QByteArray> fromBase64(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

// Whole numbers travel as text: JSON numbers are doubles.
std::optional<qint64> int64Of(const QJsonValue& value, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    if (!value.isString() || !ok || number < low || number > high) return std::nullopt;
    return number;
}

// A finite number no larger than `limit` (kAmountLimit for money, kUnitsLimit for a row's
// quantity, whose whole units change a 32-bit stock).
std::optional<double> finiteOf(const QJsonValue& value, double limit) {
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!value.isString() || !ok || !std::isfinite(number) || std::fabs(number) > limit)
        return std::nullopt;
    return number;
}

QString amountText(double value) { return QString::number(value, 'g', 17); }

const char* stateName(SaleJournal::State state) {
    switch (state) {
        case SaleJournal::State::Todo:
            return "todo";
        case SaleJournal::State::Writing:
            return "writing";
        case SaleJournal::State::Done:
            break;
    }
    return "done";
}

std::optional<SaleJournal::State> stateOf(const QJsonValue& value) {
    for (const SaleJournal::State state :
         {SaleJournal::State::Todo, SaleJournal::State::Writing, SaleJournal::State::Done})
        if (value.toString() == QLatin1String(stateName(state))) return state;
    return std::nullopt;
}

const char* kindName(SaleJournal::Kind kind) {
    switch (kind) {
        case SaleJournal::Kind::Sale:
            return "sale";
        case SaleJournal::Kind::Undo:
            return "undo";
        case SaleJournal::Kind::DayMove:
            return "daymove";
        case SaleJournal::Kind::Redate:
            break;
    }
    return "redate";
}

std::optional<SaleJournal::Kind> kindOf(const QJsonValue& value) {
    for (const SaleJournal::Kind kind : {SaleJournal::Kind::Sale, SaleJournal::Kind::Undo,
                                         SaleJournal::Kind::Redate, SaleJournal::Kind::DayMove})
        if (value.toString() == QLatin1String(kindName(kind))) return kind;
    return std::nullopt;
}

std::optional<SalesTotals::Period> periodOf(const QJsonValue& value) {
    if (value.toString() == "day") return SalesTotals::Period::Day;
    if (value.toString() == "month") return SalesTotals::Period::Month;
    return std::nullopt;
}

// Only a record's own name, so a journal never reaches a file outside "Transactions".
bool isRecordName(const QString& name) {
    static const QRegularExpression recordName(QStringLiteral("\\A-?[0-9]{20}\\z"));
    return recordName.match(name).hasMatch();
}

// The body of a journal whose first line holds `head` and the body's checksum; none when it
// does not check out.
std::optional<QJsonObject> bodyOf(const QByteArray& bytes, const QByteArray& head) {
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (!bytes.startsWith(head) || lineEnd < 0) return std::nullopt;
    const QByteArray body = bytes.mid(lineEnd + 1);
    if (bytes.mid(head.size(), lineEnd - head.size()) !=
        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// A day's move's own parts: two valid days of different months and the file's bytes.
bool readDayMove(const QJsonObject& root, SaleJournal& journal) {
    journal.dayFrom = QDate::fromString(root.value("dayFrom").toString(), Qt::ISODate);
    journal.dayTo = QDate::fromString(root.value("dayTo").toString(), Qt::ISODate);
    const std::optional<QByteArray> bytes = fromBase64(root.value("dayBytes"));
    if (!journal.dayFrom.isValid() || !journal.dayTo.isValid() || !bytes ||
        !root.value("dayMoved").isBool() ||
        SalesTotals::name(SalesTotals::Period::Month, journal.dayFrom) ==
            SalesTotals::name(SalesTotals::Period::Month, journal.dayTo))
        return false;
    journal.dayBytes = *bytes;
    journal.dayMoved = root.value("dayMoved").toBool();
    return true;
}

// The parts both kinds of journal share: the kind, the record and whether it was filed, the id
// and whether the change was cancelled. A journal written before ids and cancelling has
// neither: its change is named by its kind and records, and it was never cancelled.
bool readRecord(const QJsonObject& root, SaleJournal& journal) {
    const std::optional<SaleJournal::Kind> kind = kindOf(root.value("kind"));
    if (!kind) return false;
    journal.kind = *kind;
    // A day's move names no record: its day files instead.
    const bool dayMove = journal.kind == SaleJournal::Kind::DayMove;
    if (dayMove && !readDayMove(root, journal)) return false;
    journal.recordName = root.value("recordName").toString();
    if (!dayMove && !isRecordName(journal.recordName)) return false;
    if (journal.kind == SaleJournal::Kind::Redate) {
        journal.newName = root.value("newName").toString();
        if (!isRecordName(journal.newName)) return false;
    }
    const std::optional<QByteArray> record = fromBase64(root.value("recordBytes"));
    if (!record || !root.value("recordDone").isBool()) return false;
    journal.recordBytes = *record;
    journal.recordDone = root.value("recordDone").toBool();
    const QJsonValue id = root.value("id");
    const QJsonValue cancelled = root.value("cancelled");
    if ((!id.isUndefined() && (!id.isString() || id.toString().isEmpty())) ||
        (!cancelled.isUndefined() && !cancelled.isBool()))
        return false;
    journal.id = id.isString() ? id.toString()
                               : QLatin1String(kindName(journal.kind)) + u' ' + journal.recordName +
                                     u' ' + journal.newName;
    journal.cancelled = cancelled.toBool();
    const QJsonValue written = root.value("written");
    const std::optional<qint64> writtenAt =
        written.isUndefined() ? std::optional<qint64>(0)
                              : int64Of(written, 0, std::numeric_limits<qint64>::max());
    if (!writtenAt) return false;
    journal.written = *writtenAt;
    return true;
}

std::optional<SaleJournal> parsePresent(const QJsonObject& root) {
    SaleJournal journal;
    if (!readRecord(root, journal)) return std::nullopt;
    const std::optional<qint64> mark = int64Of(root.value("mark"), 0, kCountMax);
    if (!mark) return std::nullopt;
    journal.mark = *mark;
    for (const QJsonValue& value : root.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        const std::optional<qint64> rowid =
            int64Of(row.value("rowid"), 0, std::numeric_limits<qint64>::max());
        const std::optional<double> quantity = finiteOf(row.value("quantity"), double(kUnitsLimit));
        if (!rowid || !quantity || !row.value("table").isString() ||
            !row.value("name").isString() || !row.value("inCommit").isBool())
            return std::nullopt;
        journal.rows << SaleJournal::Row{row.value("table").toString(),
                                         *rowid,
                                         row.value("name").toString(),
                                         *quantity,
                                         row.value("inCommit").toBool(),
                                         std::nullopt,
                                         {}};
    }
    for (const QJsonValue& value : root.value("totals").toArray()) {
        const QJsonObject file = value.toObject();
        const std::optional<SalesTotals::Period> period = periodOf(file.value("period"));
        const QDate date = QDate::fromString(file.value("date").toString(), Qt::ISODate);
        const std::optional<qint64> units = int64Of(file.value("units"), kCountMin, kCountMax);
        const std::optional<double> netProfit = finiteOf(file.value("netProfit"), kAmountLimit);
        const std::optional<double> taxFees = finiteOf(file.value("taxFees"), kAmountLimit);
        const std::optional<QByteArray> before = fromBase64(file.value("before"));
        const std::optional<QByteArray> after = fromBase64(file.value("after"));
        const std::optional<SaleJournal::State> state = stateOf(file.value("state"));
        if (!period || !date.isValid() || !units || !netProfit || !taxFees || !before || !after ||
            !state)
            return std::nullopt;
        journal.totals << SaleJournal::Totals{
            *period, date,   SalesTotals{qint32(*units), *netProfit, *taxFees},
            *before, *after, *state};
    }
    return journal;
}

// A journal of the first kind: rows and totals files told by their contents before and after.
// Its rows and files not known to be untouched are checked against their after values.
std::optional<SaleJournal> parseFirst(const QJsonObject& root) {
    SaleJournal journal;
    if (!readRecord(root, journal) || !root.value("relative").isBool()) return std::nullopt;
    // A journal kept after a failed step lists only steps that did not reach the files.
    const bool relative = root.value("relative").toBool();
    for (const QJsonValue& value : root.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        const std::optional<qint64> rowid =
            int64Of(row.value("rowid"), 0, std::numeric_limits<qint64>::max());
        const std::optional<qint64> before =
            int64Of(row.value("quantityBefore"), kCountMin, kCountMax);
        const std::optional<qint64> after =
            int64Of(row.value("quantityAfter"), kCountMin, kCountMax);
        if (!rowid || !before || !after || !row.value("table").isString() ||
            !row.value("detailsAfter").isString())
            return std::nullopt;
        SaleJournal::Row change{row.value("table").toString(),
                                *rowid,
                                QString(),
                                double(*before - *after),
                                false,
                                std::nullopt,
                                {}};
        if (!relative) {
            change.quantityAfter = *after;
            change.detailsAfter = row.value("detailsAfter").toString();
        }
        journal.rows << change;
    }
    for (const QJsonValue& value : root.value("totals").toArray()) {
        const QJsonObject file = value.toObject();
        const std::optional<SalesTotals::Period> period = periodOf(file.value("period"));
        const QDate date = QDate::fromString(file.value("date").toString(), Qt::ISODate);
        const std::optional<QByteArray> before = fromBase64(file.value("before"));
        const std::optional<QByteArray> after = fromBase64(file.value("after"));
        if (!period || !date.isValid() || !before || !after) return std::nullopt;
        SalesTotals change = SalesTotals::parse(*after);
        change -= SalesTotals::parse(*before);
        // Read back as the present kind writes it, the change must stay in that kind's range.
        if (!std::isfinite(change.netProfit) || !std::isfinite(change.taxFees) ||
            std::fabs(change.netProfit) > kAmountLimit || std::fabs(change.taxFees) > kAmountLimit)
            return std::nullopt;
        journal.totals << SaleJournal::Totals{
            *period, date,   change,
            *before, *after, relative ? SaleJournal::State::Todo : SaleJournal::State::Writing};
    }
    return journal;
}

// A totals file as it stands: a missing file counts as one made empty. A link that leads
// nowhere or loops is no missing file: it cannot be read.
std::optional<QByteArray> totalsNow(const QString& path) {
    if (SalesTotals::absent(path)) return SalesTotals::kMadeEmpty;
    return SalesTotals::load(path);
}

// Whether the file at `path` holds exactly `bytes`, read no further than that; Unread when it
// could not be read because of an error, which tells nothing of what it holds.
enum class Held { Yes, No, Unread };
Held held(const QString& path, const QByteArray& bytes) {
    const SafeFile::Checked file = SafeFile::readChecked(path, bytes.size());
    if (file.outcome == SafeFile::ReadOutcome::Failed) return Held::Unread;
    return file.outcome == SafeFile::ReadOutcome::Read && file.bytes == bytes ? Held::Yes
                                                                              : Held::No;
}

bool holds(const QString& path, const QByteArray& bytes) { return held(path, bytes) == Held::Yes; }

// A journal file's bytes; none when it cannot be read or is larger than any journal.
std::optional<QByteArray> journalBytes(const QString& path) {
    return SafeFile::readBounded(path, SaleJournal::kMaxBytes);
}

// A journal whose first line names a kind later than the present one: a later version's, whose
// steps this one cannot tell.
bool ofLaterKind(const QByteArray& bytes) {
    if (!bytes.startsWith(kAnyHead)) return false;
    const qsizetype end = bytes.indexOf(' ', kAnyHead.size());
    bool ok = false;
    const int kind = bytes.mid(kAnyHead.size(), end < 0 ? -1 : end - kAnyHead.size()).toInt(&ok);
    return ok && kind > kPresentKind;
}

QByteArray withChange(const QByteArray& now, const SalesTotals& change) {
    SalesTotals moved = SalesTotals::parse(now);
    moved += change;
    return moved.bytes();
}

// "the sale of 3/5/2024 @ 2:07:09 PM"
QString saleOf(const QString& recordName) {
    const QDateTime date = platform::Clock::fromTotalSeconds(platform::Val(recordName));
    return QStringLiteral("the sale of ") + SaleRecord::dateLine(date).chopped(2);
}

// What a journal's change was, as the user is told of it.
QString whatOf(const SaleJournal& journal) {
    if (journal.kind == SaleJournal::Kind::DayMove)
        return QStringLiteral("the sales totals of %1 moved to %2")
            .arg(platform::Clock::shortDate(journal.dayFrom),
                 platform::Clock::shortDate(journal.dayTo));
    return saleOf(journal.recordName) + (journal.kind == SaleJournal::Kind::Sale ? QString()
                                         : journal.kind == SaleJournal::Kind::Undo
                                             ? QStringLiteral(" taken back")
                                             : QStringLiteral(" re-dated"));
}

// Sets a journal that must not run aside under a hidden name ending in `tag` (".damaged" for
// one that cannot be read, ".copy" for a second journal of one change) that no other file
// bears; the name, none when it could not be moved.
std::optional<QString> setAside(const QDir& folder, const QString& name,
                                const QString& tag = QStringLiteral(".damaged")) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden = u'.' + name + tag + (attempt ? QString::number(attempt) : QString());
        const SafeFile::NewFile moved =
            SafeFile::renameNoReplace(folder.filePath(name), folder.filePath(hidden));
        if (moved == SafeFile::NewFile::Written) return hidden;
        if (moved == SafeFile::NewFile::Failed) return std::nullopt;
    }
    return std::nullopt;
}

// A sale's record whose own name another file took: the next free later second.
SaleJournal::RecordStep fileRecordLater(const QString& name, const QByteArray& bytes) {
    const double seconds = platform::Val(name);
    for (int later = 1; later <= kLaterSeconds; ++later) {
        const QString path = SaleRecord::path(SaleRecord::name(seconds + later));
        // Filed there by a finish that stopped before it removed its journal; one that cannot
        // be read may be, so the record is not filed again beside it.
        const Held there = held(path, bytes);
        if (there == Held::Yes) return SaleJournal::RecordStep::Done;
        if (there == Held::Unread) return SaleJournal::RecordStep::Failed;
        const SafeFile::NewFile filed = SafeFile::writeNew(path, bytes);
        if (filed == SafeFile::NewFile::Written) return SaleJournal::RecordStep::Written;
        if (filed == SafeFile::NewFile::Failed) return SaleJournal::RecordStep::Failed;
    }
    return SaleJournal::RecordStep::Failed;
}

// A step's rename: `from` takes the name `to` unless another file bears it (Taken).
SaleJournal::RecordStep renameStep(const QString& from, const QString& to) {
    switch (SafeFile::renameNoReplace(from, to)) {
        case SafeFile::NewFile::Written:
            return SaleJournal::RecordStep::Written;
        case SafeFile::NewFile::Taken:
            return SaleJournal::RecordStep::Taken;
        case SafeFile::NewFile::Failed:
            break;
    }
    return SaleJournal::RecordStep::Failed;
}

// The journal a file holds; none when it cannot be read or does not check out.
std::optional<SaleJournal> readJournal(const QString& path) {
    const std::optional<QByteArray> bytes = journalBytes(path);
    return bytes ? SaleJournal::parse(*bytes) : std::nullopt;
}

QStringList journalNames() {
    return QDir(SaleJournal::folder())
        .entryList({u'*' + kSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

QByteArray SaleJournal::bytes() const {
    QJsonArray rowArray;
    for (const Row& row : rows)
        rowArray.append(QJsonObject{{"table", row.table},
                                    {"rowid", QString::number(row.rowid)},
                                    {"name", row.name},
                                    {"quantity", amountText(row.quantity)},
                                    {"inCommit", row.inCommit}});
    QJsonArray totalsArray;
    for (const Totals& file : totals)
        totalsArray.append(
            QJsonObject{{"period", file.period == SalesTotals::Period::Day ? "day" : "month"},
                        {"date", file.date.toString(Qt::ISODate)},
                        {"units", QString::number(file.change.units)},
                        {"netProfit", amountText(file.change.netProfit)},
                        {"taxFees", amountText(file.change.taxFees)},
                        {"before", base64(file.before)},
                        {"after", base64(file.after)},
                        {"state", stateName(file.state)}});
    QJsonObject root{{"id", id},
                     {"written", QString::number(written)},
                     {"kind", kindName(kind)},
                     {"recordName", recordName},
                     {"recordBytes", base64(recordBytes)},
                     {"recordDone", recordDone},
                     {"mark", QString::number(mark)},
                     {"rows", rowArray},
                     {"totals", totalsArray}};
    if (kind == Kind::Redate) root.insert("newName", newName);
    // Named again near the start (keys are written in sorted order), with the mark, so a
    // journal cut short still tells which change it held and whether its commit landed.
    root.insert("change",
                QLatin1String(kindName(kind)) + u' ' + recordName + u' ' + QString::number(mark));
    if (kind == Kind::DayMove) {
        root.insert("dayFrom", dayFrom.toString(Qt::ISODate));
        root.insert("dayTo", dayTo.toString(Qt::ISODate));
        root.insert("dayBytes", base64(dayBytes));
        root.insert("dayMoved", dayMoved);
    }
    if (cancelled) root.insert("cancelled", true);
    const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return kHead + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

std::optional<SaleJournal> SaleJournal::parse(const QByteArray& bytes) {
    if (const std::optional<QJsonObject> root = bodyOf(bytes, kHead)) return parsePresent(*root);
    if (const std::optional<QJsonObject> root = bodyOf(bytes, kFirstHead)) return parseFirst(*root);
    return std::nullopt;
}

QString SaleJournal::folder() {
    const QString path = platform::AppFolder::filePath(QStringLiteral(".journal"));
    if (!QFileInfo(path).isDir()) QDir().mkpath(path);
    return path;
}

std::optional<QString> SaleJournal::file() const {
    const QDir journals(folder());
    const QByteArray whole = bytes();
    if (whole.size() > kMaxBytes) return std::nullopt;
    // Named by the moment, so journals are finished in the order they were written.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qint64 later = 0; later < 1000; ++later) {
        const QString path =
            journals.filePath(QString::number(now + later).rightJustified(20, u'0') + kSuffix);
        const SafeFile::NewFile filed = SafeFile::writeNew(path, whole);
        if (filed == SafeFile::NewFile::Written) return path;
        if (filed == SafeFile::NewFile::Failed) return std::nullopt;
    }
    return std::nullopt;
}

bool SaleJournal::refile(const QString& path) const { return SafeFile::write(path, bytes()); }

namespace {

// When the oldest journal still in the folder was written; the end of time when none is.
qint64 oldestWaiting() {
    qint64 oldest = std::numeric_limits<qint64>::max();
    // One that cannot be read now may be the oldest: no id is let go for it.
    for (const std::optional<SaleJournal>& journal : SaleJournal::remaining())
        oldest = journal ? std::min(oldest, journal->written) : 0;
    return oldest;
}

}  // namespace

bool SaleJournal::cancel(const QString& path) {
    // Marked cancelled first, so a stop anywhere after leaves a journal that no finish runs and
    // whose id the next finish notes; its id is noted before it goes, so no copy of it runs.
    cancelled = true;
    if (refile(path)) {
        if (EndedJournals::note(id, written, oldestWaiting)) SafeFile::remove(path);
        return true;
    }
    cancelled = false;
    if (!SafeFile::remove(path)) return false;
    EndedJournals::note(id, written, oldestWaiting);
    return true;
}

QString SaleJournal::newId() {
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::number(words[0], 16).rightJustified(16, u'0') +
           QString::number(words[1], 16).rightJustified(16, u'0');
}

qint64 SaleJournal::markPending(platform::Database& db) {
    const std::optional<qint64> current = db.UserVersion();
    if (!current) return 0;
    qint64 mark = 0;
    do {
        mark = QRandomGenerator::global()->bounded(qint64(1), kCountMax);
    } while (mark == *current);
    return db.SetUserVersion(mark) ? mark : 0;
}

SaleJournal::RecordStep SaleJournal::fileRecord() const {
    const QString path = SaleRecord::path(recordName);
    // A record that cannot be read is neither this sale's nor another's: it stays as it is.
    const auto there = [&] {
        switch (held(path, recordBytes)) {
            case Held::Yes:
                return RecordStep::Done;
            case Held::No:
                return RecordStep::Taken;
            case Held::Unread:
                break;
        }
        return RecordStep::Failed;
    };
    if (QFileInfo::exists(path)) return there();
    switch (SafeFile::writeNew(path, recordBytes)) {
        case SafeFile::NewFile::Written:
            return RecordStep::Written;
        case SafeFile::NewFile::Taken:
            return there();
        case SafeFile::NewFile::Failed:
            break;
    }
    return RecordStep::Failed;
}

SaleJournal::RecordStep SaleJournal::moveRecord() const {
    const QString to = SaleRecord::path(newName);
    const Held moved = held(to, recordBytes);
    if (moved == Held::Yes) return RecordStep::Done;
    const QString from = SaleRecord::path(recordName);
    if (moved == Held::Unread || !holds(from, recordBytes)) return RecordStep::Failed;
    return renameStep(from, to);
}

SaleJournal::RecordStep SaleJournal::moveDay() const {
    const QString from = SalesTotals::path(SalesTotals::Period::Day, dayFrom);
    const QString to = SalesTotals::path(SalesTotals::Period::Day, dayTo);
    const Held moved = held(to, dayBytes);
    if (!QFileInfo::exists(from) && moved == Held::Yes) return RecordStep::Done;
    if (moved == Held::Unread || !holds(from, dayBytes)) return RecordStep::Failed;
    return renameStep(from, to);
}

QString SaleJournal::hiddenRecordPath(const QString& recordName) {
    return SaleRecord::path(u'.' + recordName + QStringLiteral(".undo"));
}

bool SaleJournal::removeRecord() const {
    if (!SafeFile::remove(hiddenRecordPath(recordName))) return false;
    const QString path = SaleRecord::path(recordName);
    // A record that took the name since is another sale's; one that cannot be read stays.
    switch (held(path, recordBytes)) {
        case Held::Yes:
            return SafeFile::remove(path);
        case Held::No:
            return true;
        case Held::Unread:
            break;
    }
    return false;
}

SaleJournal::Totals SaleJournal::totalsStep(SalesTotals::Period period, QDate date,
                                            const SalesTotals& change, bool takeOff) {
    SalesTotals signedChange;
    if (takeOff)
        signedChange -= change;
    else
        signedChange = change;
    Totals step{period, date, signedChange, {}, {}, State::Todo};
    // Only a step that lasts makes a missing file: until then it counts as made empty.
    if (const std::optional<QByteArray> before = totalsNow(SalesTotals::path(period, date))) {
        step.before = *before;
        step.after = withChange(*before, signedChange);
    }
    return step;
}

SaleJournal::Left SaleJournal::leftAsItIs(const Totals& step) {
    if (SalesTotals::absent(SalesTotals::path(step.period, step.date))) return Left::Missing;
    // Amounts read from decimal texts keep their order as doubles, so a file holding exactly
    // what is taken off comes to 0, never just below it.
    const SalesTotals after = SalesTotals::parse(step.after);
    if (step.change.units < 0 && after.units < 0) return Left::Short;
    if (step.change.netProfit < 0 && after.netProfit < 0) return Left::LessProfit;
    if (step.change.taxFees < 0 && after.taxFees < 0) return Left::LessTax;
    return Left::None;
}

namespace {

// The date of the sale a record's name stands for.
QDate recordDate(const QString& recordName) {
    return platform::Clock::fromTotalSeconds(platform::Val(recordName)).date();
}

// Whether the step takes a sale or a day off a file of the old date: every step of an undo, and
// the old date's steps of a re-dating or a day's move.
bool takesOff(const SaleJournal& journal, const SaleJournal::Totals& step) {
    switch (journal.kind) {
        case SaleJournal::Kind::Sale:
            return false;
        case SaleJournal::Kind::Undo:
            return true;
        case SaleJournal::Kind::Redate:
            return step.date == recordDate(journal.recordName);
        case SaleJournal::Kind::DayMove:
            break;
    }
    return step.date == journal.dayFrom;
}

// The step of `journal` that takes its sale (or day) off the old date's file of `period`; none
// when it has none.
const SaleJournal::Totals* oldDateStep(const SaleJournal& journal, SalesTotals::Period period) {
    for (const SaleJournal::Totals& step : journal.totals)
        if (step.period == period && takesOff(journal, step)) return &step;
    return nullptr;
}

}  // namespace

bool SaleJournal::writeTotals(const QString& path, qsizetype index) {
    Totals& step = totals[index];
    const QString file = SalesTotals::path(step.period, step.date);
    const bool takeOff = takesOff(*this, step);
    if (!takeOff && (kind == Kind::Redate || kind == Kind::DayMove)) {
        const Totals* old = oldDateStep(*this, step.period);
        // Not taken off yet: the new date waits for it (a finish runs the steps in order).
        if (old && old->state != State::Done) {
            step.state = State::Todo;
            return false;
        }
        // Left as it was (done with nothing written), the old file keeps the sale: the new
        // date's file is given nothing, so no sale counts in two periods.
        if (!old || old->after == old->before) {
            step.before = totalsNow(file).value_or(QByteArray());
            step.after = step.before;
            step.state = State::Done;
            return true;
        }
    }
    if (!takeOff) QDir().mkpath(QFileInfo(file).path());
    const std::optional<QByteArray> now = totalsNow(file);
    if (!now) {
        step.state = State::Todo;
        return false;
    }
    step.before = *now;
    step.after = withChange(*now, step.change);
    // A file taken off that is gone, or holds less than is taken off, is left as it is: an
    // undo or a re-dating never makes a totals file, nor takes one below nothing.
    if (takeOff && leftAsItIs(step) != Left::None) {
        step.after = step.before;
        step.state = State::Done;
        return true;
    }
    step.state = State::Writing;
    // Noted before the file is touched, so a stop in between is told by the file's contents:
    // no one else writes it while the lock is held.
    if (!refile(path) || !SafeFile::write(file, step.after)) {
        step.state = State::Todo;
        return false;
    }
    step.state = State::Done;
    return true;
}

QList<std::optional<SaleJournal>> SaleJournal::remaining() {
    const QDir journals(folder());
    QList<std::optional<SaleJournal>> left;
    for (const QString& name : journalNames()) left << readJournal(journals.filePath(name));
    return left;
}

bool SaleJournal::pendingFor(const QString& recordName) {
    const QList<std::optional<SaleJournal>> left = remaining();
    return std::any_of(left.cbegin(), left.cend(), [&](const std::optional<SaleJournal>& journal) {
        return journal && !journal->cancelled &&
               (journal->recordName == recordName || journal->newName == recordName);
    });
}

namespace {

enum class Finish { Completed, Quiet, Kept };

// "the sale of ...", "the undo of the sale of ...", "the re-dating of the sale of ...".
QString changeOf(SaleJournal::Kind kind, const QString& recordName) {
    const QString sale = saleOf(recordName);
    switch (kind) {
        case SaleJournal::Kind::Sale:
            return sale;
        case SaleJournal::Kind::Undo:
            return QStringLiteral("the undo of ") + sale;
        case SaleJournal::Kind::Redate:
            break;
        case SaleJournal::Kind::DayMove:
            return QStringLiteral("the move of a day's sales totals into another month");
    }
    return QStringLiteral("the re-dating of ") + sale;
}

QString changeOf(const SaleJournal& journal) {
    // A day's move names its days, not a sale.
    if (journal.kind == SaleJournal::Kind::DayMove) return whatOf(journal);
    return changeOf(journal.kind, journal.recordName);
}

// What is left of a journal that does not check out, as far as it tells: its change's kind and
// record, whether it was cancelled, its mark and the record's bytes so far. A cut journal keeps
// the first three and the mark, since they are written near its start.
struct Remains {
    std::optional<SaleJournal::Kind> kind;
    QString recordName;
    bool cancelled = false;
    std::optional<qint64> mark;
    // The record's bytes as far as they are there, and whether that is all of them.
    QByteArray recordBytes;
    bool wholeRecord = false;
    // The body parses as JSON to its end, so it names its record for sure.
    bool wholeBody = false;
};

Remains remainsOf(const QByteArray& bytes) {
    // A field's quotes never occur unescaped inside a text of the journal, so each is found
    // where it stands and nowhere else.
    static const QRegularExpression changeField(
        QStringLiteral("\"change\":\"(sale|undo|redate) (-?[0-9]{20})(?: ([0-9]{1,10}))?\""));
    static const QRegularExpression kindField(QStringLiteral("\"kind\":\"(sale|undo|redate)\""));
    static const QRegularExpression nameField(QStringLiteral("\"recordName\":\"(-?[0-9]{20})\""));
    static const QRegularExpression markField(QStringLiteral("\"mark\":\"([0-9]{1,10})\""));
    static const QRegularExpression recordField(
        QStringLiteral("\"recordBytes\":\"([A-Za-z0-9+/=]*)(\"?)"));
    Remains remains;
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0) return remains;
    const QByteArray body = bytes.mid(lineEnd + 1);
    const QString text = QString::fromLatin1(body);
    const auto markOf = [](const QString& digits) -> std::optional<qint64> {
        const qint64 mark = digits.toLongLong();
        if (digits.isEmpty() || mark > kCountMax) return std::nullopt;
        return mark;
    };
    if (const QRegularExpressionMatch change = changeField.match(text); change.hasMatch()) {
        remains.kind = kindOf(change.captured(1));
        remains.recordName = change.captured(2);
        remains.mark = markOf(change.captured(3));
    } else {
        const QRegularExpressionMatch kind = kindField.match(text);
        const QRegularExpressionMatch name = nameField.match(text);
        if (kind.hasMatch() && name.hasMatch()) {
            remains.kind = kindOf(kind.captured(1));
            remains.recordName = name.captured(1);
        }
    }
    if (!remains.mark)
        if (const QRegularExpressionMatch mark = markField.match(text); mark.hasMatch())
            remains.mark = markOf(mark.captured(1));
    remains.cancelled = text.contains(QLatin1String("\"cancelled\":true"));
    if (const QRegularExpressionMatch record = recordField.match(text); record.hasMatch()) {
        remains.wholeRecord = !record.captured(2).isEmpty();
        QByteArray base = record.captured(1).toLatin1();
        // A cut base64 text decodes whole up to its last full group of four.
        if (!remains.wholeRecord) base.truncate(base.size() - base.size() % 4);
        remains.recordBytes = QByteArray::fromBase64(base);
    }
    // A body that parses to its end is read as it stands, as the journal names its record.
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (!root.isEmpty()) {
        remains.wholeBody = true;
        remains.kind = kindOf(root.value("kind"));
        remains.recordName = root.value("recordName").toString();
        remains.cancelled = root.value("cancelled").toBool();
        const std::optional<QByteArray> record = fromBase64(root.value("recordBytes"));
        remains.wholeRecord = record.has_value();
        remains.recordBytes = record.value_or(QByteArray());
    }
    return remains;
}

// The change a journal that cannot be read names, as far as what is left of it tells; empty
// when it does not.
QString changeTold(const QByteArray& bytes) {
    const Remains remains = remainsOf(bytes);
    if (!remains.kind || !isRecordName(remains.recordName)) return {};
    return changeOf(*remains.kind, remains.recordName);
}

// The record of a sale whose journal `bytes` was set aside as `journal`: moved beside the
// journal, out of the history, so it cannot be undone as a sale whose stock and totals were
// changed, when what is left of the journal names it, the record holds the bytes the journal
// gives as far as it gives them, and the sale's commit did not land: the database does not
// hold the journal's mark. A journal whose body parses to its end but that does not tell
// whether its commit landed hides its record too. Never one whose commit landed. None when
// there is no such record or it could not be moved.
std::optional<SaleJournal::Recovery::Hidden> hideFiledRecord(const QDir& journals,
                                                             const QString& journal,
                                                             const QByteArray& bytes,
                                                             platform::Database* db) {
    const Remains remains = remainsOf(bytes);
    if (remains.kind != SaleJournal::Kind::Sale || remains.cancelled ||
        !isRecordName(remains.recordName))
        return std::nullopt;
    const std::optional<qint64> version = db ? db->UserVersion() : std::nullopt;
    const bool markTells = remains.mark && *remains.mark != 0 && version;
    if (markTells && *version == *remains.mark) return std::nullopt;
    if (!markTells && !remains.wholeBody) return std::nullopt;
    const QString path = SaleRecord::path(remains.recordName);
    if (remains.wholeRecord) {
        if (!holds(path, remains.recordBytes)) return std::nullopt;
    } else {
        const SafeFile::Checked record = SafeFile::readChecked(path, SaleRecord::kMaxBytes);
        if (record.outcome != SafeFile::ReadOutcome::Read ||
            !record.bytes.startsWith(remains.recordBytes))
            return std::nullopt;
    }
    const QString hidden = journal + QStringLiteral(".record");
    if (SafeFile::renameNoReplace(path, journals.filePath(hidden)) != SafeFile::NewFile::Written)
        return std::nullopt;
    return SaleJournal::Recovery::Hidden{saleOf(remains.recordName), hidden, journal, markTells};
}

// Every table a journal names that still exists holds items, so no row step can fail for good.
bool tablesFit(platform::Database& db, const SaleJournal& journal) {
    for (const SaleJournal::Row& row : journal.rows)
        if (db.TableExists(row.table) && !ItemStore::hasItemColumns(db, row.table)) return false;
    return true;
}

// The row of a journal of the first kind already at its after values.
bool atAfterValues(platform::Database& db, const SaleJournal::Row& row) {
    if (!row.quantityAfter) return false;
    const std::optional<platform::RecordSet> now =
        ItemStore::selectByRowid(db, row.table, row.rowid);
    return now && !now->eof() && now->int64Value("Quantity") == *row.quantityAfter &&
           now->stringValue("Description") == row.detailsAfter;
}

// Applies the rows not known to have lasted in one transaction that commits a new mark, noted
// in the journal before the commit. False when they could not be applied; `changed` is set when
// a commit applied them.
bool finishRows(SaleJournal& work, const QString& path, platform::Database& db,
                const std::function<bool()>& commit, bool& changed) {
    if (work.rows.isEmpty()) return true;
    const std::optional<qint64> version = db.UserVersion();
    if (!version) return false;
    const bool committed = work.mark != 0 && *version == work.mark;
    QList<SaleJournal::Row> todo;
    for (SaleJournal::Row row : work.rows) {
        if ((row.inCommit && committed) || atAfterValues(db, row)) continue;
        row.inCommit = true;
        row.quantityAfter.reset();
        row.detailsAfter.clear();
        todo << row;
    }
    if (todo.isEmpty()) {
        work.rows.clear();
        work.mark = 0;
        return true;
    }
    bool applied = true;
    for (const SaleJournal::Row& row : todo) {
        QString name = row.name;
        if (name.isEmpty()) {
            // A journal of the first kind names the row by its rowid only.
            const std::optional<platform::RecordSet> now =
                ItemStore::selectByRowid(db, row.table, row.rowid);
            if (!now) {
                applied = !db.TableExists(row.table);
                if (!applied) break;
                continue;
            }
            if (now->eof()) continue;
            name = now->stringValue("Name");
        }
        if (ItemStore::changeStockAndSales(db, row.table, row.rowid, name, row.quantity) ==
            ItemStore::StockChange::Failed) {
            applied = false;
            break;
        }
    }
    const qint64 mark = applied ? SaleJournal::markPending(db) : 0;
    if (mark == 0) {
        db.Rollback();
        return false;
    }
    const SaleJournal before = work;
    work.rows = todo;
    work.mark = mark;
    if (!work.refile(path)) {
        db.Rollback();
        work = before;
        return false;
    }
    if (!commit()) {
        if (db.inTransaction()) db.Rollback();
        return false;
    }
    work.rows.clear();
    work.mark = 0;
    changed = true;
    return true;
}

// The steps of a journal that cannot be finished now and that a later commit or totals write
// could hide.
bool unsettledAsItIs(const SaleJournal& journal) {
    return std::any_of(journal.rows.begin(), journal.rows.end(),
                       [](const SaleJournal::Row& row) { return row.inCommit; }) ||
           std::any_of(journal.totals.begin(), journal.totals.end(),
                       [](const SaleJournal::Totals& step) {
                           return step.state == SaleJournal::State::Writing;
                       });
}

// A journal left untouched for the next try, since a file it needs could not be read.
Finish keptAsItIs(const SaleJournal& journal, bool& unsettled) {
    unsettled = unsettled || unsettledAsItIs(journal);
    return Finish::Kept;
}

// Runs every step of `work` not known to have lasted; the journal at `path` is removed once all
// have. `unsettled` is set when it stays with a step that a later change could hide.
Finish finish(SaleJournal& work, const QString& path, platform::Database& db,
              const std::function<bool()>& commit, bool& unsettled) {
    bool done = true;
    bool changed = false;
    if (work.kind == SaleJournal::Kind::Sale && !work.recordDone) {
        SaleJournal::RecordStep filed = work.fileRecord();
        if (filed == SaleJournal::RecordStep::Taken)
            filed = fileRecordLater(work.recordName, work.recordBytes);
        changed = filed == SaleJournal::RecordStep::Written;
        done = filed != SaleJournal::RecordStep::Failed;
        work.recordDone = done;
    } else if (work.kind == SaleJournal::Kind::Redate) {
        const Held old = held(SaleRecord::path(work.recordName), work.recordBytes);
        const Held there = held(SaleRecord::path(work.newName), work.recordBytes);
        // A record that cannot be read may be under either name: the journal stays as it is.
        if (old == Held::Unread || there == Held::Unread) return keptAsItIs(work, unsettled);
        // A record under neither name was re-dated by no one: nothing of the journal is applied.
        if (old == Held::No && there == Held::No) {
            work.cancel(path);
            return Finish::Quiet;
        }
        const SaleJournal::RecordStep moved = work.moveRecord();
        changed = moved == SaleJournal::RecordStep::Written;
        done = moved == SaleJournal::RecordStep::Written || moved == SaleJournal::RecordStep::Done;
        // The totals follow the record only where it went.
        if (!done) {
            if (!work.refile(path)) unsettled = true;
            return Finish::Kept;
        }
    } else if (work.kind == SaleJournal::Kind::DayMove && !work.dayMoved) {
        const SaleJournal::RecordStep moved = work.moveDay();
        changed = moved == SaleJournal::RecordStep::Written;
        // The months' totals follow the day only once it has moved.
        if (moved != SaleJournal::RecordStep::Written && moved != SaleJournal::RecordStep::Done) {
            if (!work.refile(path)) unsettled = true;
            return Finish::Kept;
        }
        work.dayMoved = true;
    } else if (work.kind == SaleJournal::Kind::Undo) {
        const QString hidden = SaleJournal::hiddenRecordPath(work.recordName);
        // The hidden record stays until every step of the undo has lasted, so an undo whose
        // record is nowhere has nothing left to apply, and one that never had a record applies
        // nothing.
        if (!QFileInfo::exists(hidden)) {
            const Held record = held(SaleRecord::path(work.recordName), work.recordBytes);
            if (record == Held::Unread) return keptAsItIs(work, unsettled);
            if (record == Held::No) {
                work.cancel(path);
                return Finish::Quiet;
            }
            // Out of the history at once; where it cannot be moved, it goes at the end.
            SafeFile::renameNoReplace(SaleRecord::path(work.recordName), hidden);
        }
    }
    done = finishRows(work, path, db, commit, changed) && done;
    for (qsizetype i = 0; i < work.totals.size(); ++i) {
        SaleJournal::Totals& step = work.totals[i];
        if (step.state == SaleJournal::State::Writing) {
            const std::optional<QByteArray> now =
                totalsNow(SalesTotals::path(step.period, step.date));
            if (!now) {
                unsettled = true;
                done = false;
                continue;
            }
            step.state = *now == step.after ? SaleJournal::State::Done : SaleJournal::State::Todo;
        }
        if (step.state != SaleJournal::State::Todo) continue;
        if (work.writeTotals(path, i))
            changed = true;
        else
            done = false;
    }
    // The undo's record goes last, once every other step has lasted.
    if (work.kind == SaleJournal::Kind::Undo && done) {
        done = work.removeRecord();
        changed = changed || done;
    }
    if (done) {
        // A journal that cannot be ended is left finished: the next finish ends it quietly.
        work.cancel(path);
        return changed ? Finish::Completed : Finish::Quiet;
    }
    if (!work.refile(path)) unsettled = true;
    return Finish::Kept;
}

// Hidden files a kill left behind: the temporary files of safe writes in the folders the
// journal's steps write, and hidden records of undos whose journal is gone. Run under the
// journal lock, so no other copy's sale or undo is writing them.
void removeLeftovers() {
    static const QRegularExpression temporary(
        QStringLiteral("\\A\\.(-?[0-9]{20}(\\.journal)?|[0-9]{2}-([0-9]{2}-)?[0-9]{4}|\\.ended)\\.["
                       "0-9a-z]{1,13}\\z"));
    static const QRegularExpression hiddenRecord(QStringLiteral("\\A\\.(-?[0-9]{20})\\.undo\\z"));
    // Journals set aside are kept for the user, though their names read as temporary ones.
    static const QRegularExpression keptAside(QStringLiteral("\\.(damaged|copy|later)[0-9]*\\z"));
    const QDir journals(SaleJournal::folder());
    const QList<std::optional<SaleJournal>> left = SaleJournal::remaining();
    QStringList named;
    for (const std::optional<SaleJournal>& journal : left)
        if (journal) named << journal->recordName;
    // A journal set aside may be all that knows a hidden record.
    const bool setAside =
        !journals
             .entryList({QStringLiteral(".*.damaged*"), QStringLiteral(".*.later*")},
                        QDir::Files | QDir::Hidden)
             .isEmpty();
    for (const QString& folder :
         {journals.path(), SaleRecord::folder(), platform::AppFolder::filePath("Revenue/Daily"),
          platform::AppFolder::filePath("Revenue/Monthly")}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch record = hiddenRecord.match(name);
            if (record.hasMatch()) {
                if (!setAside && left.size() == named.size() && !named.contains(record.captured(1)))
                    SafeFile::remove(dir.filePath(name));
                continue;
            }
            if (temporary.match(name).hasMatch() && !name.endsWith(QStringLiteral(".undo")) &&
                !keptAside.match(name).hasMatch())
                SafeFile::remove(dir.filePath(name));
        }
    }
}

}  // namespace

SaleJournal::Recovery SaleJournal::recover(const Lock&, platform::Database* db,
                                           const std::function<bool()>& commit) {
    Recovery recovery;
    const QDir journals(folder());
    const QStringList names = journalNames();
    const EndedJournals::Loaded ended =
        names.isEmpty() ? EndedJournals::Loaded{} : EndedJournals::read();
    // Unreadable, the list cannot vouch that a journal's change has not ended already: none is
    // run, each stays as it is until the list reads again or the start sets the list aside.
    if (!names.isEmpty() && !ended.list)
        recovery.endedUnread =
            ended.unread ? SafeFile::lastError() : QStringLiteral("it does not hold such a list");
    QSet<QString> ids;
    // A journal that must not run: set aside as a copy, or, when it cannot be moved, written
    // again marked cancelled.
    const auto asCopy = [&](SaleJournal& journal, const QString& name) {
        const std::optional<QString> aside = setAside(journals, name, QStringLiteral(".copy"));
        if (!aside) {
            journal.cancelled = true;
            journal.refile(journals.filePath(name));
        }
        return aside.value_or(name);
    };
    for (const QString& name : names) {
        const QString path = journals.filePath(name);
        const SafeFile::Checked read = SafeFile::readChecked(path, kMaxBytes);
        if (read.outcome == SafeFile::ReadOutcome::Missing) continue;
        // A read error is no damage: the journal stays as it is for the next try. Its steps
        // cannot be told, so nothing new may be recorded before it is finished.
        if (read.outcome == SafeFile::ReadOutcome::Failed) {
            recovery.unread << Recovery::Unread{name, SafeFile::lastError()};
            recovery.unsettled = true;
            continue;
        }
        const std::optional<QByteArray> bytes =
            read.outcome == SafeFile::ReadOutcome::Read ? std::optional(read.bytes) : std::nullopt;
        if (bytes && ofLaterKind(*bytes)) {
            recovery.later << setAside(journals, name, QStringLiteral(".later")).value_or(name);
            continue;
        }
        std::optional<SaleJournal> journal = bytes ? parse(*bytes) : std::nullopt;
        if (journal && db && !tablesFit(*db, *journal)) journal.reset();
        if (!journal) {
            const QString what = bytes ? changeTold(*bytes) : QString();
            const std::optional<QString> aside = setAside(journals, name);
            if (aside && bytes) {
                if (auto hidden = hideFiledRecord(journals, *aside, *bytes, db)) {
                    recovery.hidden << *hidden;
                    continue;
                }
            }
            recovery.damaged << Recovery::Aside{what, aside.value_or(name)};
            continue;
        }
        // A refused or finished change: what is left of it goes once its id is noted, or stays
        // harmless.
        if (journal->cancelled) {
            if (EndedJournals::note(journal->id, journal->written, oldestWaiting))
                SafeFile::remove(path);
            continue;
        }
        if (ids.contains(journal->id)) {
            recovery.copies << asCopy(*journal, name);
            continue;
        }
        // A copy of a journal whose change ended before, put back under its own name or
        // another, or one older than every change still remembered.
        if (ended.list &&
            (ended.list->ended(journal->id) || ended.list->tooOld(journal->written))) {
            recovery.again << Recovery::Aside{changeOf(*journal), asCopy(*journal, name)};
            continue;
        }
        ids.insert(journal->id);
        const QString what = whatOf(*journal);
        if (!ended.list || !db) {
            recovery.kept << what;
            recovery.unsettled = recovery.unsettled || unsettledAsItIs(*journal);
            continue;
        }
        SaleJournal work = *journal;
        switch (finish(work, path, *db, commit, recovery.unsettled)) {
            case Finish::Completed:
                recovery.completed << what;
                break;
            case Finish::Kept:
                recovery.kept << what;
                break;
            case Finish::Quiet:
                break;
        }
    }
    return recovery;
}

SaleJournal::Recovery SaleJournal::recover(platform::Database* db,
                                           const std::function<bool()>& commit) {
    const Lock lock;
    return recover(lock, db, commit);
}

SaleJournal::Recovery SaleJournal::recoverAtStart() {
    const Lock lock;
    // Told once: set aside, the list is begun anew, so the next start reads it.
    const std::optional<QString> endedAside = EndedJournals::setAsideDamaged();
    Recovery recovery;
    if (!journalNames().isEmpty()) {
        platform::Database db;
        if (db.Connect(ItemSchema::livePath())) {
            recovery =
                recover(lock, &db, [&db] { return ItemStore::commitStamped(db, 0).has_value(); });
            db.Close();
        } else {
            recovery = recover(lock, nullptr, {});
            recovery.endedAside = endedAside.value_or(QString());
            return recovery;
        }
    }
    recovery.endedAside = endedAside.value_or(QString());
    removeLeftovers();
    return recovery;
}

QString SaleJournal::Recovery::message() const {
    QStringList told;
    if (!endedAside.isEmpty())
        told << QStringLiteral(
                    "The list of the sales and undos already finished could not be read. It was "
                    "kept as \"%1\" in the folder \".journal\" and a new list begun; a journal "
                    "from before now cannot be told apart from a copy of one already applied, so "
                    "none is applied: each is set aside and told.")
                    .arg(endedAside);
    if (endedUnread)
        told << QStringLiteral(
                    "The list of the sales and undos already finished (\".ended\" in the folder "
                    "\".journal\") could not be read (%1). The interrupted sales or undos waiting "
                    "were left as they are and will be finished at the next start.")
                    .arg(*endedUnread);
    for (const Unread& journal : unread)
        told << QStringLiteral(
                    "The journal of an interrupted sale or undo, \"%1\" in the folder "
                    "\".journal\", could not be read (%2). It was left as it is and will be "
                    "finished at the next start.")
                    .arg(journal.journal, journal.why);
    for (const QString& what : completed)
        told << QStringLiteral(
                    "Quorvel stopped in the middle of a sale or an undo, which has now been "
                    "completed: %1.")
                    .arg(what);
    for (const QString& what : kept)
        told << QStringLiteral(
                    "An interrupted sale or undo could not be completed; it will be tried again "
                    "at the next start: %1.")
                    .arg(what);
    for (const Aside& journal : damaged)
        told << (journal.what.isEmpty()
                     ? QStringLiteral(
                           "The journal of an interrupted sale or undo could not be read, so it "
                           "was not finished; part of it may have lasted: check the latest sales "
                           "in the transaction history. It was kept as \"%1\" in the folder "
                           "\".journal\".")
                           .arg(journal.journal)
                     : QStringLiteral(
                           "The journal of %1 could not be read, so it was not finished; part "
                           "of it may have lasted: check that sale in the transaction history. "
                           "It was kept as \"%2\" in the folder \".journal\".")
                           .arg(journal.what, journal.journal));
    for (const Hidden& sale : hidden)
        told << (sale.stockUnchanged
                     ? QStringLiteral(
                           "The journal of %1 could not be read, so it was not finished; its "
                           "stock was not changed, so its record was taken out of the history "
                           "and kept as \"%2\" beside the journal, kept as \"%3\" in the folder "
                           "\".journal\".")
                     : QStringLiteral(
                           "The journal of %1 could not be read, so it was not finished; part of "
                           "it may have lasted, so its stock and totals may or may not have been "
                           "changed. Its record was taken out of the history and kept as \"%2\" "
                           "beside the journal, kept as \"%3\" in the folder \".journal\"."))
                    .arg(sale.sale, sale.record, sale.journal);
    for (const QString& name : later)
        told << QStringLiteral(
                    "A journal written by a later version of Quorvel was found; this version "
                    "cannot read it, so it was not applied, and whether part of it lasted cannot "
                    "be told here. It was kept as \"%1\" in the folder \".journal\".")
                    .arg(name);
    for (const Aside& journal : again)
        told << QStringLiteral(
                    "A journal of %1 was found after that change had ended (or from before the "
                    "changes Quorvel remembers), so it was not applied again. It was kept as "
                    "\"%2\" in the folder \".journal\".")
                    .arg(journal.what, journal.journal);
    for (const QString& name : copies)
        told << QStringLiteral(
                    "A second journal of an interrupted sale or undo was found and was not "
                    "applied again. It was kept as \"%1\" in the folder \".journal\".")
                    .arg(name);
    return told.join(u'\n');
}

namespace {

std::function<void()>& lockWaitHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

SaleJournal::Lock::Lock() {
    const QByteArray path = QFile::encodeName(QDir(folder()).filePath(QStringLiteral(".lock")));
    // Opened without waiting: a pipe put in its place must not hold every sale.
    fd_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd_ >= 0 && lockWaitHook() && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) lockWaitHook()();
    // Without the lock a journal is applied as it would be by one copy alone.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SaleJournal::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

void SaleJournal::setLockWaitHookForTesting(std::function<void()> hook) {
    lockWaitHook() = std::move(hook);
}

void SaleJournal::setStepHookForTesting(StepHook hook) { stepHook() = std::move(hook); }

void SaleJournal::step(const char* name) {
    if (stepHook()) stepHook()(name);
}
