#include "store/DatabaseRebuild.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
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
using Report = DatabaseRebuild::Report;

namespace {

const QString kName = QStringLiteral("Name");
const QString kRowid = QStringLiteral("rowid");
constexpr qint64 kFirstRowid = std::numeric_limits<qint64>::min();
constexpr qint64 kLastRowid = std::numeric_limits<qint64>::max();

// The columns a copy reads, in the order of the creation statement it writes; Searchterms is
// made again from the name. A table that has these and Searchterms is a category table.
const QStringList kCopiedColumns = {kName,
                                    QStringLiteral("ID"),
                                    QStringLiteral("Category"),
                                    QStringLiteral("Price"),
                                    QStringLiteral("Quantity"),
                                    QStringLiteral("Image"),
                                    QStringLiteral("Description")};
const QString kSearchterms = QStringLiteral("Searchterms");

// Rows read at a time while the table reads back sound.
constexpr int kRowsPerRead = 500;
// Rowids in a row that give nothing before a probe across a stretch that does not read stops:
// a damaged leaf holds a few hundred rows at most, and the program numbers rows one by one.
constexpr qint64 kProbeMisses = 4096;

QString quoted(const QString& name) { return Database::QuoteIdentifier(name); }

QString quotedList(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out.append(quoted(name));
    return out.join(QStringLiteral(", "));
}

// Where the old file waits while the fresh one takes its name; hidden, as a temporary file.
QString asidePath() {
    return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase-before-rebuild.rsd"));
}

// Reads every row of one table that SQLite reads by its rowid, in rowid order, and hands each
// to `each` as a set whose current row holds the rowid and the columns that could be read.
//
// Rows are read in runs from a place in the table. A key that a run hands back is taken as the
// next place only once the key the table holds just below it is the one the run gave before
// it: a damaged page can hand back any number as a key, and going on from it would pass over
// sound rows. Where no row reads, the search goes on from wider and wider steps past the place
// until a key checks out, then halves back to the first place that does, and every rowid
// before that place is read on its own.
class TableSalvage {
public:
    using Each = std::function<bool(const RecordSet& row)>;

    TableSalvage(Database& db, const QString& table, const QStringList& columns, Each each)
        : db_(db), table_(table), columns_(columns), each_(std::move(each)) {}

    // False when `each` failed.
    bool run() {
        qint64 from = kFirstRowid;
        int limit = kRowsPerRead;
        for (;;) {
            const std::optional<RecordSet> rows = rowsFrom(from, limit);
            const bool none = rows && rows->eof();
            // The end, when the table's last key is behind the place read from too.
            if (none && trusted(from, kLastRowid)) return true;
            if (rows && !none && runChecksOut(*rows, from)) {
                RecordSet run = *rows;
                for (run.moveFirst(); !run.eof(); run.moveNext())
                    if (!keep(run)) return false;
                run.moveLast();
                const qint64 last = run.int64Value(kRowid);
                if (last == kLastRowid) return true;
                from = last + 1;
                limit = std::min(limit * 2, kRowsPerRead);
                continue;
            }
            if (!none && limit > 1) {
                limit = 1;
                continue;
            }
            // The next row does not read whole, or its key does not check out.
            qint64 key = 0;
            if (!none && keyFrom(from, key) == Key::Found && trusted(from, key)) {
                if (!salvage(key)) return false;
                if (key == kLastRowid) return true;
                from = key + 1;
                continue;
            }
            whole_ = false;
            const std::optional<qint64> next = crossGap(from);
            if (failed_) return false;
            if (!next) return true;
            from = *next;
        }
    }

    // No row was lost; some may have lost fields (lost()).
    bool whole() const { return whole_; }
    // Rows read, whole or in part, named or not.
    qint64 reached() const { return reached_; }
    const QList<Report::LostFields>& lost() const { return lost_; }

private:
    enum class Key { Failed, None, Found };
    enum class Landing { Untrusted, End, Key };

