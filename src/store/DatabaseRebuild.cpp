#include "store/DatabaseRebuild.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SqlValue.h"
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

// Rows read at a time while the table reads back sound.
constexpr int kRowsPerRead = 500;

// The readable rows of a table from `from` on, at most `limit`, with their rowid in column 0;
// none when a row on the way could not be read.
std::optional<RecordSet> rowsFrom(Database& db, const QString& table, qint64 from, int limit) {
    return db.SQLSelect(QStringLiteral("SELECT rowid, * FROM ") + quoted(table) +
                            QStringLiteral(" WHERE rowid >= ? ORDER BY rowid LIMIT ?"),
                        {from, limit});
}

// Whether the search for the first rowid at or after `at` reads back: it reads only the
// table's tree, down to the page that holds `at`, so it fails exactly where that page is
// damaged. `next` is that rowid, none when no row follows.
bool keyReads(Database& db, const QString& table, qint64 at, std::optional<qint64>& next) {
    const auto key = db.SQLSelect(QStringLiteral("SELECT rowid FROM ") + quoted(table) +
                                      QStringLiteral(" WHERE rowid >= ? ORDER BY rowid LIMIT 1"),
                                  {at});
    if (!key) return false;
    next =
        key->eof() ? std::nullopt : std::optional<qint64>(key->int64Value(QStringLiteral("rowid")));
    return true;
}

// The first rowid after the damaged page that holds `at`, none when nothing after it reads.
// Searches run in rowid order, so those that land on the damaged page are those below its
// last rowid: wider and wider steps find one past it, halving then finds its edge.
std::optional<qint64> firstRowidPast(Database& db, const QString& table, qint64 at) {
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    std::optional<qint64> next;
    qint64 bad = at;
    qint64 good = kLast;
    for (qint64 step = 1;; step *= 2) {
        const qint64 candidate = bad > kLast - step ? kLast : bad + step;
        if (keyReads(db, table, candidate, next)) {
            good = candidate;
            break;
        }
        if (candidate == kLast) return std::nullopt;
        bad = candidate;
        if (step > kLast / 2) step = kLast / 2;
    }
    while (good - bad > 1) {
        const qint64 middle = bad + (good - bad) / 2;
        if (keyReads(db, table, middle, next))
            good = middle;
        else
            bad = middle;
    }
    keyReads(db, table, good, next);
    return next;
}

// Hands every row of `table` that can be read to `each`, in stored order: a damaged page loses
// the rows on it, never the rows after it. `whole` tells whether every row was read. False
// when `each` failed.
bool eachReadableRow(Database& db, const QString& table, bool& whole,
                     const std::function<bool(const RecordSet&)>& each) {
    whole = true;
    std::optional<qint64> from = std::numeric_limits<qint64>::min();
    // After a failed read, rows are read one at a time up to the one that does not read.
    bool oneByOne = false;
    while (from) {
        std::optional<RecordSet> rows = rowsFrom(db, table, *from, oneByOne ? 1 : kRowsPerRead);
        if (!rows && !oneByOne) {
            oneByOne = true;
            continue;
        }
        if (!rows) {
            whole = false;
            oneByOne = false;
            std::optional<qint64> next;
            // A row whose tree reads but whose own fields do not is passed over alone.
            if (keyReads(db, table, *from, next))
                from = next && *next < std::numeric_limits<qint64>::max()
                           ? std::optional<qint64>(*next + 1)
                           : std::nullopt;
            else
                from = firstRowidPast(db, table, *from);
            continue;
        }
        if (rows->eof()) break;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            if (!each(*rows)) return false;
        rows->moveLast();
        const qint64 last = platform::SqlValue::toInt64(rows->field(0));
        from = last < std::numeric_limits<qint64>::max() ? std::optional<qint64>(last + 1)
                                                         : std::nullopt;
    }
    return true;
}

// What the copy wrote, so the fresh file can be checked against it, and the tables it could
// not read whole.
struct Written {
    QList<QPair<QString, qint64>> tables;
    QStringList notWhole;
};

