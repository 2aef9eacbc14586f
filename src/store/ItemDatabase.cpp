#include "store/ItemDatabase.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstring>

#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/FolderLock.h"
#include "platform/SafeFile.h"
#include "store/Backupthread.h"
#include "store/DatabaseCopy.h"
#include "store/DatabaseRebuild.h"
#include "store/FileKindText.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/OldItemDatabase.h"
#include "store/PendingSalvage.h"
#include "store/StartSalvage.h"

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

// Why the live file could not be opened, for a reason that is no damage, told with what to do.
QString leftInPlaceText(Database::Cause cause, const QString& live) {
    const QString path = QDir::toNativeSeparators(live);
    switch (cause) {
        case Database::Cause::NoPermission:
            return QStringLiteral(
                       "The database file could not be opened because the system refused this "
                       "user access to it. It was left as it is: quit, allow this user to read "
                       "and write \"%1\", and start again.")
                .arg(path);
        case Database::Cause::PathTooLong:
            return QStringLiteral(
                       "The database file could not be opened because the path of its folder is "
                       "too long: the database opens paths of at most %1 bytes, and \"%2\" has "
                       "%3. It was left as it is: quit, move the program's folder to a shorter "
                       "path, and start again.")
                .arg(Database::maxPathBytes())
                .arg(path)
                .arg(QFileInfo(live).absoluteFilePath().toUtf8().size());
        case Database::Cause::NotAFile:
            return QStringLiteral(
                       "The database file could not be opened because \"%1\" is not a regular "
                       "file. It was left as it is: quit, move it elsewhere, and start again.")
                .arg(path);
        case Database::Cause::DiskFull:
            return QStringLiteral(
                "The database file could not be opened because the disk is full. It was left as "
                "it is: quit, make room on the disk, and start again.");
        default:
            // Another program holds the file locked beyond the busy timeout.
            return QStringLiteral(
                "The database file is in use by another program and could not be opened. It was "
                "left as it is: quit, and start again once the other program has let go of it.");
    }
}

// The live file could not be opened for a reason that is no damage: it stays where it is, and
// nothing takes its place, so the next start finds it again once the cause is gone.
void tellLeftInPlace(const Database& db, const QString& live) {
    Alerts::beep();
    // A read the system failed says nothing of what the file holds: the next start reads it
    // again.
    if (db.cause() == Database::Cause::IoError)
        Alerts::message(ItemDatabase::readErrorText(db) +
                        QStringLiteral(" It was left as it is, and nothing was put in its place: "
                                       "quit, and start again."));
    else
        Alerts::message(leftInPlaceText(db.cause(), live));
}

// The live name leads to no file the opening may use or replace: a link whose target is gone
// (a drive not connected, say) or whose links loop, or a name the system cannot look up. Such a
// name is no missing file: nothing is restored over it and no store is made beside it, so the
// next start finds the shop again once the cause is gone. Empty when the name may be used.
QString unreachableText(const QString& live) {
    const QString path = QDir::toNativeSeparators(live);
    int error = 0;
    switch (platform::SafeFile::kindOf(live, &error)) {
        case platform::SafeFile::Kind::LinkToNothing:
            return QStringLiteral(
                       "The database file could not be opened because \"%1\" is %2. It was left "
                       "as it is: quit, connect the drive it leads to or mend the link, and start "
                       "again.")
                .arg(path, FileKindText::of(live));
        case platform::SafeFile::Kind::LinkLoop:
            return QStringLiteral(
                       "The database file could not be opened because \"%1\" is a link that "
                       "loops: its links lead back to one another, never to a file. It was left "
                       "as it is: quit, mend the link, and start again.")
                .arg(path);
        case platform::SafeFile::Kind::Unreachable: {
            const Database::Cause cause = Database::causeOf(SQLITE_CANTOPEN, error);
            if (cause == Database::Cause::PathTooLong || cause == Database::Cause::NoPermission)
                return leftInPlaceText(cause, live);
            return QStringLiteral(
                       "The database file \"%1\" could not be looked up: the system said \"%2\". "
                       "It was left as it is: quit, mend the cause, and start again.")
                .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        }
        default:
            return QString();
    }
}