    QString select(const QString& what) const {
        return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + quoted(table_);
    }
    // The rowid and `columns`, for a select.
    static QString rowColumns(const QStringList& columns) {
        return quoted(kRowid) + QStringLiteral(", ") + quotedList(columns);
    }

    std::optional<RecordSet> rowsFrom(qint64 from, int limit) {
        return db_.SQLSelect(select(rowColumns(columns_)) +
                                 QStringLiteral(" WHERE rowid >= ? ORDER BY rowid LIMIT ?"),
                             {from, limit});
    }

    // The first key at or after `from` (or the last one below it), as the table's tree finds
    // it; only the keys are read, never a row's fields.
    Key keyFrom(qint64 from, qint64& key) {
        return firstKey(QStringLiteral(" WHERE rowid >= ? ORDER BY rowid LIMIT 1"), from, key);
    }
    Key keyBelow(qint64 below, qint64& key) {
        return firstKey(QStringLiteral(" WHERE rowid < ? ORDER BY rowid DESC LIMIT 1"), below, key);
    }
    Key firstKey(const QString& where, qint64 at, qint64& key) {
        const std::optional<RecordSet> keys = db_.SQLSelect(select(quoted(kRowid)) + where, {at});
        if (!keys) return Key::Failed;
        if (keys->eof()) return Key::None;
        key = keys->int64Value(kRowid);
        return Key::Found;
    }

    // Whether `key`, handed back by a read from `from`, is where the table's next key lies: the
    // table's tree finds no key between `from` and it.
    bool trusted(qint64 from, qint64 key) {
        if (key < from) return false;
        qint64 below = 0;
        switch (keyBelow(key, below)) {
            case Key::Failed:
                return false;
            case Key::None:
                return true;
            case Key::Found:
                return below < from;
        }
        return false;
    }

    // A run read from `from` goes up key by key, and its last key checks out against the one
    // before it.
    bool runChecksOut(const RecordSet& rows, qint64 from) {
        RecordSet run = rows;
        // The least the next key may be, and the least the last one could be.
        qint64 least = from;
        qint64 previous = from;
        bool atEnd = false;
        qint64 key = 0;
        for (run.moveFirst(); !run.eof(); run.moveNext()) {
            key = run.int64Value(kRowid);
            if (atEnd || key < least) return false;
            previous = least;
            atEnd = key == kLastRowid;
            if (!atEnd) least = key + 1;
        }
        return trusted(previous, key);
    }

    bool keep(const RecordSet& row) {
        ++reached_;
        if (each_(row)) return true;
        failed_ = true;
        return false;
    }

    // Reads the row `key` column by column and keeps what reads. A row whose name does not read
    // is lost: no window could find it.
    bool salvage(qint64 key) {
        QStringList readable;
        QStringList lost;
        for (const QString& column : columns_)
            (db_.SQLSelect(select(quoted(column)) + QStringLiteral(" WHERE rowid = ?"), {key})
                 ? readable
                 : lost)
                .append(column);
        if (!readable.contains(kName)) {
            whole_ = false;
            return true;
        }
        const std::optional<RecordSet> row =
            db_.SQLSelect(select(rowColumns(readable)) + QStringLiteral(" WHERE rowid = ?"), {key});
        if (!row || row->eof()) {
            whole_ = false;
            return true;
        }
        const QString name = row->stringValue(kName);
        if (!lost.isEmpty() && !name.isEmpty()) lost_.append({table_, name, lost});
        return keep(*row);
    }

    // Reads the row `rowid` on its own; `found` tells whether a row is there.
    bool probe(qint64 rowid, bool& found) {
        found = false;
        const QString where = QStringLiteral(" WHERE rowid = ?");
        if (const std::optional<RecordSet> row =
                db_.SQLSelect(select(rowColumns(columns_)) + where, {rowid})) {
            found = !row->eof();
            return !found || keep(*row);
        }
        const std::optional<RecordSet> key = db_.SQLSelect(select(quoted(kRowid)) + where, {rowid});
        found = key && !key->eof();
        return !found || salvage(rowid);
    }

