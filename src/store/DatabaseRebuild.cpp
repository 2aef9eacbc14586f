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
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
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
#include "store/ItemPageRows.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PageRowPlacement.h"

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
    // Whether the list read whole, and the list in memory, for the tables rows from the pages
    // add.
    bool listWhole = true;
    QStringList inMemory;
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

// The category list: the file's readable entries, then those its pages give; then the list
// completed for every table of the file. Tables that rows from the pages need are added as
// they come (placePageRows).
std::optional<Plan> planCopy(Database& source, const ItemPageRows::Scan* scan, Report& report,
                             QStringList& inSource) {
    const std::optional<QStringList> found = categoryTables(source);
    if (!found || !source.TableExists(ItemSchema::kCategoryList)) return std::nullopt;
    inSource = *found;

    Plan plan;
    TableSalvage list(source, ItemSchema::kCategoryList, {kName}, [&plan](const RecordSet& row) {
        plan.entries.append({row.int64Value(kRowid), row.stringValue(kName)});
        return true;
    });
    list.run();
    bool whole = list.whole();
    if (!whole) {
        report.notReadWhole.append(ItemSchema::kCategoryList);
        if (scan) {
            addPageEntries(plan, *scan);
            whole = scan->categoryListWhole;
        }
    }
    plan.listWhole = whole;
    plan.inMemory = Globals::categories.mid(1);
    completeList(plan, *found, whole, plan.inMemory, report);
    return plan;
}

bool copyTable(Database& source, Database& target, const QString& table, Written& written,
               Report& report, PageRowPlacement& placement) {
    if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A)) return false;
    placement.addTable(table);
    qint64 count = 0;
    TableSalvage rows(source, table, kCopiedColumns, [&](const RecordSet& row) {
        if (row.stringValue(kName).isEmpty()) return true;
        // Each row keeps its rowid, which another running copy may hold for an item it shows.
        ItemRecord::Fields fields = ItemRecord::copyFields(row);
        fields.prepend({kRowid, row.int64Value(kRowid)});
        if (!ItemStore::insertFields(target, table, fields)) return false;
        // A row read column by column lacks the columns that did not read.
        QStringList lost;
        for (const QString& column : kCopiedColumns)
            if (!row.hasField(column)) lost.append(column);
        placement.alreadyRead(table, row.int64Value(kRowid), row.stringValue(kName), lost);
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

// The source file, attached to the fresh file's connection for a copy by one statement per
// table.
const QString kSource = QStringLiteral("source");

// Opens the source file on the fresh file's connection, before the fresh file's transaction.
bool attachSource(Database& fresh, const QString& source) {
    return fresh.AttachReadOnly(source, kSource) && fresh.addReaderFunctions();
}

// Copies a table in one statement, each row under its rowid with its values as copyTable stores
// them; only for a file that reads back sound, where every row reads whole. False when the
// statement fails.
bool copyWholeTable(Database& fresh, const QString& table, Written& written,
                    PageRowPlacement& placement) {
    // Each value as ItemRecord::copyFields reads it from a record set.
    const QString copy =
        QStringLiteral(
            "INSERT INTO main.%1 (rowid, Name, Searchterms, ID, Category, Price, Quantity, Image, "
            "Description) SELECT rowid, reader_text(Name), reader_lower(Name), reader_upper(ID), "
            "reader_text(Category), reader_real(Price), reader_int32(Quantity), "
            "reader_blob_or_null(Image), reader_text(Description) FROM %2.%1 WHERE "
            "reader_text(Name) <> '' ORDER BY rowid")
            .arg(quoted(table), quoted(kSource));
    if (!ItemStore::createCategoryTable(fresh, table, ItemStore::ColumnOrder::A) ||
        !fresh.SQLExecute(copy))
        return false;
    placement.addTable(table);
    written.append({table, fresh.changes()});
    return true;
}

// A table of the fresh file that no table of the source fills.
bool makeTable(Database& target, const QString& table, Written& written,
               PageRowPlacement& placement) {
    if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A)) return false;
    placement.addTable(table);
    written.append({table, 0});
    return true;
}

