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
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "store/EndedJournals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleJournalShared.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

using platform::SafeFile;
using namespace sale_journal;

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel journal 2 ");
// What an earlier version wrote: read into the present kind.
const QByteArray kFirstHead = QByteArrayLiteral("Quorvel journal 1 ");
const QString kSuffix = QStringLiteral(".journal");
// The stock is a 32-bit number, so no change of it is larger than the whole range.
constexpr qint64 kCountMin = std::numeric_limits<qint32>::min();
constexpr qint64 kUnitsLimit = kCountMax - kCountMin;
// Money and totals beyond this are no sale's.
constexpr double kAmountLimit = 1e15;

SaleJournal::StepHook& stepHook() {
    static SaleJournal::StepHook hook;
    return hook;
}

QString base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

}  // namespace

namespace sale_journal {

QJsonDocument jsonOf(QByteArray body, QJsonParseError* error) {
    body.replace(kRawMark, kEscapedMark);
    return QJsonDocument::fromJson(body, error);
}

std::optional<QByteArray> fromBase64(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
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

bool isRecordName(QStringView name) {
    // 20 digits, after a minus sign for a date before 1904; read in place, as the list of
    // uncounted sales asks it of every one of its lines.
    if (name.startsWith(u'-')) name = name.mid(1);
    return name.size() == 20 &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QByteArray> totalsNow(const QString& path) {
    if (SalesTotals::absent(path)) return SalesTotals::kMadeEmpty;
    return SalesTotals::load(path);
}

Held held(const QString& path, const QByteArray& bytes) {
    const SafeFile::Checked file = SafeFile::readChecked(path, bytes.size());
    if (file.outcome == SafeFile::ReadOutcome::Failed) return Held::Unread;
    return file.outcome == SafeFile::ReadOutcome::Read && file.bytes == bytes ? Held::Yes
                                                                              : Held::No;
}

bool holds(const QString& path, const QByteArray& bytes) { return held(path, bytes) == Held::Yes; }

QStringList journalNames() { return journalNames(SaleJournal::folder()); }

QStringList journalNames(const QString& folder) {
    return QDir(folder).entryList({u'*' + kSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace sale_journal

namespace {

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

std::optional<SalesTotals::Period> periodOf(const QJsonValue& value) {
    if (value.toString() == "day") return SalesTotals::Period::Day;
    if (value.toString() == "month") return SalesTotals::Period::Month;
    return std::nullopt;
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
    const QJsonDocument document = jsonOf(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// A day's move's own parts: the period (a day's when it does not say), a valid date, the date
// it moves to unless it is a deletion, and the file's bytes.
bool readDayMove(const QJsonObject& root, SaleJournal& journal) {
    const QJsonValue period = root.value("dayPeriod");
    if (!period.isUndefined() && !periodOf(period)) return false;
    journal.dayPeriod = periodOf(period).value_or(SalesTotals::Period::Day);
    journal.dayFrom = QDate::fromString(root.value("dayFrom").toString(), Qt::ISODate);
    const QJsonValue to = root.value("dayTo");
    journal.dayTo = QDate::fromString(to.toString(), Qt::ISODate);
    const std::optional<QByteArray> bytes = fromBase64(root.value("dayBytes"));
    if (!journal.dayFrom.isValid() || (!to.isUndefined() && !journal.dayTo.isValid()) || !bytes ||
        !root.value("dayMoved").isBool())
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
    if (const QJsonValue uncounted = root.value("uncounted"); !uncounted.isUndefined()) {
        journal.uncounted = fromBase64(uncounted);
        if (!journal.uncounted) return false;
    }
    const QJsonValue set = root.value("uncountedSet");
    const QJsonValue drop = root.value("uncountedDrop");
    if (!set.isUndefined() || !drop.isUndefined()) {
        const auto texts = [](const QJsonValue& value) -> std::optional<QStringList> {
            if (!value.isArray()) return std::nullopt;
            QStringList texts;
            for (const QJsonValue& text : value.toArray()) {
                if (!text.isString()) return std::nullopt;
                texts << text.toString();
            }
            return texts;
        };
        const std::optional<QStringList> lines = texts(set);
        const std::optional<QStringList> keys = texts(drop);
        if (!lines || !keys) return false;
        journal.uncountedChange = UncountedSales::Change{*lines, *keys};
        if (!UncountedSales::reads(*journal.uncountedChange)) return false;
    }
    const QJsonValue removal = root.value("removal");
    if (!removal.isUndefined() && !removal.isBool()) return false;
    journal.removal = removal.toBool();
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
        const QJsonValue off = file.value("off");
        if (!period || !date.isValid() || !units || !netProfit || !taxFees || !before || !after ||
            !state || (!off.isUndefined() && !off.isBool()))
            return std::nullopt;
        // An earlier version wrote the amounts with more places: taken to the cent, as the
        // files are.
        journal.totals << SaleJournal::Totals{
            *period, date,   SalesTotals::of(qint32(*units), *netProfit, *taxFees),    *before,
            *after,  *state, off.isBool() ? std::optional(off.toBool()) : std::nullopt};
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
        // Amounts are read no further than the bound: a change that reaches it came from
        // amounts beyond any sale's.
        if (std::abs(change.netProfitCents) >= SalesTotals::kMostCents ||
            std::abs(change.taxFeesCents) >= SalesTotals::kMostCents)
            return std::nullopt;
        journal.totals << SaleJournal::Totals{
            *period,     date,   change,
            *before,     *after, relative ? SaleJournal::State::Todo : SaleJournal::State::Writing,
            std::nullopt};
    }
    return journal;
}

// A journal file's bytes; none when it cannot be read or is larger than any journal.
std::optional<QByteArray> journalBytes(const QString& path) {
    return SafeFile::readBounded(path, SaleJournal::kMaxBytes);
}

QByteArray withChange(const QByteArray& now, const SalesTotals& change) {
    SalesTotals moved = SalesTotals::parse(now);
    moved += change;
    return moved.bytes();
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
    for (const Totals& file : totals) {
        QJsonObject step{{"period", file.period == SalesTotals::Period::Day ? "day" : "month"},
                         {"date", file.date.toString(Qt::ISODate)},
                         {"units", QString::number(file.change.units)},
                         {"netProfit", platform::StrCents(file.change.netProfitCents)},
                         {"taxFees", platform::StrCents(file.change.taxFeesCents)},
                         {"before", base64(file.before)},
                         {"after", base64(file.after)},
                         {"state", stateName(file.state)}};
        if (file.off) step.insert("off", *file.off);
        totalsArray.append(step);
    }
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
    if (removal) root.insert("removal", true);
    // Named again near the start (keys are written in sorted order), with the mark, so a
    // journal cut short still tells which change it held and whether its commit landed.
    root.insert("change",
                QLatin1String(kindName(kind)) + u' ' + recordName + u' ' + QString::number(mark));
    if (kind == Kind::DayMove) {
        if (dayPeriod == SalesTotals::Period::Month) root.insert("dayPeriod", "month");
        root.insert("dayFrom", dayFrom.toString(Qt::ISODate));
        if (dayTo.isValid()) root.insert("dayTo", dayTo.toString(Qt::ISODate));
        root.insert("dayBytes", base64(dayBytes));
        root.insert("dayMoved", dayMoved);
    }
    if (uncounted) root.insert("uncounted", base64(*uncounted));
    if (uncountedChange) {
        root.insert("uncountedSet", QJsonArray::fromStringList(uncountedChange->set));
        root.insert("uncountedDrop", QJsonArray::fromStringList(uncountedChange->drop));
    }
    if (cancelled) root.insert("cancelled", true);
    QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact);
    body.replace(kRawMark, kEscapedMark);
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

QString SaleJournal::notWritten() {
    return platform::WithReason(QStringLiteral("its journal could not be written to the folder "
                                               "\"%1\"")
                                    .arg(QDir::toNativeSeparators(folder())),
                                platform::SafeFile::lastError());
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

namespace sale_journal {

qint64 oldestWaiting() {
    qint64 oldest = std::numeric_limits<qint64>::max();
    // One that cannot be read now may be the oldest: no id is let go for it.
    for (const std::optional<SaleJournal>& journal : SaleJournal::remaining())
        oldest = journal ? std::min(oldest, journal->written) : 0;
    return oldest;
}

}  // namespace sale_journal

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

bool SaleJournal::end(const QString& path) const {
    // Not written again marked cancelled first: a journal whose steps all tell that they lasted
    // needs no mark of its end. Its id is noted once it is gone, so a stop in between leaves no
    // journal whose id is ended, which the next finish would take for a copy put back. The list
    // of ended journals is renamed into the journal's own folder and syncs it, which makes the
    // removal last too; should the list fail, the next journal written there does.
    if (!SafeFile::remove(path, SafeFile::Folder::Later)) return false;
    step("removed");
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
    const QString from = SalesTotals::path(dayPeriod, dayFrom);
    if (!dayTo.isValid()) {
        if (SalesTotals::absent(from)) return RecordStep::Done;
        if (!holds(from, dayBytes)) return RecordStep::Failed;
        return SafeFile::remove(from) ? RecordStep::Written : RecordStep::Failed;
    }
    const QString to = SalesTotals::path(dayPeriod, dayTo);
    const Held moved = held(to, dayBytes);
    if (!QFileInfo::exists(from) && moved == Held::Yes) return RecordStep::Done;
    if (moved == Held::Unread || !holds(from, dayBytes)) return RecordStep::Failed;
    return renameStep(from, to);
}

bool SaleJournal::writeUncounted(bool* wrote) const {
    if (wrote) *wrote = false;
    if (!changesUncounted()) return true;
    // Applied again, the change finds the parts as it left them: nothing is written.
    if (uncountedChange) return UncountedStore::write(*uncountedChange, wrote);
    // A journal of an earlier version carries the list whole.
    if (uncounted->isEmpty()) {
        // It removed a list left empty.
        if (SalesTotals::absent(UncountedSales::path())) return true;
        return UncountedStore::replace(UncountedSales(), wrote);
    }
    if (const std::optional<UncountedSales> list = UncountedSales::parse(*uncounted))
        return UncountedStore::replace(*list, wrote);
    // What does not read as a list is written as it stands, to be refused when read.
    if (holds(UncountedSales::path(), *uncounted)) return true;
    if (wrote) *wrote = true;
    return SafeFile::write(UncountedSales::path(), *uncounted);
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
    Totals step{period, date, signedChange, {}, {}, State::Todo, std::nullopt};
    // Only a step that lasts makes a missing file: until then it counts as made empty.
    if (const std::optional<QByteArray> before = totalsNow(SalesTotals::path(period, date))) {
        step.before = *before;
        step.after = withChange(*before, signedChange);
    }
    return step;
}

SaleJournal::Left SaleJournal::leftAsItIs(const Totals& step) {
    return SalesTotals::absent(SalesTotals::path(step.period, step.date)) ? Left::Missing
                                                                          : Left::None;
}

namespace {

// The date of the sale a record's name stands for.
QDate recordDate(const QString& recordName) {
    return platform::Clock::fromTotalSeconds(platform::Val(recordName)).date();
}

// Whether the step takes a sale or a day off a file of the old date: every step of an undo, and
// the old date's steps of a re-dating or a day's move.
bool takesOff(const SaleJournal& journal, const SaleJournal::Totals& step) {
    if (step.off) return *step.off;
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
    // The journal at `path` notes the step as being written already, from what the file holds
    // still (a sale notes both its steps so when it first writes its journal): not noted again.
    const bool noted = step.state == State::Writing && step.before == *now;
    step.before = *now;
    step.after = withChange(*now, step.change);
    // A file taken off that is gone is left as it is: an undo or a re-dating never makes a
    // totals file. Whatever it holds is taken off exactly, below zero too.
    if (takeOff && leftAsItIs(step) != Left::None) {
        step.after = step.before;
        step.state = State::Done;
        return true;
    }
    step.state = State::Writing;
    // Noted before the file is touched, so a stop in between is told by the file's contents:
    // no one else writes it while the lock is held.
    if ((!noted && !refile(path)) || !SafeFile::write(file, step.after)) {
        step.state = State::Todo;
        return false;
    }
    step.state = State::Done;
    return true;
}

bool SaleJournal::writeNoted(qsizetype index) {
    Totals& step = totals[index];
    const QString file = SalesTotals::path(step.period, step.date);
    // Only a step that lasts makes a missing file, and its folder with it.
    if (step.before == SalesTotals::kMadeEmpty) QDir().mkpath(QFileInfo(file).path());
    step.state = SafeFile::write(file, step.after) ? State::Done : State::Todo;
    return step.state == State::Done;
}

QList<std::optional<SaleJournal>> SaleJournal::remaining() { return remaining(folder()); }

QList<std::optional<SaleJournal>> SaleJournal::remaining(const QString& journalFolder) {
    const QDir journals(journalFolder);
    QList<std::optional<SaleJournal>> left;
    for (const QString& name : journalNames(journalFolder))
        left << readJournal(journals.filePath(name));
    return left;
}

namespace {

bool names(const SaleJournal& journal, const QString& recordName) {
    return !journal.cancelled &&
           (journal.recordName == recordName || journal.newName == recordName);
}

}  // namespace

bool SaleJournal::pendingFor(const QString& recordName) {
    const QList<std::optional<SaleJournal>> left = remaining();
    return std::any_of(left.cbegin(), left.cend(), [&](const std::optional<SaleJournal>& journal) {
        return journal && names(*journal, recordName);
    });
}

bool SaleJournal::pendingOrCounting(const QString& recordName) {
    const QList<std::optional<SaleJournal>> left = remaining();
    return std::any_of(left.cbegin(), left.cend(), [&](const std::optional<SaleJournal>& journal) {
        return !journal || names(*journal, recordName) ||
               (!journal->cancelled && journal->changesUncounted());
    });
}

namespace {

std::function<void()>& lockWaitHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

SaleJournal::Lock::Lock() : Lock(folder()) {}

SaleJournal::Lock::Lock(const QString& journalFolder) {
    const QByteArray path =
        QFile::encodeName(QDir(journalFolder).filePath(QStringLiteral(".lock")));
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