// No file bears the live name, and none could be made there: the database opens no path that
// long. Told in place of the creation's plain failure, since nothing else would say why.
QString tooLongToMakeText(const QString& live) {
    const int length = QFileInfo(live).absoluteFilePath().toUtf8().size();
    if (length <= Database::maxPathBytes()) return QString();
    return QStringLiteral(
               "Error creating the item database file. The path of its folder is too long: the "
               "database opens paths of at most %1 bytes, and \"%2\" has %3. Quit, move the "
               "program's folder to a shorter path, and start again.")
        .arg(Database::maxPathBytes())
        .arg(QDir::toNativeSeparators(live))
        .arg(length);
}

enum class Copy { Made, NotRead, ReadFailed, NotWritten };

// The backup could not be opened or read. A regular file (or a name that cannot be looked up)
// is one the system failed to read: ReadFailed, with the system's reason in `why`; that says
// nothing of what it holds. Anything else is no backup to load (NotRead).
Copy unread(const QString& backup, QString& why) {
    const QString reason = platform::SafeFile::lastError();
    const platform::SafeFile::Kind kind = platform::SafeFile::kindOf(backup);
    if (kind != platform::SafeFile::Kind::File && kind != platform::SafeFile::Kind::Unreachable)
        return Copy::NotRead;
    why = reason;
    return Copy::ReadFailed;
}

// Copies the backup to the free live name. Only a regular file is opened: a named pipe would
// hold the start-up until something writes into it, and a device never ends. A backup that
// reads but cannot be written to the live name (a folder that cannot be written, a full disk,
// a name taken meanwhile) is NotWritten, with the system's reason in `why`; nothing is left
// at the live name but what was there.
Copy copyBackup(const QString& backup, const QString& live, QString& why) {
    const int fd = platform::SafeFile::openRegular(backup);
    if (fd < 0) return unread(backup, why);
    const auto closeBackup = qScopeGuard([fd] { ::close(fd); });
    QFile target(live);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = target.errorString();
        return Copy::NotWritten;
    }
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    Copy copied = Copy::Made;
    while (copied == Copy::Made) {
        const qint64 got = platform::SafeFile::readSome(fd, backup, chunk.data(), kChunk);
        if (got == 0) break;
        if (got < 0) {
            why = platform::SafeFile::lastError();
            copied = Copy::ReadFailed;
        } else if (target.write(chunk.constData(), got) != got) {
            copied = Copy::NotWritten;
        }
    }
    if (copied == Copy::Made && !target.flush()) copied = Copy::NotWritten;
    if (copied == Copy::NotWritten) why = target.errorString();
    target.close();
    if (copied != Copy::Made) target.remove();
    return copied;
}

// NotPutInPlace: the backup reads but could not be put in place. ReadFailed: the system failed
// to read it, or its copy. After either, nothing is to be made in its place, or the next backup
// would replace it.
enum class Load { Loaded, NotLoaded, NotPutInPlace, ReadFailed };

// Copies the backup to the live name, when `mayCopy`, and opens it there; says whether it
// loaded. A copy that does not open as a store is removed again (the backup is still there,
// and the live name is needed).
Load loadBackup(Database& db, const QString& backup, const QString& live, bool mayCopy) {
    QString why;
    Copy copied = mayCopy ? copyBackup(backup, live, why) : Copy::NotRead;
    QString unreadFile = backup;
    if (copied == Copy::Made) {
        if (db.Connect(live) && holdsStore(db)) {
            Alerts::message(QStringLiteral("The backup database file loaded successfully."));
            return Load::Loaded;
        }
        // A read of the copy that the system failed is no verdict on the backup either.
        if (db.cause() == Database::Cause::IoError) {
            copied = Copy::ReadFailed;
            why = DatabaseCopy::systemSaid(db);
            unreadFile = live;
        }
        db.Close();
        ItemSchema::removeDatabaseFile(live);
    }
    db.Close();
    Alerts::beep();
    QString told = QStringLiteral("The backup database file could not be loaded.");
    if (copied == Copy::NotWritten) {
        told += QStringLiteral(
                    " It could not be copied to \"%1\" (%2), so nothing was made in its place: "
                    "quit, make room on the disk or allow this user to write the folder, and "
                    "start again.")
                    .arg(QDir::toNativeSeparators(live), why);
    } else if (copied == Copy::ReadFailed) {
        told += QStringLiteral(
                    " \"%1\" could not be read: the system said \"%2\". The backup was left as "
                    "it is, and nothing was made in its place: quit, and start again.")
                    .arg(QDir::toNativeSeparators(unreadFile), why);
    } else if (const platform::SafeFile::Kind kind = platform::SafeFile::kindOf(backup);
               kind == platform::SafeFile::Kind::LinkToNothing ||
               kind == platform::SafeFile::Kind::LinkLoop) {
        told += QStringLiteral(" \"%1\" is %2.")
                    .arg(QDir::toNativeSeparators(backup), FileKindText::of(backup));
    }
    Alerts::message(told);
    switch (copied) {
        case Copy::NotWritten:
            return Load::NotPutInPlace;
        case Copy::ReadFailed:
            return Load::ReadFailed;
        default:
            return Load::NotLoaded;
    }
}

