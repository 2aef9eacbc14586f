#include "store/ItemDatabase.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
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

// Another program holds the file locked beyond the busy timeout: the file may be perfectly
// sound, so it stays where it is, and nothing takes its place.
void tellBusy() {
    Alerts::beep();
    Alerts::message(QStringLiteral(
        "The database file is in use by another program and could not be opened. It was left as "
        "it is: quit, and start again once the other program has let go of it."));
}

// Copies the backup to the live name, when `mayCopy`, and opens it there; says whether it
// loaded. A copy that does not open as a store is left closed.
bool loadBackup(Database& db, const QString& backup, const QString& live, bool mayCopy) {
    if (mayCopy && QFile::copy(backup, live) && db.Connect(live) && holdsStore(db)) {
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
        if (db->Busy()) {
            db->Close();
            tellBusy();
            return;
        }
        noStore = true;
        db->Close();
    } else if (db->Busy()) {
        tellBusy();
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
    Alerts::message(QStringLiteral("The database file could not be opened."));
    const bool setAsideDone = !setAside(live).isEmpty();
    if (!QFileInfo::exists(backup)) {
        // Without a backup the store starts afresh at once; the file set aside kept whatever
        // was in it.
        if (noStore && setAsideDone) makeNewStore(live);
        return;
    }

    // Only a live name that is free again may receive the copy: the damaged file is never lost.
    loadBackup(*db, backup, live, setAsideDone);
}