// The tables to copy: the names of the category list's entries that name a table of the file,
// each once (names that the database takes for one table, such as "Tools" and "TOOLS", count
// once; "äpfel" and "Äpfel" are two tables). An entry whose table is missing has nothing to
// copy; the list itself is copied apart. None when a select fails.
std::optional<QStringList> tablesToCopy(Database& source, const QStringList& entries) {
    const std::optional<RecordSet> master =
        source.SQLSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!master) return std::nullopt;
    QSet<QString> existing;
    for (RecordSet names = *master; !names.eof(); names.moveNext())
        existing.insert(CategoryNameKey(names.stringValue(QStringLiteral("name"))));

    QStringList tables;
    QSet<QString> taken{CategoryNameKey(ItemSchema::kCategoryList)};
    for (const QString& entry : entries) {
        const QString table = CategoryEntry::name(entry);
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
        if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A))
            return Outcome::WriteFailed;
        qint64 count = 0;
        bool whole = true;
        const bool copied = eachReadableRow(source, table, whole, [&](const RecordSet& row) {
            if (row.stringValue(kName).isEmpty()) return true;
            // The picture travels in the row's own insert, so it reaches this row and no other
            // of the same name.
            if (!ItemStore::insertFields(target, table, ItemRecord::copyFields(row))) return false;
            ++count;
            return true;
        });
        if (!copied) return Outcome::WriteFailed;
        if (!whole) written.notWhole.append(table);
        written.tables.append({table, count});
    }
    return Outcome::Rebuilt;
}

bool copyCategoryList(Database& target, const QStringList& entries, Written& written) {
    if (!ItemStore::createCategoryList(target)) return false;
    qint64 count = 0;
    for (const QString& entry : entries) {
        if (!ItemStore::addCategoryEntry(target, entry)) return false;
        ++count;
    }
    written.tables.append({ItemSchema::kCategoryList, count});
    return true;
}

// The fresh file opens as a sound database, reads back sound to its last page and holds every
// row the copy wrote.
bool checksOut(const QString& path, const Written& written) {
    Database check;
    if (!check.Connect(path) || !check.checkWholeFile()) return false;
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

// The entries of the file's category list that can be read. When some cannot, the entries the
// program holds in memory stand in for them, so that no category's items are left behind.
std::optional<QStringList> readEntries(Database& source, Written& written) {
    if (!source.TableExists(ItemSchema::kCategoryList)) return std::nullopt;
    QStringList entries;
    bool whole = true;
    eachReadableRow(source, ItemSchema::kCategoryList, whole, [&](const RecordSet& row) {
        entries.append(row.stringValue(kName));
        return true;
    });
    if (whole) return entries;
    written.notWhole.append(ItemSchema::kCategoryList);
    for (const QString& entry : Globals::categories.mid(1))
        if (!entries.contains(entry)) entries.append(entry);
    return entries;
}

// The user version marks the last journaled commit; a journal left by another running copy
// still asks the file for it, so the fresh file carries it on.
bool copyCommitMark(Database& source, Database& fresh) {
    const std::optional<qint64> mark = source.UserVersion();
    return mark && fresh.SetUserVersion(*mark);
}

// Writes the copy of `source` into a new database file at `target`, committed, closed and
// checked; `written` tells what it holds. On failure no file is left at `target`.
Outcome copyInto(Database& source, const QString& target, Written& written) {
    const std::optional<QStringList> entries = readEntries(source, written);
    if (!entries) return Outcome::ReadFailed;
    const std::optional<QStringList> tables = tablesToCopy(source, *entries);
    if (!tables) return Outcome::ReadFailed;

    Outcome outcome = Outcome::Rebuilt;
    {
        Database fresh;
        if (!fresh.CreateDatabaseFile(target)) return Outcome::WriteFailed;
        outcome = copyTables(source, fresh, *tables, written);
        if (outcome == Outcome::Rebuilt && !(copyCategoryList(fresh, *entries, written) &&
                                             copyCommitMark(source, fresh) && fresh.Commit()))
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

Outcome DatabaseRebuild::Rebuild(QStringList* notReadWhole) {
    const std::shared_ptr<Database> db = Globals::thedatabase;
    const QString live = ItemSchema::livePath();
    // Only the item database file itself is ever replaced, and only from a working connection.
    if (!db || !db->isConnected() || ItemSchema::fileKey(db->path()) != ItemSchema::fileKey(live))
        return Outcome::NotConnected;

    // A file left by an earlier attempt is no part of this copy.
    const QString flatten = flattenPath();
    if (!ItemSchema::removeDatabaseFile(flatten)) return Outcome::WriteFailed;
    Written written;
    const Outcome copied = copyInto(*db, flatten, written);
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
    if (notReadWhole) *notReadWhole = written.notWhole;
    return Outcome::Rebuilt;
}

QString DatabaseRebuild::notReadWholeMessage(const QStringList& tables) {
    QStringList names;
    for (const QString& table : tables)
        names.append(table == ItemSchema::kCategoryList
                         ? QStringLiteral("the category list")
                         : QLatin1Char('"') + table + QLatin1Char('"'));
    return QStringLiteral(
               "The database was rebuilt from a damaged file. Every row that could be read was "
               "kept, but these tables could not be read whole: %1.")
        .arg(names.join(QStringLiteral(", ")));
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
