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
#include <QRegularExpression>
#include <algorithm>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "store/ItemSchema.h"
#include "store/SaleRecord.h"

using platform::SafeFile;

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel journal 1 ");
const QString kSuffix = QStringLiteral(".journal");
// How many later seconds a record whose name another file took may move on to.
constexpr int kLaterSeconds = 60;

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
std::optional<qint64> int64Of(const QJsonValue& value) {
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    if (!value.isString() || !ok) return std::nullopt;
    return number;
}

// A totals file as it stands: a missing file counts as one made empty.
std::optional<QByteArray> totalsNow(const QString& path) {
    if (!QFileInfo::exists(path)) return SalesTotals::kMadeEmpty;
    return SafeFile::read(path);
}

// "the sale of 3/5/2024 @ 2:07:09 PM"
QString saleOf(const QString& recordName) {
    const QDateTime date = platform::Clock::fromTotalSeconds(platform::Val(recordName));
    return QStringLiteral("the sale of ") + SaleRecord::dateLine(date).chopped(2);
}

// Sets an unreadable journal aside under a hidden name no other file bears; the name, none
// when it could not be moved.
std::optional<QString> setAside(const QDir& folder, const QString& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden = u'.' + name + QStringLiteral(".damaged") +
                               (attempt ? QString::number(attempt) : QString());
        const SafeFile::NewFile moved =
            SafeFile::renameNoReplace(folder.filePath(name), folder.filePath(hidden));
        if (moved == SafeFile::NewFile::Written) return hidden;
        if (moved == SafeFile::NewFile::Failed) return std::nullopt;
    }
    return std::nullopt;
}

// A sale's record whose own name another file took: the next free later second.
bool fileRecordLater(const QString& name, const QByteArray& bytes) {
    const double seconds = platform::Val(name);
    for (int later = 1; later <= kLaterSeconds; ++later) {
        const QString path = SaleRecord::path(SaleRecord::name(seconds + later));
        // Filed there by a finish that stopped before it removed its journal.
        if (SafeFile::read(path) == bytes) return true;
        const SafeFile::NewFile filed = SafeFile::writeNew(path, bytes);
        if (filed == SafeFile::NewFile::Written) return true;
        if (filed == SafeFile::NewFile::Failed) return false;
    }
    return false;
}

}  // namespace

void SaleJournal::addRow(const ItemStore::RowChange& change) {
    for (ItemStore::RowChange& row : rows) {
        if (row.table == change.table && row.rowid == change.rowid) {
            row.quantityAfter = change.quantityAfter;
            row.detailsAfter = change.detailsAfter;
            return;
        }
    }
    rows << change;
}

