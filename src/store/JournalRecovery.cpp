#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "store/EndedJournals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SaleJournalShared.h"
#include "store/SaleRecord.h"
#include "store/UncountedStore.h"

// The finishing of the journals that a stop left, at the start and before a change of one's
// own under the journal lock.

using platform::SafeFile;
using namespace sale_journal;
using Kind = SaleJournal::Kind;

namespace {

// Every kind's first line starts so; a kind after the present one is a later version's.
const QByteArray kAnyHead = QByteArrayLiteral("Quorvel journal ");
constexpr int kPresentKind = 2;
// How many later seconds a record whose name another file took may move on to.
constexpr int kLaterSeconds = 60;

// A journal whose first line names a kind later than the present one: a later version's, whose
// steps this one cannot tell.
bool ofLaterKind(const QByteArray& bytes) {
    if (!bytes.startsWith(kAnyHead)) return false;
    const qsizetype end = bytes.indexOf(' ', kAnyHead.size());
    bool ok = false;
    const int kind = bytes.mid(kAnyHead.size(), end < 0 ? -1 : end - kAnyHead.size()).toInt(&ok);
    return ok && kind > kPresentKind;
}

// "the sale of 3/5/2024 @ 2:07:09 PM"
QString saleOf(const QString& recordName) {
    const QDateTime date = platform::Clock::fromTotalSeconds(platform::Val(recordName));
    return QStringLiteral("the sale of ") + SaleRecord::dateLine(date).chopped(2);
}

// What a journal's change was, as the user is told of it.
QString whatOf(const SaleJournal& journal) {
    if (journal.kind == SaleJournal::Kind::DayMove) {
        // As the Sales window shows its periods: 03/31/2024, 03/2024.
        const auto shown = [&](QDate date) {
            return QString(SalesTotals::name(journal.dayPeriod, date)).replace(u'-', u'/');
        };
        if (!journal.dayTo.isValid())
            return QStringLiteral("the sales totals of %1 deleted").arg(shown(journal.dayFrom));
        return QStringLiteral("the sales totals of %1 moved to %2")
            .arg(shown(journal.dayFrom), shown(journal.dayTo));
    }
    if (journal.removal)
        return saleOf(journal.recordName) + QStringLiteral(" removed from the history");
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
            return QStringLiteral("a move of sales totals in the Sales window");
    }
    return QStringLiteral("the re-dating of ") + sale;
}