    Landing landing(qint64 at) {
        qint64 key = 0;
        switch (keyFrom(at, key)) {
            case Key::Failed:
                return Landing::Untrusted;
            case Key::None:
                return Landing::End;
            case Key::Found:
                return trusted(at, key) ? Landing::Key : Landing::Untrusted;
        }
        return Landing::Untrusted;
    }

    // Crosses a stretch at `from` that does not read. The place past it from where the run can
    // go on, none when nothing after it can be reached that way.
    std::optional<qint64> crossGap(qint64 from) {
        // The program numbers rows from 1.
        from = std::max<qint64>(from, 1);
        qint64 bad = from - 1;
        std::optional<qint64> good;
        Landing found = Landing::Untrusted;
        for (qint64 step = 1, at = from;;) {
            found = landing(at);
            if (found != Landing::Untrusted) {
                good = at;
                break;
            }
            bad = at;
            if (at == kLastRowid) break;
            at = bad > kLastRowid - step ? kLastRowid : bad + step;
            if (step <= kLastRowid / 2) step *= 2;
        }
        while (good && *good - bad > 1) {
            const qint64 middle = bad + (*good - bad) / 2;
            const Landing there = landing(middle);
            // An end found below a key that checks out is not one.
            if (there == Landing::Untrusted || (there == Landing::End && found == Landing::Key)) {
                bad = middle;
            } else {
                good = middle;
                found = there;
            }
        }

        const qint64 until = found == Landing::Key ? *good : kLastRowid;
        qint64 misses = 0;
        for (qint64 rowid = from; rowid < until && misses < kProbeMisses; ++rowid) {
            bool there = false;
            if (!probe(rowid, there)) return std::nullopt;
            misses = there ? 0 : misses + 1;
        }
        return found == Landing::Key ? good : std::nullopt;
    }

