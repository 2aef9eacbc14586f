#include "store/DatabaseRebuild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPair>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/Backupthread.h"
#include "store/DatabaseCopy.h"
#include "store/DatabaseSalvage.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemPageRows.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PageRowPlacement.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;
using Report = DatabaseRebuild::Report;

namespace {

// Where the old file waits while the fresh one takes its name; hidden, as a temporary file.
QString asidePath() {
    return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase-before-rebuild.rsd"));
}

// How copyInto reads the tables of the source: in one statement each, for a file that reads
// back sound, a table whose statement meets damage read as a damaged file's are; or so that
// every row that reads is kept: by runs of rows whose keys check out, each copied in one
// statement, or row by row.
enum class Way { ByStatement, ByRun, ByRow };

// Writes the copy of `source` into a new database file at `target`, committed, closed and
// checked. Over a damaged file, the rows SQL cannot reach come from its pages.
//
// By statement, each table lasts on its own: a connection that met damage writes nothing more
// until its change is rolled back, and only the table whose statement met it goes with it. That
// table is then copied by runs. Where the category list does not read whole, a statement met
// damage, or `wholeFileDamaged` (asked once the tables are copied) finds some, the file is taken
// as damaged (report.damaged) and the rows no table reaches come from its pages; the tables
// copied whole are added to `readWhole`. A
// copy by runs takes those as read whole once already. A copy whose run met damage leaves no
// file, and sets `way` to ByRow for the copy to be made again that way.
Outcome copyInto(Database& source, const QString& target, Report& report, Way& way,
                 QStringList& readWhole,
                 const std::function<std::optional<bool>()>& wholeFileDamaged = {}) {
    ItemPageRows pages;
    bool scanned = false;
    // The pages are read once, when the file is known to be damaged.
    const auto scanOfPages = [&]() -> const ItemPageRows::Scan* {
        if (!scanned && pages.readError() == 0)
            scanned = pages.open(source.path(), DatabaseSalvage::backupHints());
        return scanned ? &pages.scan() : nullptr;
    };
    if (report.damaged) scanOfPages();
    QStringList inSource;
    // A category list that does not read whole makes the file a damaged one from the start of
    // a copy by statement: its pages are read for the list's entries before anything is copied.
    std::optional<DatabaseSalvage::Plan> plan = DatabaseSalvage::planCopy(
        source,
        [&]() -> const ItemPageRows::Scan* {
            if (way == Way::ByStatement) report.damaged = true;
            return report.damaged ? scanOfPages() : nullptr;
        },
        report, inSource);
    if (pages.readError() != 0) {
        report.readError = DatabaseCopy::systemSaid(pages.readError());
        return Outcome::ReadError;
    }
    if (!plan) return report.readError.isEmpty() ? Outcome::ReadFailed : Outcome::ReadError;

    const auto fill = [&](Database& fresh, DatabaseCopy::Written& written) {
        PageRowPlacement placement(fresh);
        // A damaged schema the source cannot be attached with leaves a copy by runs to read
        // every row one by one.
        const bool attached =
            way != Way::ByRow && DatabaseCopy::attachSource(fresh, source.path());
        if (!attached && (way == Way::ByStatement || fresh.cause() == Database::Cause::IoError))
            return false;
        bool byRun = attached;
        for (const QString& table : plan->tables) {
            if (!inSource.contains(table)) {
                if (!DatabaseCopy::makeTable(fresh, table, written, placement)) return false;
                continue;
            }
            if (way == Way::ByStatement) {
                // What is copied so far lasts before the statement that may meet damage.
                if (!fresh.Commit()) return false;
                if (DatabaseCopy::copyWholeTable(fresh, table, placement)) {
                    readWhole << table;
                    continue;
                }
                if (fresh.cause() != Database::Cause::Damaged) return false;
                fresh.Rollback();
                report.damaged = true;
            }
            if (!DatabaseSalvage::copyTable(source, fresh, table, written, report, placement,
                                            byRun, readWhole.contains(table))) {
                if (attached && !byRun) way = Way::ByRow;
                return false;
            }
        }
        // Without an answer (the check could not read the file), nothing is written.
        if (way == Way::ByStatement && !report.damaged && wholeFileDamaged) {
            const std::optional<bool> damaged = wholeFileDamaged();
            if (!damaged) return false;
            report.damaged = *damaged;
        }
        if (way == Way::ByStatement && report.damaged) {
            scanOfPages();
            if (pages.readError() != 0) return false;
            // The tables copied whole hold rows the pages must not give again.
            for (const QString& table : readWhole)
                if (scanned && !placement.alreadyWritten(table)) return false;
        }
        return (!scanned ||
                (DatabaseSalvage::placePageRows(pages, placement, *plan, written, report) &&
                 pages.readError() == 0)) &&
               DatabaseCopy::copyCategoryList(fresh, plan->entries, written) &&
               DatabaseCopy::copyCommitMark(source, fresh);
    };
    const Outcome written = DatabaseCopy::writeFresh(target, fill, report.readError);
    if (pages.readError() != 0 && report.readError.isEmpty())
        report.readError = DatabaseCopy::systemSaid(pages.readError());
    // A read of the source that the system failed is told by the read, whatever became of the
    // fresh file.
    return report.readError.isEmpty() ? written : Outcome::ReadError;
}

// While the files change names no backup run may start or go on: a copy taken then could be
// of neither the old nor the new file. Held from the stop to the end of the rebuild.
class BackupPause {
public:
    BackupPause() {
        Backupthread::stop();
        Globals::copying = true;
    }
    ~BackupPause() { Globals::copying = false; }
    BackupPause(const BackupPause&) = delete;
    BackupPause& operator=(const BackupPause&) = delete;
};

// Gives `from` the name `to` in one step, replacing what stood there.
bool replaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for a file: a hard link where the file system has them, else a copy.
bool keepAside(const QString& file, const QString& aside) {
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    return QFile::copy(file, aside);
}

// The backup as it was before the rebuild, under a name of its own beside it: the next backup
// takes the rebuilt file, which lost what could not be read. The name it is kept under, empty
// when there is no backup or it could not be kept.
QString keepBackup() {
    const QString backup = ItemSchema::backupPath();
    if (!QFileInfo(backup).isFile() ||
        ItemSchema::fileKey(backup) == ItemSchema::fileKey(ItemSchema::livePath()))
        return {};
    const QFileInfo info(backup);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString kept;
    for (int n = 1; kept.isEmpty() || QFileInfo::exists(kept); ++n)
        kept = info.dir().filePath(info.completeBaseName() +
                                   (n == 1 ? QStringLiteral("(Before Rebuild)")
                                           : QStringLiteral("(Before Rebuild %1)").arg(n)) +
                                   suffix);
    return keepAside(backup, kept) ? kept : QString();
}

// The damaged original, under the name of a file set aside as damaged.
QString keepOriginal(const QString& aside) {
    const QString kept = ItemDatabase::setAside(aside);
    return kept.isEmpty() ? aside : kept;
}

QString quotedNames(const QStringList& tables) {
    QStringList names;
    for (const QString& table : tables)
        names.append(table == ItemSchema::kCategoryList
                         ? QStringLiteral("the category list")
                         : QLatin1Char('"') + table + QLatin1Char('"'));
    return names.join(QStringLiteral(", "));
}

QString fieldWords(const QStringList& columns) {
    static const QHash<QString, QString> words = {
        {QStringLiteral("ID"), QStringLiteral("product ID")},
        {QStringLiteral("Category"), QStringLiteral("category")},
        {QStringLiteral("Price"), QStringLiteral("price")},
        {QStringLiteral("Quantity"), QStringLiteral("stock")},
        {QStringLiteral("Image"), QStringLiteral("picture")},
        {QStringLiteral("Description"), QStringLiteral("details")},
    };
    QStringList out;
    for (const QString& column : columns) out.append(words.value(column, column));
    return out.join(QStringLiteral(", "));
}

// Items named one by one in the closing message; the rest are counted.
constexpr int kItemsNamed = 10;

// `opening`, then the items named one by one, each with its table, its fields and its page told
// by `pageWords`, and the count of the rest.
QString itemLine(const QString& opening, const QList<Report::LostFields>& items,
                 const QString& pageWords) {
    QStringList named;
    for (const Report::LostFields& item : items.mid(0, kItemsNamed))
        named.append(QStringLiteral("\"%1\" in \"%2\" (%3%4)")
                         .arg(item.item, item.table, fieldWords(item.columns),
                              item.page == 0 ? QString() : pageWords.arg(item.page)));
    QString line = opening + named.join(QStringLiteral("; "));
    if (items.size() > kItemsNamed)
        line += QStringLiteral("; and %1 more").arg(items.size() - kItemsNamed);
    return line + QLatin1Char('.');
}

// Page numbers, runs of three or more written as ranges, then the range from `from` to `to`
// (none when `to` is 0), which may be too long to list.
QString pageList(const QList<quint32>& pages, quint32 from, quint32 to) {
    QStringList parts;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
        if (j - i >= 2)
            parts.append(QStringLiteral("%1-%2").arg(pages[i]).arg(pages[j]));
        else
            for (qsizetype k = i; k <= j; ++k) parts.append(QString::number(pages[k]));
        i = j + 1;
    }
    if (to != 0)
        parts.append(to > from ? QStringLiteral("%1-%2").arg(from).arg(to) : QString::number(to));
    return parts.join(QStringLiteral(", "));
}

