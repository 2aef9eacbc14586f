#include "store/ItemDatabase.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/OldItemDatabase.h"

using platform::Alerts;
using platform::Database;

namespace {

// A journal whose database file is gone belongs to no file any more; left there, it would be
// played into the next file that takes the name.
bool clearOrphanJournal(const QString& path) {
    const QString journal = ItemSchema::journalPath(path);
    if (QFileInfo::exists(path) || !QFileInfo::exists(journal)) return true;
    return QFile::remove(journal);
}

// The list is what makes a file a store: start-up reads it, and nothing in the program can
// make it again.
bool holdsStore(Database& db) { return db.TableExists(ItemSchema::kCategoryList); }

// Whether a live file that would not open is to be set aside: only for what it holds (or for
// a reason not known, as before). A file refused for any other reason may be perfectly sound.
bool failedForItsContent(const Database& db) {
    return db.cause() == Database::Cause::Damaged || db.cause() == Database::Cause::Other;
}

// The live file could not be opened for a reason that is no damage: it stays where it is, and
// nothing takes its place, so the next start finds it again once the cause is gone.
void tellLeftInPlace(const Database& db, const QString& live) {
    const QString path = QDir::toNativeSeparators(live);
    QString told;
    switch (db.cause()) {
        case Database::Cause::NoPermission:
            told = QStringLiteral(
                       "The database file could not be opened because the system refused this "
                       "user access to it. It was left as it is: quit, allow this user to read "
                       "and write \"%1\", and start again.")
                       .arg(path);
            break;
        case Database::Cause::PathTooLong:
            told = QStringLiteral(
                       "The database file could not be opened because the path of its folder is "
                       "too long: the database opens paths of at most %1 bytes, and \"%2\" has "
                       "%3. It was left as it is: quit, move the program's folder to a shorter "
                       "path, and start again.")
                       .arg(Database::maxPathBytes())
                       .arg(path)
                       .arg(QFileInfo(live).absoluteFilePath().toUtf8().size());
            break;
        case Database::Cause::NotAFile:
            told = QStringLiteral(
                       "The database file could not be opened because \"%1\" is not a regular "
                       "file. It was left as it is: quit, move it elsewhere, and start again.")
                       .arg(path);
            break;
        case Database::Cause::DiskFull:
            told = QStringLiteral(
                "The database file could not be opened because the disk is full. It was left as "
                "it is: quit, make room on the disk, and start again.");
            break;
        default:
            // Another program holds the file locked beyond the busy timeout.
            told = QStringLiteral(
                "The database file is in use by another program and could not be opened. It was "
                "left as it is: quit, and start again once the other program has let go of it.");
            break;
    }
    Alerts::beep();
    Alerts::message(told);
}

// Copies the backup to the free live name. Only a regular file is opened: a named pipe would
// hold the start-up until something writes into it, and a device never ends.
bool copyBackup(const QString& backup, const QString& live) {
    const int fd = platform::SafeFile::openRegular(backup);
    if (fd < 0) return false;
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QFile target(live);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    constexpr qint64 kChunk = 1 << 20;
    bool copied = true;
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        copied = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    copied = target.flush() && copied;
    target.close();
    if (!copied) target.remove();
    return copied;
}

// Copies the backup to the live name, when `mayCopy`, and opens it there; says whether it
// loaded. A copy that does not open as a store is left closed.
bool loadBackup(Database& db, const QString& backup, const QString& live, bool mayCopy) {
    if (mayCopy && copyBackup(backup, live) && db.Connect(live) && holdsStore(db)) {
        Alerts::message(QStringLiteral("The backup database file loaded successfully."));
        return true;
    }
    db.Close();
    Alerts::beep();
    Alerts::message(QStringLiteral("The backup database file could not be loaded."));
    return false;
}

void makeNewStore(const QString& live) {
    Globals::thedatabase = ItemDatabase::createNew(live);
    if (!Globals::thedatabase)
        Alerts::message(QStringLiteral("Error creating the item database file."));
}

}  // namespace

std::shared_ptr<Database> ItemDatabase::createNew(const QString& path) {
    // Built whole under a hidden name and then given the real one, so a run that ends in the
    // middle leaves either no database or a complete one, never a file without its list. A
    // leftover from such a run is replaced.
    const QFileInfo target(path);
    const QString building = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".creating");
    if (!ItemSchema::removeDatabaseFile(building)) return nullptr;
    bool complete = false;
    {
        Database fresh;
        complete = fresh.CreateDatabaseFile(building) && ItemStore::createCategoryList(fresh) &&
                   ItemStore::addCategoryEntry(fresh, ItemSchema::kFirstCategory) &&
                   ItemStore::createCategoryTable(fresh, ItemSchema::kFirstCategory,
                                                  ItemStore::ColumnOrder::A) &&
                   fresh.Close();
    }
    // QFile::rename refuses a name that is taken: a file another running copy put there
    // meanwhile stays.
    complete = complete && clearOrphanJournal(path) && QFile::rename(building, path);
    if (!complete) {
        ItemSchema::removeDatabaseFile(building);
        return nullptr;
    }
    auto db = std::make_shared<Database>();
    return db->Connect(path) ? db : nullptr;
}

bool ItemDatabase::opensTheLiveFile(const std::shared_ptr<platform::Database>& db) {
    return db && db->isConnected() &&
           ItemSchema::fileKey(db->path()) == ItemSchema::fileKey(ItemSchema::livePath());
}

QString ItemDatabase::setAside(const QString& path) {
    const QString target = ItemSchema::nextDamagedPath();
    if (!QFile::rename(path, target)) return QString();
    // The journal or log goes with its file: beside the live name it would be played into the
    // next one.
    for (const QString& suffix : kCompanionSuffixes)
        if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, target + suffix);
    return target;
}