QByteArray SaleJournal::bytes() const {
    QJsonArray rowArray;
    for (const ItemStore::RowChange& row : rows)
        rowArray.append(QJsonObject{{"table", row.table},
                                    {"rowid", QString::number(row.rowid)},
                                    {"quantityBefore", QString::number(row.quantityBefore)},
                                    {"quantityAfter", QString::number(row.quantityAfter)},
                                    {"detailsBefore", row.detailsBefore},
                                    {"detailsAfter", row.detailsAfter}});
    QJsonArray totalsArray;
    for (const Totals& file : totals)
        totalsArray.append(
            QJsonObject{{"period", file.period == SalesTotals::Period::Day ? "day" : "month"},
                        {"date", file.date.toString(Qt::ISODate)},
                        {"before", base64(file.before)},
                        {"after", base64(file.after)}});
    const QJsonObject root{{"kind", kind == Kind::Sale ? "sale" : "undo"},
                           {"recordName", recordName},
                           {"recordBytes", base64(recordBytes)},
                           {"recordDone", recordDone},
                           {"relative", relative},
                           {"settled", settled},
                           {"rows", rowArray},
                           {"totals", totalsArray}};
    const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return kHead + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

std::optional<SaleJournal> SaleJournal::parse(const QByteArray& bytes) {
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (!bytes.startsWith(kHead) || lineEnd < 0) return std::nullopt;
    const QByteArray body = bytes.mid(lineEnd + 1);
    if (bytes.mid(kHead.size(), lineEnd - kHead.size()) !=
        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(body).object();

    SaleJournal journal;
    const QString kind = root.value("kind").toString();
    if (kind != "sale" && kind != "undo") return std::nullopt;
    journal.kind = kind == "sale" ? Kind::Sale : Kind::Undo;
    journal.recordName = root.value("recordName").toString();
    // Only a record's own name, so a journal never reaches a file outside "Transactions".
    static const QRegularExpression recordName(QStringLiteral("^-?[0-9]{1,20}$"));
    if (!recordName.match(journal.recordName).hasMatch()) return std::nullopt;
    const std::optional<QByteArray> record = fromBase64(root.value("recordBytes"));
    if (!record) return std::nullopt;
    journal.recordBytes = *record;
    for (const char* flag : {"recordDone", "relative", "settled"})
        if (!root.value(flag).isBool()) return std::nullopt;
    journal.recordDone = root.value("recordDone").toBool();
    journal.relative = root.value("relative").toBool();
    journal.settled = root.value("settled").toBool();

    for (const QJsonValue& value : root.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        const std::optional<qint64> rowid = int64Of(row.value("rowid"));
        const std::optional<qint64> before = int64Of(row.value("quantityBefore"));
        const std::optional<qint64> after = int64Of(row.value("quantityAfter"));
        if (!rowid || !before || !after || !row.value("table").isString() ||
            !row.value("detailsBefore").isString() || !row.value("detailsAfter").isString())
            return std::nullopt;
        journal.rows << ItemStore::RowChange{row.value("table").toString(),
                                             *rowid,
                                             *before,
                                             *after,
                                             row.value("detailsBefore").toString(),
                                             row.value("detailsAfter").toString()};
    }
    for (const QJsonValue& value : root.value("totals").toArray()) {
        const QJsonObject file = value.toObject();
        const QString period = file.value("period").toString();
        const QDate date = QDate::fromString(file.value("date").toString(), Qt::ISODate);
        const std::optional<QByteArray> before = fromBase64(file.value("before"));
        const std::optional<QByteArray> after = fromBase64(file.value("after"));
        if ((period != "day" && period != "month") || !date.isValid() || !before || !after)
            return std::nullopt;
        journal.totals << Totals{
            period == "day" ? SalesTotals::Period::Day : SalesTotals::Period::Month, date, *before,
            *after};
    }
    return journal;
}

QString SaleJournal::folder() {
    const QString path = platform::AppFolder::filePath(QStringLiteral(".journal"));
    if (!QFileInfo(path).isDir()) QDir().mkpath(path);
    return path;
}

std::optional<QString> SaleJournal::file() const {
    const QDir journals(folder());
    const QByteArray whole = bytes();
    // Named by the moment, so the start-up finishes journals in the order they were written.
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

SaleJournal::RecordStep SaleJournal::fileRecord() const {
    const QString path = SaleRecord::path(recordName);
    const auto held = [&] {
        return SafeFile::read(path) == recordBytes ? RecordStep::Done : RecordStep::Taken;
    };
    if (QFileInfo::exists(path)) return held();
    switch (SafeFile::writeNew(path, recordBytes)) {
        case SafeFile::NewFile::Written:
            return RecordStep::Done;
        case SafeFile::NewFile::Taken:
            return held();
        case SafeFile::NewFile::Failed:
            break;
    }
    return RecordStep::Failed;
}

QString SaleJournal::hiddenRecordPath(const QString& recordName) {
    return SaleRecord::path(u'.' + recordName + QStringLiteral(".undo"));
}

bool SaleJournal::removeRecord() const {
    const QString hidden = hiddenRecordPath(recordName);
    if (QFileInfo::exists(hidden) && !QFile::remove(hidden)) return false;
    const QString path = SaleRecord::path(recordName);
    // A record that took the name since is another sale's.
    if (SafeFile::read(path) != recordBytes) return true;
    return QFile::remove(path);
}

namespace {

// A totals file's contents with a step's difference added.
QByteArray movedBy(const QByteArray& now, const SaleJournal::Totals& step) {
    SalesTotals difference = SalesTotals::parse(step.after);
    difference -= SalesTotals::parse(step.before);
    SalesTotals moved = SalesTotals::parse(now);
    moved += difference;
    return moved.bytes();
}

}  // namespace

std::optional<SaleJournal::Totals> SaleJournal::totalsStep(SalesTotals::Period period, QDate date,
                                                           const SalesTotals& change,
                                                           bool takeOff) {
    const std::optional<QByteArray> before = SafeFile::read(SalesTotals::file(period, date));
    if (!before) return std::nullopt;
    SalesTotals after = SalesTotals::parse(*before);
    if (takeOff)
        after -= change;
    else
        after += change;
    return Totals{period, date, *before, after.bytes()};
}

bool SaleJournal::applyTotals(const Totals& step) {
    const QString path = SalesTotals::file(step.period, step.date);
    const std::optional<QByteArray> now = totalsNow(path);
    if (!now) return false;
    if (*now == step.after) return true;
    if (*now == step.before) return SafeFile::write(path, step.after);
    // Changed otherwise since the journal was written, which only another running copy does
    // before the start-up finishes it: the step's own difference goes on top.
    return SafeFile::write(path, movedBy(*now, step));
}

bool SaleJournal::settle(platform::Database& db) {
    QList<ItemStore::RowChange> settledRows;
    for (ItemStore::RowChange row : rows) {
        const ItemStore::RowState state = ItemStore::rebaseRowChange(db, row);
        if (state == ItemStore::RowState::Failed) return false;
        if (state != ItemStore::RowState::Gone) settledRows << row;
    }
    for (Totals& step : totals) {
        const std::optional<QByteArray> now = totalsNow(SalesTotals::path(step.period, step.date));
        if (!now) return false;
        step.after = movedBy(*now, step);
        step.before = *now;
    }
    rows = settledRows;
    relative = false;
    settled = true;
    return true;
}

bool SaleJournal::empty() const {
    // An undo always has its record to see gone.
    return kind == Kind::Sale && recordDone && rows.isEmpty() && totals.isEmpty();
}

bool SaleJournal::finishRows(platform::Database& db) const {
    return std::all_of(rows.begin(), rows.end(), [&db](const ItemStore::RowChange& row) {
        return ItemStore::finishRowChange(db, row);
    });
}

bool SaleJournal::nothingApplied(platform::Database& db) const {
    const std::optional<QByteArray> record = SafeFile::read(SaleRecord::path(recordName));
    const bool recordThere = record == recordBytes;
    if (kind == Kind::Sale ? recordThere
                           : !recordThere || QFileInfo::exists(hiddenRecordPath(recordName)))
        return false;
    for (const ItemStore::RowChange& row : rows) {
        const ItemStore::RowState state = ItemStore::rowState(db, row);
        if (state != ItemStore::RowState::Before && state != ItemStore::RowState::Gone)
            return false;
    }
    for (const Totals& step : totals) {
        if (totalsNow(SalesTotals::path(step.period, step.date)) != step.before) return false;
    }
    return true;
}

SaleJournal::Recovery SaleJournal::recover(platform::Database* db,
                                           const std::function<bool()>& commit) {
    Recovery recovery;
    const QDir journals(folder());
    const QStringList names =
        journals.entryList({u'*' + kSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty()) return recovery;
    const Lock lock;

    for (const QString& name : names) {
        const QString path = journals.filePath(name);
        const std::optional<QByteArray> bytes = SafeFile::read(path);
        // Gone meanwhile: another copy finished it.
        if (!bytes && !QFileInfo::exists(path)) continue;
        const std::optional<SaleJournal> journal = bytes ? parse(*bytes) : std::nullopt;
        if (!journal) {
            recovery.damaged << setAside(journals, name).value_or(name);
            continue;
        }
        const QString what = journal->kind == Kind::Sale
                                 ? saleOf(journal->recordName)
                                 : saleOf(journal->recordName) + QStringLiteral(" taken back");
        if (!db) {
            recovery.kept << what;
            continue;
        }
        SaleJournal work = *journal;
        if (work.relative) {
            // Written again before any of it is applied, so a crash from here on finds an
            // ordinary journal.
            if (!work.settle(*db) || !work.refile(path)) {
                recovery.kept << what;
                continue;
            }
        }
        if (!work.settled && work.nothingApplied(*db)) {
            QFile::remove(path);
            ++recovery.discarded;
            continue;
        }

        bool done = true;
        if (work.kind == Kind::Sale && !work.recordDone) {
            const RecordStep filed = work.fileRecord();
            done =
                filed == RecordStep::Done ||
                (filed == RecordStep::Taken && fileRecordLater(work.recordName, work.recordBytes));
        } else if (work.kind == Kind::Undo) {
            done = work.removeRecord();
        }
        if (!work.rows.isEmpty()) {
            if (work.finishRows(*db)) {
                done = (!db->inTransaction() || commit()) && done;
            } else {
                db->Rollback();
                done = false;
            }
        }
        for (const Totals& step : work.totals) done = applyTotals(step) && done;

        if (done && QFile::remove(path))
            recovery.completed << what;
        else
            recovery.kept << what;
    }
    return recovery;
}

SaleJournal::Recovery SaleJournal::recoverAtStart() {
    if (QDir(folder()).entryList({u'*' + kSuffix}, QDir::Files).isEmpty()) return {};
    platform::Database db;
    if (!db.Connect(ItemSchema::livePath())) return recover(nullptr, {});
    const Recovery recovery =
        recover(&db, [&db] { return ItemStore::commitStamped(db, 0).has_value(); });
    db.Close();
    return recovery;
}

QString SaleJournal::Recovery::message() const {
    QStringList told;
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
    for (const QString& name : damaged)
        told << QStringLiteral(
                    "The journal of an interrupted sale or undo could not be read, so nothing of "
                    "it was applied. It was kept as \"%1\" in the folder \".journal\".")
                    .arg(name);
    return told.join(u'\n');
}

SaleJournal::Lock::Lock() {
    const QByteArray path = QFile::encodeName(QDir(folder()).filePath(QStringLiteral(".lock")));
    fd_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    // Without the lock a journal is applied as it would be by one copy alone.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SaleJournal::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

void SaleJournal::setStepHookForTesting(StepHook hook) { stepHook() = std::move(hook); }

void SaleJournal::step(const char* name) {
    if (stepHook()) stepHook()(name);
}