std::function<void()> swapHook;

// What the whole-file check found: whether the file connected and reads back sound, and what
// the system said where it failed to read it.
struct WholeFile {
    bool connected = false;
    bool sound = false;
    QString readError;

    static WholeFile of(const Database& db, bool sound) {
        return {db.isConnected(), sound,
                db.cause() == Database::Cause::IoError ? DatabaseCopy::systemSaid(db) : QString()};
    }
};

// What tells a file written or cut by another program: its length and the time of its last
// change, of the file under the name.
struct FileState {
    qint64 size = -1;
    qint64 changedNs = -1;
    quint64 node = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino)};
}

// A replaced connection, kept open with its lock until the program ends; nothing was written
// into it, so nothing is kept at the end.
struct RetiredConnection {
    explicit RetiredConnection(std::shared_ptr<Database> connection) : db(std::move(connection)) {}
    RetiredConnection(const RetiredConnection&) = delete;
    RetiredConnection(RetiredConnection&&) = default;
    ~RetiredConnection() {
        if (db) db->Rollback();
    }
    std::shared_ptr<Database> db;
};

std::vector<RetiredConnection>& retiredConnections() {
    static std::vector<RetiredConnection> connections;
    return connections;
}

}  // namespace

QString DatabaseRebuild::flattenPath() {
    return platform::AppFolder::filePath(QStringLiteral("FlattenItemsDatabase.rsd"));
}