// Whether anything bears the backup's name, a link that leads nowhere included.
bool backupThere(const QString& backup) {
    return platform::SafeFile::kindOf(backup) != platform::SafeFile::Kind::Nothing;
}

void makeNewStore(const QString& live) {
    bool diskFull = false;
    Globals::thedatabase = ItemDatabase::createNew(live, &diskFull);
    if (!Globals::thedatabase) {
        Alerts::message(
            diskFull ? QStringLiteral("Error creating the item database file, because the disk "
                                      "is full: quit, make room on the disk, and start again.")
                     : QStringLiteral("Error creating the item database file."));
        return;
    }
    // A backup is there only when it could not be loaded. It may be the shop's only copy of its
    // items, so no backup of this empty store replaces it.
    Backupthread::keepBackup(ItemSchema::backupPath());
}

}  // namespace

std::shared_ptr<Database> ItemDatabase::createNew(const QString& path, bool* diskFull) {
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
        if (diskFull) *diskFull = fresh.cause() == Database::Cause::DiskFull;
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

QString ItemDatabase::setAside(const QString& path, const QString& aside) {
    const QString target = aside.isEmpty() ? ItemSchema::nextDamagedPath() : aside;
    if (!QFile::rename(path, target)) return QString();
    // The journal or log goes with its file: beside the live name it would be played into the
    // next one.
    for (const QString& suffix : kCompanionSuffixes)
        if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, target + suffix);
    return target;
}

void ItemDatabase::open() {
    // Each opening decides afresh which backup is to be kept as it is.
    Backupthread::keepBackup(QString());
    if (openFile(false)) return;
    // A restore, a salvage, a conversion or a new store is to be made, or a salvage's note
    // cleared: one running copy at a time does so, and another started meanwhile touches
    // nothing.
    platform::FolderLock lock;
    if (lock.take(platform::AppFolder::path()) == platform::FolderLock::State::Taken) {
        Globals::thedatabase = std::make_shared<Database>();
        Alerts::beep();
        Alerts::message(QStringLiteral(
            "Another running copy of the program is making or restoring the item database, so "
            "this one left it as it is: quit, and start again once the other copy has opened "
            "it."));
        return;
    }
    // Looked at afresh: the copy that held the lock may have put a store in place meanwhile.
    openFile(true);
}

bool ItemDatabase::openFile(bool locked) {
    const QString backup = ItemSchema::backupPath();
    const QString live = ItemSchema::livePath();

    if (const QString told = unreachableText(live); !told.isEmpty()) {
        Globals::thedatabase = std::make_shared<Database>();
        Alerts::beep();
        Alerts::message(told);
        return true;
    }
    if (!QFileInfo::exists(live)) {
        if (const QString told = tooLongToMakeText(live); !told.isEmpty()) {
            Alerts::message(told);
            return true;
        }
    }

    if (PendingSalvage::mayBeThere()) {
        if (!locked) return false;
        if (QFileInfo::exists(live)) {
            // Something bears the live name again: a salvage noted by an earlier start is not
            // the shop's store any more.
            PendingSalvage::clear();
        } else if (resumeSalvage()) {
            return true;
        }
    }

    // What makes a file under the live name (the conversion, the restore, a new store) is done
    // by one running copy at a time: two at once would build in the same hidden file.
    if (!QFileInfo::exists(live) && QFileInfo::exists(ItemSchema::oldFormatPath())) {
        if (!locked) return false;
        OldItemDatabase::ConvertOldDatabase();
    }

    // A live file that is gone while its backup is there (moved away, or lost in a failed
    // restore) comes back from the backup: a new empty database would be backed up over it.
    if (!QFileInfo::exists(live) && backupThere(backup)) {
        if (!locked) return false;
        auto restored = std::make_shared<Database>();
        const Load loaded = loadBackup(*restored, backup, live, clearOrphanJournal(live));
        if (loaded != Load::NotLoaded) {
            Globals::thedatabase = restored;
            return true;
        }
    }
    if (!QFileInfo::exists(live)) {
        if (!locked) return false;
        makeNewStore(live);
        return true;
    }

    auto db = std::make_shared<Database>();
    Globals::thedatabase = db;
    // An empty file, or a database without its category list, is what a creation cut short by
    // an older version leaves: it holds no store, and using it would leave the program without
    // categories at every start.
    const bool emptyFile = QFileInfo(live).size() == 0;
    bool noStore = emptyFile;
    if (db->Connect(live)) {
        if (holdsStore(*db)) return true;
        if (db->Error() && !failedForItsContent(*db)) {
            tellLeftInPlace(*db, live);
            db->Close();
            return true;
        }
        noStore = true;
        db->Close();
    } else if (!failedForItsContent(*db)) {
        tellLeftInPlace(*db, live);
        return true;
    }
    if (!locked) return false;

    restoreBackup(db, noStore);
    return true;
}