void ItemDatabase::open() {
    const QString backup = ItemSchema::backupPath();

    if (!QFileInfo::exists(ItemSchema::livePath()) &&
        QFileInfo::exists(ItemSchema::oldFormatPath()))
        OldItemDatabase::ConvertOldDatabase();

    const QString live = ItemSchema::livePath();
    // A live file that is gone while its backup is there (moved away, or lost in a failed
    // restore) comes back from the backup: a new empty database would be backed up over it.
    if (!QFileInfo::exists(live) && QFileInfo::exists(backup)) {
        auto restored = std::make_shared<Database>();
        if (loadBackup(*restored, backup, live, clearOrphanJournal(live))) {
            Globals::thedatabase = restored;
            return;
        }
        QFile::remove(live);
    }
    if (!QFileInfo::exists(live)) {
        makeNewStore(live);
        return;
    }

    auto db = std::make_shared<Database>();
    Globals::thedatabase = db;
    // An empty file, or a database without its category list, is what a creation cut short by
    // an older version leaves: it holds no store, and using it would leave the program without
    // categories at every start.
    const bool emptyFile = QFileInfo(live).size() == 0;
    bool noStore = emptyFile;
    if (db->Connect(live)) {
        if (holdsStore(*db)) return;
        if (db->Error() && !failedForItsContent(*db)) {
            tellLeftInPlace(*db, live);
            db->Close();
            return;
        }
        noStore = true;
        db->Close();
    } else if (!failedForItsContent(*db)) {
        tellLeftInPlace(*db, live);
        return;
    }

    restoreBackup(db, noStore);
}

void ItemDatabase::tellDamagedInside() {
    QString message = QStringLiteral("The item database is damaged inside.");
    // Only a backup that opens as a store is one to rely on; a truncated one is not.
    Database backup;
    if (backup.Connect(ItemSchema::backupPath()) && holdsStore(backup))
        message += QStringLiteral(" The last good backup is kept as it is.");
    backup.Close();
    if (DatabaseRebuild::canRun())
        message += QStringLiteral(
            " Choose File > Rebuild Database to write every row that can still be read into a "
            "fresh file.");
    Alerts::beep();
    Alerts::message(message);
}

void ItemDatabase::restoreBackup(const std::shared_ptr<platform::Database>& db, bool noStore) {
    const QString live = ItemSchema::livePath();
    const QString backup = ItemSchema::backupPath();
    Alerts::beep();
    const QString kept = setAside(live);
    QString told = QStringLiteral("The database file could not be opened.");
    if (!kept.isEmpty())
        told += QStringLiteral(" The damaged file is kept as \"%1\".")
                    .arg(QDir::toNativeSeparators(kept));
    Alerts::message(told);
    // Only a live name that is free again may receive the copy: the damaged file is never lost.
    if (QFileInfo::exists(backup) && loadBackup(*db, backup, live, !kept.isEmpty())) return;
    if (kept.isEmpty()) return;
    // A copy of the backup that did not open as a store is no one's data: the backup is still
    // there, and the name is needed for the salvage.
    if (QFileInfo::exists(live) && !ItemSchema::removeDatabaseFile(live)) return;
    salvageAtOpening(kept, noStore);
}

void ItemDatabase::salvageAtOpening(const QString& kept, bool noStore) {
    const QString live = ItemSchema::livePath();
    DatabaseRebuild::Report report;
    qint64 items = 0;
    int categories = 0;
    bool salvaged = false;
    if (DatabaseRebuild::salvageFile(kept, live, &report) == DatabaseRebuild::Outcome::Rebuilt) {
        for (const auto& [table, count] : report.fromPages) {
            items += count;
            if (count > 0) ++categories;
        }
        // A store of no item and no category list that read (a file cut off while it was being
        // made, say) is no salvage: the shop starts afresh with its first category, as a new
        // store does. A list that read keeps the categories' fees and tax rates.
        salvaged = items > 0 || report.apartRows > 0 || report.listEntriesFromFile > 0;
        if (!salvaged && !ItemSchema::removeDatabaseFile(live)) return;
    }
    if (!salvaged) {
        // The file set aside keeps whatever was in it.
        makeNewStore(live);
        if (!noStore && Globals::thedatabase)
            Alerts::message(QStringLiteral(
                "No item could be read from the damaged file, so an empty database was made."));
        return;
    }
    auto db = std::make_shared<Database>();
    if (!db->Connect(live)) {
        Alerts::message(QStringLiteral("The database file could not be opened."));
        return;
    }
    Globals::thedatabase = db;
    const auto counted = [](qint64 count, const QString& one, const QString& many) {
        return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
    };
    QString told = QStringLiteral(
        "No backup could be loaded, so the items were read from the damaged file itself: ");
    if (items > 0)
        told +=
            QStringLiteral("%1 in %2 came back.")
                .arg(counted(items, QStringLiteral("item"), QStringLiteral("items")),
                     counted(categories, QStringLiteral("category"), QStringLiteral("categories")));
    else if (report.listEntriesFromFile > 0)
        told += QStringLiteral(
                    "no item could be read, but its category list could, so its %1 "
                    "were kept.")
                    .arg(counted(report.listEntriesFromFile, QStringLiteral("category"),
                                 QStringLiteral("categories")));
    else
        told += QStringLiteral("no item of a category could be read for certain.");
    const QString closing = DatabaseRebuild::closingMessage(report);
    if (!closing.isEmpty()) told += QLatin1Char(' ') + closing;
    Alerts::message(told);
}