    Database& db_;
    const QString table_;
    const QStringList columns_;
    const Each each_;
    bool whole_ = true;
    bool failed_ = false;
    qint64 reached_ = 0;
    QList<Report::LostFields> lost_;
};

// One entry of the category list to write, with the rowid it had in the file, if any.
struct Entry {
    std::optional<qint64> rowid;
    QString text;
};

// What the copy carries: the category list and the tables, in the order they are written.
struct Plan {
    QList<Entry> entries;
    QStringList tables;
};

// What the copy wrote, so the fresh file can be checked against it.
using Written = QList<QPair<QString, qint64>>;

// The tables of the file that have the item columns, in the order they were made; none when
// the schema does not read.
std::optional<QStringList> categoryTables(Database& source) {
    const std::optional<RecordSet> master = source.SQLSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    if (!master) return std::nullopt;
    QStringList tables;
    for (RecordSet names = *master; !names.eof(); names.moveNext()) {
        const QString table = names.stringValue(QStringLiteral("name"));
        if (CategoryNameKey(table) == CategoryNameKey(ItemSchema::kCategoryList)) continue;
        QSet<QString> columns;
        for (const QString& column : source.ColumnNames(table)) columns.insert(column.toLower());
        const bool items =
            columns.contains(kSearchterms.toLower()) &&
            std::all_of(kCopiedColumns.begin(), kCopiedColumns.end(),
                        [&](const QString& c) { return columns.contains(c.toLower()); });
        if (items) tables.append(table);
    }
    return tables;
}

// The category list: the file's readable entries; when some do not read, the entries the
// program holds in memory stand in for them; then an entry for each table that no entry names,
// the one in memory when there is one, else a new category's.
std::optional<Plan> planCopy(Database& source, Report& report) {
    const std::optional<QStringList> found = categoryTables(source);
    if (!found || !source.TableExists(ItemSchema::kCategoryList)) return std::nullopt;

    Plan plan;
    TableSalvage list(source, ItemSchema::kCategoryList, {kName}, [&plan](const RecordSet& row) {
        plan.entries.append({row.int64Value(kRowid), row.stringValue(kName)});
        return true;
    });
    list.run();
    const QStringList inMemory = Globals::categories.mid(1);
    const auto listed = [&plan](const QString& entry) {
        return std::any_of(plan.entries.begin(), plan.entries.end(),
                           [&](const Entry& e) { return e.text == entry; });
    };
    if (!list.whole()) {
        report.notReadWhole.append(ItemSchema::kCategoryList);
        for (const QString& entry : inMemory)
            if (!listed(entry)) plan.entries.append({std::nullopt, entry});
    }

    QHash<QString, QString> tableOfKey;
    for (const QString& table : *found) tableOfKey.insert(CategoryNameKey(table), table);
    const auto keyOf = [](const QString& entry) {
        return CategoryNameKey(CategoryEntry::name(entry));
    };
    QSet<QString> named;
    for (const Entry& entry : plan.entries) named.insert(keyOf(entry.text));
    for (const QString& table : *found) {
        if (named.contains(CategoryNameKey(table))) continue;
        const auto remembered =
            std::find_if(inMemory.begin(), inMemory.end(),
                         [&](const QString& e) { return keyOf(e) == CategoryNameKey(table); });
        if (remembered != inMemory.end()) {
            plan.entries.append({std::nullopt, *remembered});
        } else {
            plan.entries.append(
                {std::nullopt, CategoryEntry::compose(table, QStringLiteral("0"), {})});
            report.addedToList.append(table);
        }
        named.insert(CategoryNameKey(table));
    }

    // Each table once, in the order of the first entry that names it.
    for (const Entry& entry : plan.entries) {
        const QString table = tableOfKey.take(keyOf(entry.text));
        if (!table.isEmpty()) plan.tables.append(table);
    }
    return plan;
}

bool copyTable(Database& source, Database& target, const QString& table, Written& written,
               Report& report) {
    if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A)) return false;
    qint64 count = 0;
    TableSalvage rows(source, table, kCopiedColumns, [&](const RecordSet& row) {
        if (row.stringValue(kName).isEmpty()) return true;
        // Each row keeps its rowid, which another running copy may hold for an item it shows.
        ItemRecord::Fields fields = ItemRecord::copyFields(row);
        fields.prepend({kRowid, row.int64Value(kRowid)});
        if (!ItemStore::insertFields(target, table, fields)) return false;
        ++count;
        return true;
    });
    if (!rows.run()) return false;
    if (!rows.whole())
        (rows.reached() == 0 ? report.notReached : report.notReadWhole).append(table);
    report.lostFields.append(rows.lost());
    written.append({table, count});
    return true;
}

bool copyCategoryList(Database& target, const QList<Entry>& entries, Written& written) {
    if (!ItemStore::createCategoryList(target)) return false;
    for (const Entry& entry : entries) {
        QList<QPair<QString, QVariant>> fields{{kName, entry.text}};
        if (entry.rowid) fields.prepend({kRowid, *entry.rowid});
        if (!target.InsertRecord(ItemSchema::kCategoryList, fields)) return false;
    }
    written.append({ItemSchema::kCategoryList, entries.size()});
    return true;
}

// The fresh file opens as a sound database, reads back sound to its last page and holds every
// row the copy wrote.
bool checksOut(const QString& path, const Written& written) {
    Database check;
    if (!check.Connect(path) || !check.checkWholeFile()) return false;
    for (const auto& [table, count] : written)
        if (ItemStore::itemCount(check, table) != count) return false;
    return check.Close();
}

// The user version marks the last journaled commit; a journal left by another running copy
// still asks the file for it, so the fresh file carries it on.
bool copyCommitMark(Database& source, Database& fresh) {
    const std::optional<qint64> mark = source.UserVersion();
    return mark && fresh.SetUserVersion(*mark);
}

