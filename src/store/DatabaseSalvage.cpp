#include "store/DatabaseSalvage.h"

#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PageRowPlacement.h"
#include "store/RowBelonging.h"

using platform::Database;
using platform::RecordSet;
using Outcome = DatabaseRebuild::Outcome;
using Report = DatabaseRebuild::Report;
using Entry = DatabaseSalvage::Entry;
using Plan = DatabaseSalvage::Plan;
using Written = DatabaseSalvage::Written;

namespace {

const QString kName = QStringLiteral("Name");
const QString kRowid = QStringLiteral("rowid");
constexpr qint64 kFirstRowid = std::numeric_limits<qint64>::min();
constexpr qint64 kLastRowid = std::numeric_limits<qint64>::max();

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

// Reads every row of one table that SQLite reads by its rowid, in rowid order, and hands each
// to `each` as a set whose current row holds the rowid and the columns that could be read.
//
// Rows are read in runs from a place in the table. A key that a run hands back is taken as the
// next place only once the key the table holds just below it is the one the run gave before
// it: a damaged page can hand back any number as a key, and going on from it would pass over
// sound rows. Where no row reads, the search goes on from wider and wider steps past the place
// until a key checks out, then halves back to the first place that does, and every rowid
// before that place is read on its own.
//
// Given `copyRun`, a run that read whole and whose keys check out is then copied in one
// statement that reads it again as it was read, from the same place and as many rows, and
// `each` takes only the rows read one by one; a run that does not copy ends the walk. The copy
// reads on a connection of its own only what has been read whole already, here or, given
// `readBefore`, by a whole statement before: a connection that meets damage writes nothing
// more.
class TableSalvage {
public:
    using Each = std::function<bool(const RecordSet& row)>;
    using CopyRun = std::function<bool(qint64 from, int rows, qint64 last)>;

    TableSalvage(Database& db, const QString& table, const QStringList& columns, Each each,
                 CopyRun copyRun = {}, bool readBefore = false)
        : db_(db),
          table_(table),
          columns_(columns),
          each_(std::move(each)),
          copyRun_(std::move(copyRun)),
          readBefore_(readBefore) {}

    // False when `each` failed, or the system failed to read the file (readError()).
    bool run() { return walk() && readError_.isEmpty(); }

    // No row was lost; some may have lost fields (lost()).
    bool whole() const { return whole_; }
    // Rows read, whole or in part, named or not.
    qint64 reached() const { return reached_; }
    const QList<Report::LostFields>& lost() const { return lost_; }
    // What the system said when it failed to read the file: no damage, so nothing of the table
    // is to be trusted as read.
    const QString& readError() const { return readError_; }

private:
    enum class Key { Failed, None, Found };
    enum class Landing { Untrusted, End, Key };