QString changeOf(const SaleJournal& journal) {
    // A day's move names its days, not a sale.
    if (journal.kind == SaleJournal::Kind::DayMove) return whatOf(journal);
    if (journal.removal) return QStringLiteral("the removal of ") + saleOf(journal.recordName);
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
    const QJsonObject root = jsonOf(body).object();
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

// A failure of the database that tells nothing of a journal: the system failing to read the
// file, another copy holding it, a file that does not read as a database. Only a statement the
// tables refuse (a column missing, say) tells that the journal does not fit them. The same
// read may go through at the next start.
bool unreadNow(const platform::Database& db) {
    return db.cause() != platform::Database::Cause::Other;
}

// Whether the database holds the table; none when that could not be read.
std::optional<bool> tableThere(platform::Database& db, const QString& table) {
    const bool there = db.TableExists(table);
    if (db.Error()) return std::nullopt;
    return there;
}

// Whether every table a journal names that still exists holds items, so that no row step can
// fail for good; none when the database could not be read, which is no sign of either.
std::optional<bool> tablesFit(platform::Database& db, const SaleJournal& journal) {
    for (const SaleJournal::Row& row : journal.rows) {
        const std::optional<bool> there = tableThere(db, row.table);
        if (!there) return std::nullopt;
        if (*there && !ItemStore::hasItemColumns(db, row.table))
            return unreadNow(db) ? std::nullopt : std::optional(false);
    }
    return true;
}

// Whether the row of a journal of the first kind is already at its after values; none when
// its table is there but the row could not be read.
std::optional<bool> atAfterValues(platform::Database& db, const SaleJournal::Row& row) {
    if (!row.quantityAfter) return false;
    const std::optional<platform::RecordSet> now =
        ItemStore::selectByRowid(db, row.table, row.rowid);
    if (!now) return tableThere(db, row.table) == false ? std::optional(false) : std::nullopt;
    return !now->eof() && now->int64Value("Quantity") == *row.quantityAfter &&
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
        if (row.inCommit && committed) continue;
        const std::optional<bool> atAfter = atAfterValues(db, row);
        if (!atAfter) return false;
        if (*atAfter) continue;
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
                applied = tableThere(db, row.table) == false;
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
    // What the periods count follows the files once they have moved.
    if (done) {
        bool wrote = false;
        done = work.writeUncounted(&wrote);
        changed = changed || wrote;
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

// The files in `folder` whose names begin with a dot, found in one unsorted pass that makes
// nothing of any other name: "Transactions" holds a record for every sale ever made, and the
// start must not grow with them.
QStringList hiddenFiles(const QString& folder) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] != '.' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // Only the few hidden names are looked at: a link is followed as a listing of files
        // follows it.
        struct stat target {};
        if (entry->d_type == DT_REG ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             ::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISREG(target.st_mode)))
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

// The hidden files found in a folder.
struct Hidden {
    QString folder;
    QStringList names;
};

Hidden hiddenIn(const QString& folder) { return {folder, hiddenFiles(folder)}; }

// Of the hidden files found, those a kill left behind: the temporary files of safe writes in
// the folders the journal's steps write, and hidden records of undos whose journal is gone
// from the folder of journals, whose hidden files are `journals`. Run under the journal lock,
// so no other sale or undo is writing them.
void removeLeftovers(const Hidden& journals, const QList<Hidden>& found) {
    static const QRegularExpression temporary(
        QStringLiteral("\\A\\.(-?[0-9]{20}(\\.journal)?|[0-9]{2}-([0-9]{2}-)?[0-9]{4}|"
                       "[0-9]{4}(-[0-9]{2}-[0-9]{2})?|\\.ended|\\.uncounted)\\.[0-9a-z]{1,13}\\z"));
    static const QRegularExpression hiddenRecord(QStringLiteral("\\A\\.(-?[0-9]{20})\\.undo\\z"));
    // Journals set aside are kept for the user, though their names read as temporary ones.
    static const QRegularExpression keptAside(QStringLiteral("\\.(damaged|copy|later)[0-9]*\\z"));
    static const QRegularExpression setAsideJournal(QStringLiteral("\\A\\..*\\.(damaged|later)"));
    const QList<std::optional<SaleJournal>> left = SaleJournal::remaining(journals.folder);
    QStringList named;
    for (const std::optional<SaleJournal>& journal : left)
        if (journal) named << journal->recordName;
    // A journal set aside may be all that knows a hidden record.
    const bool setAside =
        std::any_of(journals.names.cbegin(), journals.names.cend(),
                    [](const QString& name) { return setAsideJournal.match(name).hasMatch(); });
    for (const Hidden& hidden : found) {
        const QDir dir(hidden.folder);
        for (const QString& name : hidden.names) {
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
    // A journal left as it is, for the next start.
    const auto keep = [&recovery](const SaleJournal& journal) {
        (journal.kind == Kind::DayMove ? recovery.movesKept : recovery.kept) << whatOf(journal);
        recovery.unsettled = recovery.unsettled || unsettledAsItIs(journal);
    };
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
        if (journal && db) {
            const std::optional<bool> fit = tablesFit(*db, *journal);
            // A database that could not be read tells nothing of the journal: it stays as it is.
            if (!fit) {
                keep(*journal);
                continue;
            }
            if (!*fit) journal.reset();
        }
        if (!journal) {
            const QString what = bytes ? changeTold(*bytes) : QString();
            // Whether a sale's record leaves the history hangs on the database's mark: while
            // that cannot be read, the journal stays as it is.
            if (db && bytes && !db->UserVersion() && unreadNow(*db)) {
                recovery.kept << (what.isEmpty() ? QStringLiteral("the journal \"%1\" in the "
                                                                  "folder \".journal\"")
                                                       .arg(name)
                                                 : what);
                recovery.unsettled = true;
                continue;
            }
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
        if (!ended.list || !db) {
            keep(*journal);
            continue;
        }
        const QString what = whatOf(*journal);
        SaleJournal work = *journal;
        // A change of the Sales window is told by its name.
        const bool move = journal->kind == Kind::DayMove;
        switch (finish(work, path, *db, commit, recovery.unsettled)) {
            case Finish::Completed:
                (move ? recovery.moved : recovery.completed) << what;
                break;
            case Finish::Kept:
                (move ? recovery.movesKept : recovery.kept) << what;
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

SaleJournal::Recovery SaleJournal::recoverAtStart(Records records) {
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
    const Hidden journals = hiddenIn(folder());
    QList<Hidden> found{journals, hiddenIn(platform::AppFolder::filePath("Revenue")),
                        hiddenIn(platform::AppFolder::filePath("Revenue/Daily")),
                        hiddenIn(platform::AppFolder::filePath("Revenue/Monthly")),
                        hiddenIn(UncountedStore::folder())};
    if (records == Records::Swept) found << hiddenIn(SaleRecord::folder());
    removeLeftovers(journals, found);
    return recovery;
}

void SaleJournal::sweepRecords(const QString& journalFolder, const QString& recordsFolder) {
    // Listed without the lock, so that a sale need not wait for the listing. Names found then
    // are only looked at under the lock: a temporary file of a sale under way then is gone or
    // left behind by now, and the journals tell which hidden records are still wanted.
    const Hidden found = hiddenIn(recordsFolder);
    if (found.names.isEmpty()) return;
    const Lock lock(journalFolder);
    // Without the lock a sale of this copy or another could be writing there now.
    if (lock.held()) removeLeftovers(hiddenIn(journalFolder), {found});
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
    for (const QString& what : moved)
        told << QStringLiteral(
                    "Quorvel stopped in the middle of a change in the Sales window, which has now "
                    "been completed: %1.")
                    .arg(what);
    for (const QString& what : movesKept)
        told << QStringLiteral(
                    "An interrupted change in the Sales window could not be completed; it will be "
                    "tried again at the next start: %1.")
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