// Writes the copy of `source` into a new database file at `target`, committed, closed and
// checked. On failure no file is left at `target`.
Outcome copyInto(Database& source, const QString& target, Report& report) {
    const std::optional<Plan> plan = planCopy(source, report);
    if (!plan) return Outcome::ReadFailed;

    Written written;
    bool copied = false;
    {
        Database fresh;
        if (!fresh.CreateDatabaseFile(target)) return Outcome::WriteFailed;
        copied = std::all_of(plan->tables.begin(), plan->tables.end(),
                             [&](const QString& table) {
                                 return copyTable(source, fresh, table, written, report);
                             }) &&
                 copyCategoryList(fresh, plan->entries, written) && copyCommitMark(source, fresh) &&
                 fresh.Commit();
        // A copy that went wrong is not committed by the close.
        if (!copied) fresh.Rollback();
        copied = fresh.Close() && copied;
    }
    copied = copied && checksOut(target, written);
    if (!copied) ItemSchema::removeDatabaseFile(target);
    return copied ? Outcome::Rebuilt : Outcome::WriteFailed;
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

std::function<void()> swapHook;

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

// Items named one by one in the closing message; the rest are counted.
constexpr int kItemsNamed = 10;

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
    if (!hold.taken()) return Outcome::Busy;
    Report report;
    // Damage the copy cannot see (in a page no copied row lies on, say) still keeps the
    // original and the backup made before.
    report.damaged = !db->checkWholeFile();
    const Outcome copied = copyInto(*db, flatten, report);
    if (copied != Outcome::Rebuilt) {
        hold.undo();
        return copied;
    }

    if (swapHook) swapHook();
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

void DatabaseRebuild::setSwapHookForTesting(std::function<void()> hook) {
    swapHook = std::move(hook);
}

QString DatabaseRebuild::closingMessage(const Report& report) {
    QStringList told;
    if (report.fromDamagedFile()) {
        told.append(QStringLiteral("The database was rebuilt from a damaged file."));
        QString kept = QStringLiteral("Every row that could be read was kept");
        kept += report.notReadWhole.isEmpty()
                    ? QStringLiteral(".")
                    : QStringLiteral(", but these tables could not be read whole: %1.")
                          .arg(quotedNames(report.notReadWhole));
        told.append(kept);
    }
    if (!report.notReached.isEmpty())
        told.append(QStringLiteral("No row of these tables could be read, so their categories "
                                   "are empty: %1.")
                        .arg(quotedNames(report.notReached)));
    if (!report.lostFields.isEmpty()) {
        QStringList items;
        for (const Report::LostFields& item : report.lostFields.mid(0, kItemsNamed))
            items.append(QStringLiteral("\"%1\" in \"%2\" (%3)")
                             .arg(item.item, item.table, fieldWords(item.columns)));
        QString line = QStringLiteral("These items were kept without what could not be read: ") +
                       items.join(QStringLiteral("; "));
        if (report.lostFields.size() > kItemsNamed)
            line += QStringLiteral("; and %1 more").arg(report.lostFields.size() - kItemsNamed);
        told.append(line + QLatin1Char('.'));
    }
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

QString DatabaseRebuild::failureMessage(Outcome outcome) {
    switch (outcome) {
        case Outcome::NotConnected:
            return QStringLiteral("The database is not open, so it cannot be rebuilt.");
        case Outcome::Busy:
            return QStringLiteral(
                "Another running copy of the program is saving to the database. Please try "
                "again.");
        case Outcome::ReadFailed:
            return QStringLiteral("The database could not be read, so it was not rebuilt.");
        case Outcome::WriteFailed:
        case Outcome::SwapFailed:
        case Outcome::Rebuilt:
            break;
    }
    return QStringLiteral("The database failed compact. Please try again.");
}