    bool walk() {
        qint64 from = kFirstRowid;
        int limit = kRowsPerRead;
        for (;;) {
            if (!readError_.isEmpty()) return false;
            // Where runs are copied, only their keys are kept here, the run read whole first
            // unless it was read whole before.
            const std::optional<RecordSet> rows = !copyRun_      ? rowsFrom(from, limit)
                                                  : readBefore_ ? keysFrom(from, limit)
                                                                : keysReadWholeFrom(from, limit);
            const bool none = rows && rows->eof();
            // The end, when the table's last key is behind the place read from too.
            if (none && trusted(from, kLastRowid)) return true;
            if (rows && !none && runChecksOut(*rows, from)) {
                RecordSet run = *rows;
                run.moveLast();
                const qint64 last = run.int64Value(kRowid);
                if (copyRun_) {
                    if (!copyRun_(from, run.recordCount(), last)) {
                        failed_ = true;
                        return false;
                    }
                    reached_ += run.recordCount();
                } else {
                    for (run.moveFirst(); !run.eof(); run.moveNext())
                        if (!keep(run)) return false;
                }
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

    // A select on the source; a failure the system caused ends the walk.
    std::optional<RecordSet> read(const QString& sql, const QVariantList& values = {}) {
        std::optional<RecordSet> rows = db_.SQLSelect(sql, values);
        if (!rows && db_.cause() == Database::Cause::IoError && readError_.isEmpty())
            readError_ = DatabaseCopy::systemSaid(db_);
        return rows;
    }

    QString select(const QString& what) const {
        return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + quoted(table_);
    }
    // The rowid and `columns`, for a select.
    static QString rowColumns(const QStringList& columns) {
        return quoted(kRowid) + QStringLiteral(", ") + quotedList(columns);
    }

    // Up to `limit` rows from `from` in rowid order, each of `what`, of those that meet
    // `condition` (SQL ending in " AND ", or nothing).
    std::optional<RecordSet> runFrom(const QString& what, const QString& condition, qint64 from,
                                     int limit) {
        return read(select(what) + QStringLiteral(" WHERE ") + condition +
                        QStringLiteral("rowid >= ? ORDER BY rowid LIMIT ?"),
                    {from, limit});
    }
    std::optional<RecordSet> rowsFrom(qint64 from, int limit) {
        return runFrom(rowColumns(columns_), {}, from, limit);
    }
    std::optional<RecordSet> keysFrom(qint64 from, int limit) {
        return runFrom(quoted(kRowid), {}, from, limit);
    }
    // The keys of the rows read as rowsFrom() reads them, each of their columns read whole,
    // compared with itself, and left where it was read.
    std::optional<RecordSet> keysReadWholeFrom(qint64 from, int limit) {
        QString readWhole;
        for (const QString& column : columns_)
            readWhole += quoted(column) + QStringLiteral(" IS ") + quoted(column) +
                         QStringLiteral(" AND ");
        return runFrom(quoted(kRowid), readWhole, from, limit);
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
        const std::optional<RecordSet> keys = read(select(quoted(kRowid)) + where, {at});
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
            (read(select(quoted(column)) + QStringLiteral(" WHERE rowid = ?"), {key}) ? readable
                                                                                      : lost)
                .append(column);
        if (!readable.contains(kName)) {
            whole_ = false;
            return true;
        }
        const std::optional<RecordSet> row =
            read(select(rowColumns(readable)) + QStringLiteral(" WHERE rowid = ?"), {key});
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
                read(select(rowColumns(columns_)) + where, {rowid})) {
            found = !row->eof();
            return !found || keep(*row);
        }
        const std::optional<RecordSet> key = read(select(quoted(kRowid)) + where, {rowid});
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
            if (!readError_.isEmpty()) return std::nullopt;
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
            if (!readError_.isEmpty()) return std::nullopt;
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
            if (!readError_.isEmpty()) return std::nullopt;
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
    const CopyRun copyRun_;
    const bool readBefore_;
    bool whole_ = true;
    bool failed_ = false;
    qint64 reached_ = 0;
    QList<Report::LostFields> lost_;
    QString readError_;
};

// The good backup's category list, read once when first asked for; none when there is no
// backup that opens as a store. Only a regular file is opened: a pipe would wait for a writer.
class BackupList {
public:
    const std::optional<QStringList>& entries() {
        if (read_) return entries_;
        read_ = true;
        const QString backup = ItemSchema::backupPath();
        if (!QFileInfo(backup).isFile() ||
            ItemSchema::fileKey(backup) == ItemSchema::fileKey(ItemSchema::livePath()))
            return entries_;
        Database db;
        if (db.Connect(backup)) {
            entries_ = ItemStore::categoryEntries(db);
            const std::optional<RecordSet> master = db.SQLSelect(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
            for (RecordSet row = master.value_or(RecordSet{}); master && !row.eof(); row.moveNext())
                if (const std::optional<bool> orderB =
                        ItemPageRows::itemTableOrder(row.stringValue(QStringLiteral("sql"))))
                    orders_.append({row.stringValue(QStringLiteral("name")), *orderB});
        }
        db.Close();
        return entries_;
    }
    // What the backup tells of categories whose schema row a damaged file lost: the names of
    // its categories and tables, and the order each table was made with.
    ItemPageRows::Hints hints() {
        ItemPageRows::Hints hints;
        for (const QString& entry : entries().value_or(QStringList{}))
            if (!CategoryEntry::name(entry).isEmpty())
                hints.categoryKeys.insert(
                    CategoryNameKey(ConvertCategoryName(CategoryEntry::name(entry))));
        for (const auto& [table, orderB] : orders_) {
            hints.categoryKeys.insert(CategoryNameKey(table));
            hints.orderB.insert(CategoryNameKey(table), orderB);
        }
        return hints;
    }
    std::optional<QString> entryOf(const QString& table) {
        if (!entries()) return std::nullopt;
        for (const QString& entry : *entries_)
            if (SameCategoryName(CategoryEntry::name(entry), table)) return entry;
        return std::nullopt;
    }

private:
    bool read_ = false;
    std::optional<QStringList> entries_;
    QList<QPair<QString, bool>> orders_;
};

QString keyOfEntry(const QString& entry) { return CategoryNameKey(CategoryEntry::name(entry)); }

// Completes the category list of `plan` for `tables`: where the list did not read whole, the
// entries the program holds in memory stand in for those that did not read; then each table
// that no entry names gets the entry in memory, else (where the list did not read whole) the
// backup's, else a new category's. Then the tables, each once, in the order of the first entry
// that names it.
void completeList(Plan& plan, const QStringList& tables, bool listWhole,
                  const QStringList& inMemory, Report& report) {
    const auto listed = [&plan](const QString& entry) {
        return std::any_of(plan.entries.begin(), plan.entries.end(),
                           [&](const Entry& e) { return e.text == entry; });
    };
    if (!listWhole)
        for (const QString& entry : inMemory)
            if (!listed(entry)) plan.entries.append({std::nullopt, entry});

    QHash<QString, QString> tableOfKey;
    for (const QString& table : tables) tableOfKey.insert(CategoryNameKey(table), table);
    QSet<QString> named;
    for (const Entry& entry : plan.entries) named.insert(keyOfEntry(entry.text));
    BackupList backup;
    for (const QString& table : tables) {
        if (named.contains(CategoryNameKey(table))) continue;
        const auto remembered =
            std::find_if(inMemory.begin(), inMemory.end(),
                         [&](const QString& e) { return keyOfEntry(e) == CategoryNameKey(table); });
        if (remembered != inMemory.end()) {
            plan.entries.append({std::nullopt, *remembered});
        } else if (const std::optional<QString> kept =
                       listWhole ? std::nullopt : backup.entryOf(table)) {
            plan.entries.append({std::nullopt, *kept});
            report.fromBackup.append(table);
        } else {
            plan.entries.append(
                {std::nullopt, CategoryEntry::compose(table, QStringLiteral("0"), {})});
            (listWhole ? report.addedToList : report.madeAnew).append(table);
        }
        named.insert(CategoryNameKey(table));
    }

    for (const Entry& entry : plan.entries) {
        const QString table = tableOfKey.take(keyOfEntry(entry.text));
        if (!table.isEmpty()) plan.tables.append(table);
    }
    // The table for rows whose table could not be told is a message of its own.
    for (const QString& own : {report.unplacedTable, report.apartTable}) {
        report.addedToList.removeAll(own);
        report.madeAnew.removeAll(own);
    }
}

// Adds the entries that the list's pages give and the plan lacks, under their rowids.
void addPageEntries(Plan& plan, const ItemPageRows::Scan& scan) {
    QSet<qint64> rowids;
    for (const Entry& entry : plan.entries)
        if (entry.rowid) rowids.insert(*entry.rowid);
    for (const auto& [rowid, text] : scan.categoryEntries)
        if (!rowids.contains(rowid)) plan.entries.append({rowid, text});
}

// A name for a table of the salvage's own, unlike every table of the fresh file and every
// category of the plan.
QString freeTableName(const QString& base, const PageRowPlacement& placement, const Plan& plan) {
    QSet<QString> keys;
    for (const Entry& entry : plan.entries) keys.insert(keyOfEntry(entry.text));
    QString name = base;
    for (int n = 2; placement.hasTable(name) || keys.contains(CategoryNameKey(name)); ++n)
        name = base + QStringLiteral(" %1").arg(n);
    return name;
}

// The plan of a salvage from the pages alone: the category list as they give it, the item
// tables of the readable schema and of every category the list names (every category of the
// backup's list too where neither the schema nor the list reads whole). Tables that rows need
// beyond these are made as the rows come.
Plan planSalvage(const ItemPageRows::Scan& scan, Report& report) {
    Plan plan;
    addPageEntries(plan, scan);
    report.listEntriesFromFile = int(plan.entries.size());
    QStringList tables = scan.tables;
    const auto known = [&tables](const QString& table) {
        return std::any_of(tables.begin(), tables.end(),
                           [&](const QString& t) { return SameCategoryName(t, table); });
    };
    const auto addTableOf = [&](const QString& entry) {
        if (const QString table = ConvertCategoryName(CategoryEntry::name(entry));
            !table.isEmpty() && !known(table) &&
            !SameCategoryName(table, ItemSchema::kCategoryList))
            tables.append(table);
    };
    // A category whose schema row was lost is a category still, rows or none.
    for (const Entry& entry : plan.entries) addTableOf(entry.text);
    // Only where neither the schema nor the list reads whole can a category lack both.
    if (!scan.schemaRead && !scan.categoryListWhole) {
        BackupList backup;
        for (const QString& entry : backup.entries().value_or(QStringList{})) addTableOf(entry);
    }
    // A store always has a category; a new one starts with the bare "None".
    if (tables.isEmpty() && plan.entries.isEmpty()) {
        plan.entries.append({std::nullopt, ItemSchema::kFirstCategory});
        tables.append(ItemSchema::kFirstCategory);
    }
    plan.listWhole = scan.categoryListWhole;
    report.notCarried = scan.notCarried;
    completeList(plan, tables, scan.categoryListWhole, {}, report);
    return plan;
}

// The tables that lost rows are those the pages name: a page of their tree did not read, or a
// leaf of theirs lost rows. A table that SQL could not read whole but whose pages all read lost
// nothing once the pages gave what SQL could not reach. The category list lost entries where it
// did not read whole and its pages were not found whole by their shape, or a table had no entry
// in it.
void nameTablesThatLostRows(const ItemPageRows::Scan& scan, const PageRowPlacement& placement,
                            const Plan& plan, Report& report) {
    QStringList named;
    for (const QString& lost : scan.lostTables) {
        const QString table = placement.tableOfName(lost);
        if (!table.isEmpty() && !named.contains(table)) named.append(table);
    }
    report.notReadWhole.removeIf([&](const QString& table) {
        return table != ItemSchema::kCategoryList && !named.contains(table);
    });
    for (const QString& table : named)
        if (!report.notReadWhole.contains(table) && !report.notReached.contains(table))
            report.notReadWhole.append(table);
    if (!plan.listWhole && !report.notReadWhole.contains(ItemSchema::kCategoryList) &&
        (!scan.categoryListShaped || !report.madeAnew.isEmpty() || !report.fromBackup.isEmpty()))
        report.notReadWhole.append(ItemSchema::kCategoryList);
}

}  // namespace

ItemPageRows::Hints DatabaseSalvage::backupHints() { return BackupList().hints(); }

std::optional<Plan> DatabaseSalvage::planCopy(
    Database& source, const std::function<const ItemPageRows::Scan*()>& scanOfPages,
    Report& report, QStringList& inSource) {
    const auto readFailed = [&] {
        if (source.cause() == Database::Cause::IoError)
            report.readError = DatabaseCopy::systemSaid(source);
        return std::nullopt;
    };
    QStringList others;
    const std::optional<QStringList> found = DatabaseCopy::categoryTables(source, &others);
    if (!found || !source.TableExists(ItemSchema::kCategoryList)) return readFailed();
    inSource = *found;
    QStringList tables = *found;
    // A table whose statement no longer names the item columns (a byte of it damaged) is read
    // from its pages, where the places of its columns, or its rows, tell whether it holds items.
    if (!others.isEmpty())
        if (const ItemPageRows::Scan* scan = scanOfPages()) {
            for (const QString& table : scan->tables)
                if (!tables.contains(table)) tables.append(table);
            report.notCarried = scan->notCarried;
        }

    Plan plan;
    // A row whose name is no text (a zeroed cell reads as one without a value) is no entry,
    // and the list did not read whole.
    bool unread = false;
    TableSalvage list(source, ItemSchema::kCategoryList, {kName}, [&](const RecordSet& row) {
        if (DatabaseCopy::entryUnread(row.field(kName)))
            unread = true;
        else
            plan.entries.append({row.int64Value(kRowid), row.stringValue(kName)});
        return true;
    });
    if (!list.run()) {
        report.readError = list.readError();
        return std::nullopt;
    }
    bool whole = list.whole() && !unread;
    if (!whole) {
        report.notReadWhole.append(ItemSchema::kCategoryList);
        if (const ItemPageRows::Scan* scan = scanOfPages()) {
            addPageEntries(plan, *scan);
            whole = scan->categoryListWhole;
        }
    }
    plan.listWhole = whole;
    plan.inMemory = Globals::categories.mid(1);
    completeList(plan, tables, whole, plan.inMemory, report);
    return plan;
}

bool DatabaseSalvage::copyTable(Database& source, Database& target, const QString& table,
                                Written& written, Report& report, PageRowPlacement& placement,
                                bool& byRun, bool readBefore) {
    if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A)) return false;
    placement.addTable(table);
    qint64 count = 0;
    QString copyReadError;
    const QString copyRun = DatabaseCopy::copyRunStatement(table);
    // A run of rows whose keys check out, copied as a sound table is. A connection that met
    // a page that does not read writes nothing more, so a run that does not copy whole ends
    // the copy, and byRun is set false for it to be made again row by row.
    const auto copy = [&](qint64 from, int rows, qint64 last) {
        if (!target.SQLExecute(copyRun, {from, rows})) {
            if (target.cause() == Database::Cause::IoError)
                copyReadError = DatabaseCopy::systemSaid(target);
            else if (target.cause() != Database::Cause::DiskFull)
                byRun = false;
            return false;
        }
        const std::optional<qint64> copied = placement.alreadyWritten(table, from, last);
        if (!copied) return false;
        count += *copied;
        return true;
    };
    TableSalvage rows(source, table, DatabaseCopy::kCopiedColumns, [&](const RecordSet& row) {
        if (row.stringValue(kName).isEmpty()) return true;
        // Each row keeps its rowid, which another running copy may hold for an item it shows.
        ItemRecord::Fields fields = ItemRecord::copyFields(row);
        fields.prepend({kRowid, row.int64Value(kRowid)});
        if (!ItemStore::insertFields(target, table, fields)) return false;
        // A row read column by column lacks the columns that did not read.
        QStringList lost;
        for (const QString& column : DatabaseCopy::kCopiedColumns)
            if (!row.hasField(column)) lost.append(column);
        const QString category = QStringLiteral("Category");
        placement.alreadyRead(table, row.int64Value(kRowid), lost,
                              row.hasField(category) ? row.field(category) : QVariant());
        ++count;
        return true;
    }, byRun ? TableSalvage::CopyRun(copy) : TableSalvage::CopyRun(), readBefore);
    if (!rows.run()) {
        report.readError = rows.readError().isEmpty() ? copyReadError : rows.readError();
        return false;
    }
    if (!rows.whole())
        (rows.reached() == 0 ? report.notReached : report.notReadWhole).append(table);
    report.lostFields.append(rows.lost());
    written.append({table, count});
    return true;
}

bool DatabaseSalvage::placePageRows(ItemPageRows& pages, PageRowPlacement& placement, Plan& plan,
                                    Written& written, Report& report) {
    QStringList made;
    // The table of the given name made when first needed.
    const auto own = [&](QString& table, const QString& base) {
        if (table.isEmpty()) {
            table = freeTableName(base, placement, plan);
            if (!DatabaseCopy::makeTable(placement.fresh(), table, written, placement))
                return QString();
            made.append(table);
        }
        return table;
    };
    // Deleted rows that SQL read through a link to a free page stay deleted, before the rows
    // of the pages take their rowids.
    const std::optional<qint64> freed =
        RowBelonging::dropFreed(placement, pages.scan().freedRows, written);
    if (!freed) return false;
    report.deletedLeftOut = *freed;
    // Records that are no items, read by SQL as a table's rows, go before the table's own rows
    // come from the pages: those keep their rowids.
    const std::optional<QList<QPair<QString, qint64>>> notItems =
        RowBelonging::dropNotItems(placement, pages.scan().notItems, written);
    if (!notItems) return false;
    report.notItemRows = *notItems;
    const bool rowsPlaced = pages.eachRow(
        [&](ItemPageRows::Row&& row) {
            QString table;
            if (row.garbage) {
                // SQL read the same bytes into the table where the page lies in its tree.
                const QString there = placement.tableFor(row);
                const QString name = row.fields.value(0).second.toString();
                if (!there.isEmpty() && placement.holds(there, row.rowid, name) &&
                    !RowBelonging::dropRow(placement, there, row.rowid, name, written))
                    return false;
                table = own(report.unplacedTable, QStringLiteral("Recovered"));
                ++report.garbageRows;
            } else if (row.apart) {
                // A row SQL or a tree already gave is a stale copy of a live row.
                const QString named = placement.tableNamed(ConvertCategoryName(row.category));
                if (!named.isEmpty() &&
                    placement.holds(named, row.rowid, row.fields.value(0).second.toString()))
                    return true;
                table = own(report.apartTable, QStringLiteral("Possibly Deleted"));
            } else if (row.untold) {
                table = own(report.unplacedTable, QStringLiteral("Recovered"));
                ++report.untoldRows;
                ++report.unplacedRows;
            } else {
                table = placement.tableFor(row);
                const QString category = ConvertCategoryName(row.category);
                if (table.isEmpty() && (category.trimmed().isEmpty() ||
                                        SameCategoryName(category, ItemSchema::kCategoryList))) {
                    table = own(report.unplacedTable, QStringLiteral("Recovered"));
                    ++report.unplacedRows;
                } else if (table.isEmpty()) {
                    if (!DatabaseCopy::makeTable(placement.fresh(), category, written, placement))
                        return false;
                    made.append(category);
                    table = category;
                }
            }
            return !table.isEmpty() && placement.place(row, table);
        },
        [&placement](const QString& table, qint64 rowid) {
            const QString named = placement.tableNamed(table);
            return named.isEmpty() || placement.wants(named, rowid);
        });
    if (!rowsPlaced) return false;
    // Every table, those a statement read whole too, keeps live only the rows that say they
    // belong there.
    QStringList tables = placement.tables();
    tables.sort();
    for (const QString& table : tables) {
        if (table == report.unplacedTable || table == report.apartTable) continue;
        const std::optional<qint64> moved = RowBelonging::sortOut(
            placement, table,
            [&] { return own(report.unplacedTable, QStringLiteral("Recovered")); },
            [&](const QString& item) {
                // What it was kept without is told where it now is.
                for (Report::LostFields& lost : report.lostFields)
                    if (lost.table == table && lost.item == item) lost.table = report.unplacedTable;
            },
            written);
        if (!moved) return false;
        if (*moved > 0) report.foreignRows.append({table, *moved});
    }
    const ItemPageRows::Scan& scan = pages.scan();
    report.headerDamaged = scan.headerDamaged;
    report.pageSizeRead = scan.pageSize;
    report.reservedRead = scan.reserved;
    completeList(plan, made, plan.listWhole, plan.inMemory, report);

    for (const auto& [table, count] : placement.placed()) {
        for (auto& entry : written)
            if (entry.first == table) entry.second += count;
        // A table whose tree gave nothing but whose rows came from the pages is not empty.
        if (report.notReached.removeAll(table) > 0) report.notReadWhole.append(table);
    }
    for (const PageRowPlacement::Partial& item : placement.completed()) {
        for (Report::LostFields& lost : report.lostFields)
            if (lost.table == item.table && lost.item == item.item)
                for (const QString& column : item.columns) lost.columns.removeAll(column);
        report.lostFields.removeIf(
            [](const Report::LostFields& lost) { return lost.columns.isEmpty(); });
    }
    // Rows kept apart are told apart.
    for (const auto& placed : placement.placed())
        if (placed.first != report.apartTable)
            report.fromPages.append(placed);
        else
            report.apartRows = placed.second;
    for (const PageRowPlacement::Partial& item : placement.partial()) {
        const auto told =
            std::find_if(report.lostFields.begin(), report.lostFields.end(),
                         [&](const Report::LostFields& lost) {
                             return lost.table == item.table && lost.item == item.item;
                         });
        if (told == report.lostFields.end()) {
            report.lostFields.append({item.table, item.item, item.columns, item.page});
            continue;
        }
        for (const QString& column : item.columns)
            if (!told->columns.contains(column)) told->columns.append(column);
        std::sort(told->columns.begin(), told->columns.end(),
                  [](const QString& a, const QString& b) {
                      return DatabaseCopy::kCopiedColumns.indexOf(a) <
                             DatabaseCopy::kCopiedColumns.indexOf(b);
                  });
        if (item.page != 0) told->page = item.page;
    }
    report.unreadablePages = pages.scan().unreadablePages;
    report.lostFrom = pages.scan().lostFrom;
    report.lostTo = pages.scan().lostTo;
    nameTablesThatLostRows(scan, placement, plan, report);
    for (const ItemPageRows::Scan::Doubt& doubt : scan.doubted) {
        const QString table = placement.tableOfName(doubt.table);
        report.doubtedFields.append(
            {table.isEmpty() ? doubt.table : table, doubt.name, doubt.columns, doubt.page});
    }
    return true;
}

Outcome DatabaseSalvage::salvagePages(const QString& damaged, const QString& target,
                                      Report& report) {
    ItemPageRows pages;
    const bool opened = pages.open(damaged, BackupList().hints());
    const auto readFailed = [&] {
        if (pages.readError() == 0) return false;
        report.readError = DatabaseCopy::systemSaid(pages.readError());
        return true;
    };
    if (readFailed()) return Outcome::ReadError;
    if (!opened) return Outcome::ReadFailed;
    report.damaged = true;
    Plan plan = planSalvage(pages.scan(), report);
    return DatabaseCopy::writeFresh(
        target,
        [&](Database& fresh, Written& written) {
            PageRowPlacement placement(fresh);
            for (const QString& table : plan.tables)
                if (!DatabaseCopy::makeTable(fresh, table, written, placement)) return false;
            return placePageRows(pages, placement, plan, written, report) && !readFailed() &&
                   DatabaseCopy::copyCategoryList(fresh, plan.entries, written);
        },
        report.readError);
}