bool DatabaseRebuild::canRun() {
    const std::shared_ptr<Database> db = Globals::thedatabase;
    return ItemDatabase::opensTheLiveFile(db) && db->TableExists(ItemSchema::kCategoryList);
}

Outcome DatabaseRebuild::Rebuild(Report* out) {
    const std::shared_ptr<Database> db = Globals::thedatabase;
    const QString live = ItemSchema::livePath();
    // Only the item database file itself is ever replaced, and only from a working connection.
    if (!ItemDatabase::opensTheLiveFile(db)) return Outcome::NotConnected;

    // A file left by an earlier attempt is no part of this copy.
    const QString flatten = flattenPath();
    if (!ItemSchema::removeDatabaseFile(flatten)) return Outcome::WriteFailed;

    // The write lock, held from the first read to the swap: a commit of another running copy
    // lands before the read, or waits and then finds the new file.
    Database::Mark hold(*db, QStringLiteral("rebuild"));
    // A read the system fails is no damage: nothing is copied, set aside or replaced, and the
    // user is told what the system said.
    const auto readFailed = [&](const QString& reason) {
        ItemSchema::removeDatabaseFile(flatten);
        hold.undo();
        if (out) {
            *out = Report{};
            out->readError = reason;
        }
        return Outcome::ReadError;
    };
    if (!hold.taken()) {
        if (db->cause() == Database::Cause::IoError)
            return readFailed(DatabaseCopy::systemSaid(*db));
        return Database::writeLockedByAnotherCopy(live) ? Outcome::HeldByCopy : Outcome::Busy;
    }
    // The whole file is checked on a connection of its own while it is copied as a sound file
    // is, in one statement per table. Damage the copy cannot see (in a page no copied row lies
    // on, say) still keeps the original and the backup made before.
    std::future<WholeFile> check = std::async(std::launch::async, [live] {
        Database checking;
        if (!checking.Connect(live)) return WholeFile::of(checking, false);
        const bool sound = checking.checkWholeFile();
        return WholeFile::of(checking, sound);
    });
    // Nothing of this program writes the file until the swap: a change is another program's.
    const FileState before = stateOf(live);
    const auto changed = [&] { return stateOf(live) != before; };
    Report report;
    std::optional<WholeFile> checked;
    const auto wholeFile = [&]() -> const WholeFile& {
        if (!checked) {
            checked = check.get();
            if (!checked->connected && checked->readError.isEmpty()) {
                const bool sound = db->checkWholeFile();
                checked = WholeFile::of(*db, sound);
            }
        }
        return *checked;
    };
    Way way = Way::ByStatement;
    QStringList readWhole;
    Outcome copied =
        copyInto(*db, flatten, report, way, readWhole, [&]() -> std::optional<bool> {
            if (!wholeFile().readError.isEmpty()) return std::nullopt;
            return !wholeFile().sound;
        });
    const WholeFile& whole = wholeFile();
    if (!whole.readError.isEmpty()) return readFailed(whole.readError);
    if (copied == Outcome::ReadError) return readFailed(report.readError);
    const bool damaged = !whole.sound || report.damaged;
    // A damaged file is copied so that every row that reads is kept, and read from its pages
    // where SQL does not reach; so is a file whose copy by statements failed, to find out why.
    // Runs that read whole are copied by statement; where one meets damage, row by row. The
    // tables the copy by statement read to the end need no reading before their runs' copies.
    // A copy by statement that met the damage itself has done all of that already.
    if (way == Way::ByStatement) way = Way::ByRun;
    while (copied != Outcome::Rebuilt) {
        ItemSchema::removeDatabaseFile(flatten);
        report = Report{};
        report.damaged = damaged;
        const Way tried = way;
        copied = copyInto(*db, flatten, report, way, readWhole);
        if (way == tried) break;
    }
    // In a damaged file, a schema or category list that SQL cannot read leaves the pages to
    // read from; a sound file without them is no item database to rebuild. So does a header
    // whose page size or reserved bytes are not the pages' own: SQL reads under them what no
    // page holds.
    if (report.damaged &&
        (copied == Outcome::ReadFailed || (copied == Outcome::Rebuilt && report.headerDamaged))) {
        ItemSchema::removeDatabaseFile(flatten);
        report = Report{};
        copied = DatabaseSalvage::salvagePages(live, flatten, report);
    }
    if (copied == Outcome::ReadError) return readFailed(report.readError);
    if (copied != Outcome::Rebuilt) {
        ItemSchema::removeDatabaseFile(flatten);
        hold.undo();
        return changed() ? Outcome::FileChanged : copied;
    }

    if (swapHook) swapHook();
    // What was read may be of neither the old file nor the new one.
    if (changed()) {
        ItemSchema::removeDatabaseFile(flatten);
        hold.undo();
        return Outcome::FileChanged;
    }
    const BackupPause pause;
    const QString aside = asidePath();
    const auto giveUp = [&] {
        ItemSchema::removeDatabaseFile(flatten);
        hold.undo();
        return Outcome::SwapFailed;
    };
    // A journal beside the live file is one that a copy which stopped in the middle of a
    // commit left; the file is not as the copy read it until it is played back. A lock lost on
    // the way (a failed read can end the transaction) may have let a commit in after the read.
    if (!db->inTransaction() || db->pendingLost() ||
        QFileInfo::exists(ItemSchema::journalPath(live)) || !ItemSchema::removeDatabaseFile(aside))
        return giveUp();
    // The old file is kept under a second name first and the new one then takes the live name
    // in one step, so the live name never stands empty, even if the machine stops in between.
    if (!keepAside(live, aside)) return giveUp();
    if (!replaceFile(flatten, live)) {
        ItemSchema::removeDatabaseFile(aside);
        return giveUp();
    }
    auto rebuilt = std::make_shared<Database>();
    if (!rebuilt->Connect(live)) {
        // The lock is still held, so the old file goes back before any copy could write.
        replaceFile(aside, live);
        if (rebuilt->cause() == Database::Cause::IoError)
            return readFailed(DatabaseCopy::systemSaid(*rebuilt));
        hold.undo();
        return Outcome::SwapFailed;
    }
    // The old file keeps its write lock for as long as this copy runs. A copy still on it
    // would otherwise take the new file's journal, which lies under the same name, for one
    // that a crash left and play it into the old file, deleting it under the commit it
    // belongs to; held here, the lock makes that journal no leftover to it, and its wait for
    // the lock ends as soon as it sees the file replaced.
    retiredConnections().emplace_back(db);
    Globals::thedatabase = rebuilt;

    if (report.fromDamagedFile()) {
        report.keptOriginal = keepOriginal(aside);
        report.keptBackup = keepBackup();
    } else {
        ItemSchema::removeDatabaseFile(aside);
    }
    // The file under the live name is a new one: the backup must take it, and other running
    // copies read their lists again from it.
    Globals::databasechanged_bak = true;
    ItemStore::stampChange();
    if (out) *out = report;
    return Outcome::Rebuilt;
}

