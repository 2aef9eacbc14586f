#include "store/DatabaseRebuild.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <cstdio>
#include <memory>
#include <optional>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/Backupthread.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

using platform::Database;
using platform::RecordSet;
using Outcome = DatabaseRebuild::Outcome;

namespace {

const QString kName = QStringLiteral("Name");

QString quoted(const QString& name) { return Database::QuoteIdentifier(name); }

// Where the old file waits while the fresh one takes its name; hidden, as a temporary file.
QString asidePath() {
    return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase-before-rebuild.rsd"));
}

// Rows of a plain select in stored order; none when the select fails.
std::optional<RecordSet> selectAll(Database& db, const QString& table) {
    return db.SQLSelect(QStringLiteral("SELECT * FROM ") + quoted(table) +
                        QStringLiteral(" ORDER BY rowid"));
}

// What the copy wrote, so the fresh file can be checked against it.
struct Written {
    QList<QPair<QString, qint64>> tables;
};

// The tables to copy: the names of the category list's entries that name a table of the file,
// each once (names that the database takes for one table, such as "Tools" and "TOOLS", count
// once; "äpfel" and "Äpfel" are two tables). An entry whose table is missing has nothing to
// copy; the list itself is copied apart. None when a select fails.
std::optional<QStringList> tablesToCopy(Database& source, RecordSet& entries) {
    const std::optional<RecordSet> master =
        source.SQLSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!master) return std::nullopt;
    QSet<QString> existing;
    for (RecordSet names = *master; !names.eof(); names.moveNext())
        existing.insert(CategoryNameKey(names.stringValue(QStringLiteral("name"))));

    QStringList tables;
    QSet<QString> taken{CategoryNameKey(ItemSchema::kCategoryList)};
    for (entries.moveFirst(); !entries.eof(); entries.moveNext()) {
        const QString table = CategoryEntry::name(entries.stringValue(kName));
        const QString key = CategoryNameKey(table);
        if (!existing.contains(key) || taken.contains(key)) continue;
        taken.insert(key);
        tables.append(table);
    }
    return tables;
}

Outcome copyTables(Database& source, Database& target, const QStringList& tables,
                   Written& written) {
    for (const QString& table : tables) {
        std::optional<RecordSet> rows = selectAll(source, table);
        if (!rows) return Outcome::ReadFailed;
        if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A))
            return Outcome::WriteFailed;
        qint64 count = 0;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            if (rows->stringValue(kName).isEmpty()) continue;
            // The picture travels in the row's own insert, so it reaches this row and no other
            // of the same name.
            if (!ItemStore::insertFields(target, table, ItemRecord::copyFields(*rows)))
                return Outcome::WriteFailed;
            ++count;
        }
        written.tables.append({table, count});
    }
    return Outcome::Rebuilt;
}

bool copyCategoryList(Database& target, RecordSet& entries, Written& written) {
    if (!ItemStore::createCategoryList(target)) return false;
    qint64 count = 0;
    for (entries.moveFirst(); !entries.eof(); entries.moveNext()) {
        if (!ItemStore::addCategoryEntry(target, entries.stringValue(kName))) return false;
        ++count;
    }
    written.tables.append({ItemSchema::kCategoryList, count});
    return true;
}

// The fresh file opens as a sound database and holds every row the copy wrote.
bool checksOut(const QString& path, const Written& written) {
    Database check;
    if (!check.Connect(path)) return false;
    for (const auto& [table, count] : written.tables)
        if (ItemStore::itemCount(check, table) != count) return false;
    return check.Close();
}

// While the files change names no backup run may start or go on: a copy taken then could be
// of neither the old nor the new file. Held from the stop to the end of the swap.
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

// A second name for the old file: a hard link where the file system has them, else a copy.
bool keepAside(const QString& live, const QString& aside) {
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    return QFile::copy(live, aside);
}

// Puts the old file back under the live name after a swap that went wrong, and opens it again
// on the same database object, so every holder of it sees the old file as before.
void restoreOld(Database& db, const QString& live, const QString& aside) {
    if (QFileInfo::exists(aside)) replaceFile(aside, live);
    db.Connect(live);
}