QString ItemDatabase::readErrorText(const Database& db) {
    return QStringLiteral("The database file \"%1\" could not be read: the system said \"%2\".")
        .arg(QDir::toNativeSeparators(ItemSchema::livePath()), DatabaseCopy::systemSaid(db));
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

bool ItemDatabase::resumeSalvage() {
    const PendingSalvage::Noted noted = PendingSalvage::noted();
    QString kept = noted.file;
    if (noted.state == PendingSalvage::Noted::State::None) return false;
    if (noted.state == PendingSalvage::Noted::State::Unreadable) {
        // A note the system failed to read says nothing of the salvage it holds: the note and
        // the file set aside stay for a start that reads them.
        Alerts::beep();
        Alerts::message(QStringLiteral("The note \"%1\" of a salvage to try again %2. The note "
                                       "and the damaged file set aside were left as they are, "
                                       "and nothing was made in their place: quit, and start "
                                       "again.")
                            .arg(QDir::toNativeSeparators(PendingSalvage::path()), noted.why));
        Globals::thedatabase = std::make_shared<Database>();
        return true;
    }
    if (noted.state == PendingSalvage::Noted::State::Refused) {
        // The note says nothing to trust, but the file it was to name, set aside by the start
        // that wrote it, is still found by its own name.
        const QString named = ItemSchema::lastDamagedPath();
        const QFileInfo info(named);
        QString told = QStringLiteral("The note \"%1\" of a salvage to try again %2.")
                           .arg(QDir::toNativeSeparators(PendingSalvage::path()), noted.why);
        Alerts::beep();
        if (named.isEmpty()) {
            Alerts::message(told + QStringLiteral(" No damaged file set aside was found, so "
                                                  "there is nothing to read the items from."));
            return false;
        }
        if (info.isSymLink() || !info.isFile()) {
            QString kind = info.isSymLink() ? QStringLiteral("a link, which is never followed")
                                            : FileKindText::of(named);
            if (kind.isEmpty()) kind = QStringLiteral("no regular file");
            Alerts::message(
                told + QStringLiteral(" The damaged file set aside last, \"%1\", is %2, so the "
                                      "items were not read from it, and nothing was made in "
                                      "its place: quit, put the damaged file there, and start "
                                      "again.")
                           .arg(QDir::toNativeSeparators(named), kind));
            Globals::thedatabase = std::make_shared<Database>();
            return true;
        }
        Alerts::message(told + QStringLiteral(" The items are read from the damaged file set "
                                              "aside last, \"%1\".")
                                   .arg(QDir::toNativeSeparators(named)));
        // Noted afresh in place of what was there (a link itself, never what it leads to), for
        // a salvage cut short again; where that fails, the file is found by its name again.
        PendingSalvage::note(named);
        kept = named;
    }
    // The salvage an earlier start did not end, tried again as that start tried it: the backup
    // first.
    auto db = std::make_shared<Database>();
    Globals::thedatabase = db;
    loadBackupOrSalvage(db, kept, false);
    return true;
}

void ItemDatabase::restoreBackup(const std::shared_ptr<platform::Database>& db, bool noStore) {
    const QString live = ItemSchema::livePath();
    Alerts::beep();
    // Noted before the file is set aside: a start cut short after the set-aside finds the note
    // and salvages the file again, one cut short before it finds the live file as it was.
    const QString aside = ItemSchema::nextDamagedPath();
    if (!PendingSalvage::note(aside)) {
        const bool full = platform::SafeFile::lastErrorWasDiskFull();
        const QString why =
            full ? QStringLiteral("the disk is full")
                 : QStringLiteral("the system said \"%1\"").arg(platform::SafeFile::lastError());
        Alerts::message(
            QStringLiteral("The database file could not be opened. It was left as it is, and "
                           "nothing was restored or made in its place, because the note \"%1\" "
                           "that has the next start read its items again could not be written: "
                           "%2. Quit, %3and start again.")
                .arg(QDir::toNativeSeparators(PendingSalvage::path()), why,
                     full ? QStringLiteral("make room on the disk, ") : QString()));
        return;
    }
    const QString kept = setAside(live, aside);
    // Not set aside, the file still bears the live name, and the next start opens it afresh.
    if (kept.isEmpty()) PendingSalvage::clear();
    QString told = QStringLiteral("The database file could not be opened.");
    if (!kept.isEmpty())
        told += QStringLiteral(" The damaged file is kept as \"%1\".")
                    .arg(QDir::toNativeSeparators(kept));
    Alerts::message(told);
    loadBackupOrSalvage(db, kept, noStore);
}

void ItemDatabase::loadBackupOrSalvage(const std::shared_ptr<platform::Database>& db,
                                       const QString& kept, bool noStore) {
    const QString live = ItemSchema::livePath();
    const QString backup = ItemSchema::backupPath();
    // Only a live name that is free again may receive the copy: the damaged file is never lost.
    // A backup that reads but could not be put in place, or that the system failed to read, is
    // no reason to salvage into that name: the next start tries it again.
    if (backupThere(backup)) {
        const Load loaded = loadBackup(*db, backup, live, !kept.isEmpty());
        if (loaded == Load::Loaded) PendingSalvage::clear();
        if (loaded != Load::NotLoaded) return;
    }
    if (kept.isEmpty()) return;
    // A copy of the backup that did not open as a store is no one's data: the backup is still
    // there, and the name is needed for the salvage.
    if (QFileInfo::exists(live) && !ItemSchema::removeDatabaseFile(live)) return;
    salvageAtOpening(kept, noStore);
}

void ItemDatabase::salvageAtOpening(const QString& kept, bool noStore) {
    const QString live = ItemSchema::livePath();
    const StartSalvage::Result salvage = StartSalvage::run(kept);
    const DatabaseRebuild::Report& report = salvage.report;
    switch (salvage.outcome) {
        case StartSalvage::Outcome::Salvaged:
            break;
        case StartSalvage::Outcome::FoundNothing:
            // Only a salvage that ran to its end makes an empty store. The file set aside keeps
            // whatever was in it; the note goes once the new store bears the live name.
            makeNewStore(live);
            if (!Globals::thedatabase) return;
            PendingSalvage::clear();
            if (!noStore)
                Alerts::message(QStringLiteral(
                    "No item could be read from the damaged file, so an empty database was "
                    "made."));
            return;
        default:
            // Nothing is made in its place, which the next start would take for the shop's
            // store: the note has the next start salvage the file again.
            Alerts::beep();
            Alerts::message(StartSalvage::failureMessage(salvage, kept));
            return;
    }
    auto db = std::make_shared<Database>();
    if (!db->Connect(live)) {
        Alerts::beep();
        // A failure the system gave a reason for is told with it.
        Alerts::message(
            db->cause() == Database::Cause::IoError || db->systemError() != 0
                ? readErrorText(*db) +
                      QStringLiteral(" The items read from the damaged file are in it: quit, "
                                     "and start again.")
                : QStringLiteral("The database file could not be opened."));
        return;
    }
    Globals::thedatabase = db;
    qint64 items = 0;
    int categories = 0;
    for (const auto& [table, count] : report.fromPages) {
        items += count;
        if (count > 0) ++categories;
    }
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
                    "no item could be read, but its category list could, so its %1 %2 kept.")
                    .arg(counted(report.listEntriesFromFile, QStringLiteral("category"),
                                 QStringLiteral("categories")),
                         report.listEntriesFromFile == 1 ? QStringLiteral("was")
                                                         : QStringLiteral("were"));
    else
        told += QStringLiteral("no item of a category could be read for certain.");
    const QString closing = DatabaseRebuild::closingMessage(report);
    if (!closing.isEmpty()) told += QLatin1Char(' ') + closing;
    Alerts::message(told);
}