Outcome DatabaseRebuild::salvageFile(const QString& damagedPath, const QString& freshPath,
                                     Report* out) {
    Report report;
    // A read the system fails is no damage here either: the salvage stops with its reason.
    const Outcome outcome = DatabaseSalvage::salvagePages(damagedPath, freshPath, report);
    if ((outcome == Outcome::Rebuilt || outcome == Outcome::ReadError) && out) *out = report;
    return outcome;
}

void DatabaseRebuild::setSwapHookForTesting(std::function<void()> hook) {
    swapHook = std::move(hook);
}

QString DatabaseRebuild::closingMessage(const Report& report) {
    QStringList told;
    if (report.fromDamagedFile()) {
        told.append(QStringLiteral("The database was rebuilt from a damaged file."));
        if (!report.lostAnything()) told.append(QStringLiteral("Every row was kept."));
    }
    if (!report.fromPages.isEmpty()) {
        QStringList counts;
        for (const auto& [table, count] : report.fromPages)
            counts.append(QStringLiteral("%1 in %2").arg(count).arg(quotedNames({table})));
        told.append(QStringLiteral("Rows the tables could not reach were read from the file's "
                                   "pages: %1.")
                        .arg(counts.join(QStringLiteral(", "))));
    }
    if (report.unplacedRows > report.untoldRows)
        told.append(QStringLiteral("Rows whose table could not be told are in the new category "
                                   "%1.")
                        .arg(quotedNames({report.unplacedTable})));
    if (report.untoldRows == 1)
        told.append(QStringLiteral("1 row whose category and product ID could not be told apart, "
                                   "as both name a category, is in the new category %1.")
                        .arg(quotedNames({report.unplacedTable})));
    else if (report.untoldRows > 1)
        told.append(QStringLiteral("%1 rows whose category and product ID could not be told "
                                   "apart, as both name a category, are in the new category %2.")
                        .arg(report.untoldRows)
                        .arg(quotedNames({report.unplacedTable})));
    if (report.apartRows == 1)
        told.append(QStringLiteral("The file's list of free pages could not be read, so 1 row on "
                                   "a page that no table reaches was possibly deleted earlier: "
                                   "it is kept apart in the new category %1.")
                        .arg(quotedNames({report.apartTable})));
    else if (report.apartRows > 1)
        told.append(QStringLiteral("The file's list of free pages could not be read, so %1 rows "
                                   "on pages that no table reaches were possibly deleted "
                                   "earlier: they are kept apart in the new category %2.")
                        .arg(report.apartRows)
                        .arg(quotedNames({report.apartTable})));
    if (report.headerDamaged)
        told.append(QStringLiteral("The file's header was damaged: its pages were read as pages "
                                   "of %1 bytes with %2 reserved bytes, the values under which "
                                   "they read.")
                        .arg(report.pageSizeRead)
                        .arg(report.reservedRead));
    if (report.deletedLeftOut > 0)
        told.append(QStringLiteral("%1 deleted rows that a damaged link led to were left "
                                   "deleted.")
                        .arg(report.deletedLeftOut));
    if (!report.unreadablePages.isEmpty() || report.lostTo != 0)
        told.append(QStringLiteral("These pages of the file could not be read: %1.")
                        .arg(pageList(report.unreadablePages, report.lostFrom, report.lostTo)));
    if (!report.notReadWhole.isEmpty())
        told.append(QStringLiteral("These tables could not be read whole, so rows of them may be "
                                   "lost: %1.")
                        .arg(quotedNames(report.notReadWhole)));
    if (!report.notReached.isEmpty())
        told.append(QStringLiteral("No row of these tables could be read, so their categories "
                                   "are empty: %1.")
                        .arg(quotedNames(report.notReached)));
    if (!report.notCarried.isEmpty()) {
        QStringList counts;
        for (const auto& [table, count] : report.notCarried)
            counts.append(QStringLiteral("%1 (%2 %3)")
                              .arg(quotedNames({table}))
                              .arg(count)
                              .arg(count == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
        told.append(QStringLiteral("These tables hold no items that could be read and were not "
                                   "carried over: %1.")
                        .arg(counts.join(QStringLiteral(", "))));
    }
    if (!report.lostFields.isEmpty())
        told.append(itemLine(QStringLiteral("These items were kept without what could not be "
                                            "read: "),
                             report.lostFields, QStringLiteral(": page %1 did not read")));
    if (!report.doubtedFields.isEmpty())
        told.append(itemLine(QStringLiteral("These items were kept as read, but a page that holds "
                                            "these fields of theirs is reached by another item's "
                                            "fields or by the file's list of free pages, so "
                                            "what it holds may not be theirs: "),
                             report.doubtedFields, QStringLiteral(": page %1")));
    if (!report.notItemRows.isEmpty()) {
        QStringList counts;
        for (const auto& [table, count] : report.notItemRows)
            counts.append(QStringLiteral("%1 under %2").arg(count).arg(quotedNames({table})));
        told.append(QStringLiteral("Records that are no items (rows of the file's own tables, "
                                   "such as its list of tables) were read under a table through "
                                   "a damaged link and left out: %1.")
                        .arg(counts.join(QStringLiteral(", "))));
    }
    if (report.garbageRows > 0)
        told.append(QStringLiteral("Rows of pages that could not be read, whose fields did not "
                                   "read, are in the new category %1: %2.")
                        .arg(quotedNames({report.unplacedTable}))
                        .arg(report.garbageRows));
    if (!report.foreignRows.isEmpty()) {
        QStringList counts;
        for (const auto& [table, count] : report.foreignRows)
            counts.append(QStringLiteral("%1 from %2").arg(count).arg(quotedNames({table})));
        told.append(
            QStringLiteral("Rows found under a table they say they do not belong to are "
                           "in the new category %1: %2.")
                .arg(quotedNames({report.unplacedTable}), counts.join(QStringLiteral(", "))));
    }
    if (!report.fromBackup.isEmpty())
        told.append(QStringLiteral("The category list could not be read whole; these categories "
                                   "were taken from the backup's list: %1.")
                        .arg(quotedNames(report.fromBackup)));
    if (!report.madeAnew.isEmpty())
        told.append(QStringLiteral("These categories could not be read from any category list "
                                   "and were made anew, without fee or tax rate: %1.")
                        .arg(quotedNames(report.madeAnew)));
    if (!report.addedToList.isEmpty())
        told.append(QStringLiteral("These tables were not in the category list and are now "
                                   "categories of their own: %1.")
                        .arg(quotedNames(report.addedToList)));
    if (!report.keptOriginal.isEmpty())
        told.append(QStringLiteral("The damaged file is kept as \"%1\".")
                        .arg(QDir::toNativeSeparators(report.keptOriginal)));
    if (!report.keptBackup.isEmpty())
        told.append(QStringLiteral("The backup made before the rebuild is kept as \"%1\".")
                        .arg(QDir::toNativeSeparators(report.keptBackup)));
    return told.join(QLatin1Char(' '));
}

QString DatabaseRebuild::failureMessage(Outcome outcome) { return failureMessage(outcome, {}); }

QString DatabaseRebuild::failureMessage(Outcome outcome, const Report& report) {
    switch (outcome) {
        case Outcome::ReadError:
            return QStringLiteral(
                       "The database could not be rebuilt, because the system failed to read or "
                       "write its file. The database was left as it is. The system said: %1. "
                       "Please try again.")
                .arg(report.readError.isEmpty() ? QStringLiteral("disk I/O error")
                                                : report.readError);
        case Outcome::NotConnected:
            return QStringLiteral("The database is not open, so it cannot be rebuilt.");
        case Outcome::HeldByCopy:
            return QStringLiteral(
                "Another running copy of the program is saving to the database. Please try "
                "again.");
        case Outcome::Busy:
            return QStringLiteral(
                "Another program is holding the database file, so it could not be rebuilt. "
                "Please close that program and try again.");
        case Outcome::ReadFailed:
            return QStringLiteral("The database could not be read, so it was not rebuilt.");
        case Outcome::DiskFull:
            // The fresh copy is about as large as the file it is made from.
            return QStringLiteral(
                       "There is not enough room on the disk to rebuild the database. The rebuild "
                       "writes a fresh copy beside it and needs about %1 free there. Please make "
                       "room on the disk and try again.")
                .arg(QLocale::c().formattedDataSize(
                    std::max<qint64>(QFileInfo(ItemSchema::livePath()).size(), 1), 1,
                    QLocale::DataSizeTraditionalFormat));
        case Outcome::FileChanged:
            return QStringLiteral(
                "The database file was changed by another program while it was being rebuilt, "
                "so it was left as it is. Please try again.");
        case Outcome::WriteFailed:
        case Outcome::SwapFailed:
        case Outcome::Rebuilt:
            break;
    }
    return QStringLiteral("The database failed compact. Please try again.");
}