// Writes the copy of `source` into a new database file at `target`, committed, closed and
// checked. On failure no file is left at `target`.
Outcome copyInto(Database& source, const QString& target) {
    std::optional<RecordSet> entries = selectAll(source, ItemSchema::kCategoryList);
    if (!entries) return Outcome::ReadFailed;
    const std::optional<QStringList> tables = tablesToCopy(source, *entries);
    if (!tables) return Outcome::ReadFailed;

    Written written;
    Outcome outcome = Outcome::Rebuilt;
    {
        Database fresh;
        if (!fresh.CreateDatabaseFile(target)) return Outcome::WriteFailed;
        outcome = copyTables(source, fresh, *tables, written);
        if (outcome == Outcome::Rebuilt &&
            !(copyCategoryList(fresh, *entries, written) && fresh.Commit()))
            outcome = Outcome::WriteFailed;
        // A copy that went wrong is not committed by the close.
        if (outcome != Outcome::Rebuilt) fresh.Rollback();
        if (!fresh.Close() && outcome == Outcome::Rebuilt) outcome = Outcome::WriteFailed;
    }
    if (outcome == Outcome::Rebuilt && !checksOut(target, written)) outcome = Outcome::WriteFailed;
    if (outcome != Outcome::Rebuilt) ItemSchema::removeDatabaseFile(target);
    return outcome;
}

}  // namespace

QString DatabaseRebuild::flattenPath() {
    return platform::AppFolder::filePath(QStringLiteral("FlattenItemsDatabase.rsd"));
}

Outcome DatabaseRebuild::Rebuild() {
    const std::shared_ptr<Database> db = Globals::thedatabase;
    const QString live = ItemSchema::livePath();
    // Only the item database file itself is ever replaced, and only from a working connection.
    if (!db || !db->isConnected() || ItemSchema::fileKey(db->path()) != ItemSchema::fileKey(live))
        return Outcome::NotConnected;

    // A file left by an earlier attempt is no part of this copy.
    const QString flatten = flattenPath();
    if (!ItemSchema::removeDatabaseFile(flatten)) return Outcome::WriteFailed;
    const Outcome copied = copyInto(*db, flatten);
    if (copied != Outcome::Rebuilt) return copied;

    const BackupPause pause;
    const QString aside = asidePath();
    // A journal beside the live file means another running copy is writing to it right now.
    if (QFileInfo::exists(ItemSchema::journalPath(live)) ||
        !ItemSchema::removeDatabaseFile(aside)) {
        ItemSchema::removeDatabaseFile(flatten);
        return Outcome::SwapFailed;
    }
    db->Close();
    // The old file is kept under a second name first and the new one then takes the live name
    // in one step, so the live name never stands empty, even if the machine stops in between.
    if (!keepAside(live, aside)) {
        ItemSchema::removeDatabaseFile(flatten);
        db->Connect(live);
        return Outcome::SwapFailed;
    }
    if (!replaceFile(flatten, live)) {
        ItemSchema::removeDatabaseFile(flatten);
        ItemSchema::removeDatabaseFile(aside);
        db->Connect(live);
        return Outcome::SwapFailed;
    }
    auto rebuilt = std::make_shared<Database>();
    if (!rebuilt->Connect(live)) {
        restoreOld(*db, live, aside);
        return Outcome::SwapFailed;
    }
    Globals::thedatabase = rebuilt;
    ItemSchema::removeDatabaseFile(aside);
    // The file under the live name is a new one: the backup must take it.
    Globals::databasechanged_bak = true;
    return Outcome::Rebuilt;
}

QString DatabaseRebuild::failureMessage(Outcome outcome) {
    switch (outcome) {
        case Outcome::NotConnected:
            return QStringLiteral("The database is not open, so it cannot be rebuilt.");
        case Outcome::ReadFailed:
            return QStringLiteral("The database could not be read, so it was not rebuilt.");
        case Outcome::WriteFailed:
        case Outcome::SwapFailed:
        case Outcome::Rebuilt:
            break;
    }
    return QStringLiteral("The database failed compact. Please try again.");
}