// Writes the rows from the pages that the copy does not hold yet, each as it is read, and tells
// what came of them. A row goes to the table whose tree reaches its page, else to the table its
// Category column names, made when there is none; a row that may have been deleted, one whose
// Category and ID cannot be told apart and one that names no category go to tables of their
// own. The category list of `plan` is completed for the tables made.
bool placePageRows(ItemPageRows& pages, PageRowPlacement& placement, Plan& plan, Written& written,
                   Report& report) {
    QStringList made;
    // The table of the given name made when first needed.
    const auto own = [&](QString& table, const QString& base) {
        if (table.isEmpty()) {
            table = freeTableName(base, placement, plan);
            if (!makeTable(placement.fresh(), table, written, placement)) return QString();
            made.append(table);
        }
        return table;
    };
    const bool rowsPlaced = pages.eachRow(
        [&](ItemPageRows::Row&& row) {
            QString table;
            if (row.apart) {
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
                    if (!makeTable(placement.fresh(), category, written, placement)) return false;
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
    for (const PageRowPlacement::Partial& item : placement.partial())
        report.lostFields.append({item.table, item.item, item.columns});
    report.unreadablePages = pages.scan().unreadablePages;
    report.lostFrom = pages.scan().lostFrom;
    report.lostTo = pages.scan().lostTo;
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

// Writes into a new database file at `target` with `fill`, then commits, closes and checks it.
// On failure no file is left at `target`.
Outcome writeFresh(const QString& target, const std::function<bool(Database&, Written&)>& fill) {
    Written written;
    bool copied = false;
    // The fresh file's last failure, taken before the next call answers for it.
    const auto diskFull = [](const Database& fresh) {
        return fresh.cause() == Database::Cause::DiskFull;
    };
    bool full = false;
    {
        Database fresh;
        if (!fresh.CreateDatabaseFile(target))
            return diskFull(fresh) ? Outcome::DiskFull : Outcome::WriteFailed;
        copied = fill(fresh, written) && fresh.Commit();
        full = diskFull(fresh);
        // A copy that went wrong is not committed by the close.
        if (!copied) fresh.Rollback();
        copied = fresh.Close() && copied;
        full = full || diskFull(fresh);
    }
    copied = copied && checksOut(target, written);
    if (!copied) ItemSchema::removeDatabaseFile(target);
    if (copied) return Outcome::Rebuilt;
    return full ? Outcome::DiskFull : Outcome::WriteFailed;
}

// How copyInto reads the tables of the source: in one statement each, for a file that reads
// back sound; or row by row, so that every row that reads is kept.
enum class Way { ByStatement, ByRow };

// Writes the copy of `source` into a new database file at `target`, committed, closed and
// checked. Over a damaged file, the rows SQL cannot reach come from its pages.
Outcome copyInto(Database& source, const QString& target, Report& report, Way way) {
    ItemPageRows pages;
    const bool scanned = report.damaged && pages.open(source.path(), BackupList().hints());
    QStringList inSource;
    std::optional<Plan> plan =
        planCopy(source, scanned ? &pages.scan() : nullptr, report, inSource);
    if (!plan) return Outcome::ReadFailed;

    return writeFresh(target, [&](Database& fresh, Written& written) {
        PageRowPlacement placement(fresh);
        if (way == Way::ByStatement && !attachSource(fresh, source.path())) return false;
        for (const QString& table : plan->tables) {
            const bool made = !inSource.contains(table)
                                  ? makeTable(fresh, table, written, placement)
                              : way == Way::ByStatement
                                  ? copyWholeTable(fresh, table, written, placement)
                                  : copyTable(source, fresh, table, written, report, placement);
            if (!made) return false;
        }
        return (!scanned || placePageRows(pages, placement, *plan, written, report)) &&
               copyCategoryList(fresh, plan->entries, written) && copyCommitMark(source, fresh);
    });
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
            !table.trimmed().isEmpty() && !known(table) &&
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
    completeList(plan, tables, scan.categoryListWhole, {}, report);
    if (!scan.categoryListWhole) report.notReadWhole.append(ItemSchema::kCategoryList);
    return plan;
}

// Writes a fresh store at `target` from the pages of the file at `damaged` alone.
Outcome salvagePages(const QString& damaged, const QString& target, Report& report) {
    ItemPageRows pages;
    if (!pages.open(damaged, BackupList().hints())) return Outcome::ReadFailed;
    report.damaged = true;
    Plan plan = planSalvage(pages.scan(), report);
    return writeFresh(target, [&](Database& fresh, Written& written) {
        PageRowPlacement placement(fresh);
        for (const QString& table : plan.tables)
            if (!makeTable(fresh, table, written, placement)) return false;
        return placePageRows(pages, placement, plan, written, report) &&
               copyCategoryList(fresh, plan.entries, written);
    });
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
    if (!hold.taken())
        return Database::writeLockedByAnotherCopy(live) ? Outcome::HeldByCopy : Outcome::Busy;
    // The whole file is checked on a connection of its own while it is copied as a sound file
    // is, in one statement per table. Damage the copy cannot see (in a page no copied row lies
    // on, say) still keeps the original and the backup made before.
    std::future<std::optional<bool>> check = std::async(std::launch::async, [live] {
        Database checking;
        if (!checking.Connect(live)) return std::optional<bool>();
        return std::optional<bool>(checking.checkWholeFile());
    });
    // Nothing of this program writes the file until the swap: a change is another program's.
    const FileState before = stateOf(live);
    const auto changed = [&] { return stateOf(live) != before; };
    Report report;
    Outcome copied = copyInto(*db, flatten, report, Way::ByStatement);
    const std::optional<bool> sound = check.get();
    const bool damaged = sound ? !*sound : !db->checkWholeFile();
    // A damaged file is copied row by row, so that every row that reads is kept, and read
    // from its pages where SQL does not reach; so is a file whose copy by statements failed,
    // to find out why.
    if (damaged || copied != Outcome::Rebuilt) {
        ItemSchema::removeDatabaseFile(flatten);
        report = Report{};
        report.damaged = damaged;
        copied = copyInto(*db, flatten, report, Way::ByRow);
    }
    // In a damaged file, a schema or category list that SQL cannot read leaves the pages to
    // read from; a sound file without them is no item database to rebuild.
    if (copied == Outcome::ReadFailed && report.damaged) {
        report = Report{};
        copied = salvagePages(live, flatten, report);
    }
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
    const Outcome outcome = salvagePages(damagedPath, freshPath, report);
    if (outcome == Outcome::Rebuilt && out) *out = report;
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

QString DatabaseRebuild::failureMessage(Outcome outcome) {
    switch (outcome) {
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
