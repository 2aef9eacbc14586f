#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "maintenance/ItemRecord.h"
#include "platform/RecordSet.h"

namespace platform {
class Database;
}

// The one home of the item and category SQL: the category list, the category tables, the
// items by table and rowid or by name, the stock and unit-sales change of a sale and its undo,
// and the commit through which every change of the item database becomes permanent. Values are
// always bound and table names quoted; no function commits but the commit itself, so a caller's
// changes land together.
class ItemStore {
public:
    // The category list.

    // One entry of the category list and the rowid it is stored under.
    struct CategoryListRow {
        qint64 rowid = 0;
        QString entry;
    };
    // The entries in the order they were added; none when the list cannot be read (also when
    // the database is not connected).
    static std::optional<QStringList> categoryEntries(platform::Database& db);
    // The same with each entry's rowid, so that one entry can be changed or removed alone.
    static std::optional<QList<CategoryListRow>> categoryListRows(platform::Database& db);
    static bool createCategoryList(platform::Database& db);
    // Adds an entry at the end of the list.
    static bool addCategoryEntry(platform::Database& db, const QString& entry);
    static bool rewriteCategoryEntry(platform::Database& db, qint64 rowid, const QString& entry);
    static bool removeCategoryEntry(platform::Database& db, qint64 rowid);

    // The category tables.

    // Order A puts ID before Category, order B Category before ID (ItemSchema).
    enum class ColumnOrder { A, B };
    static bool createCategoryTable(platform::Database& db, const QString& table,
                                    ColumnOrder order);
    static bool dropCategoryTable(platform::Database& db, const QString& table);
    // The number of rows of a table; none when it cannot be read.
    static std::optional<qint64> itemCount(platform::Database& db, const QString& table);
    // Every row of a table, read-only; none when the select fails.
    static std::optional<platform::RecordSet> allItems(platform::Database& db,
                                                       const QString& table);

    // Items.

    // The item rows of that name in a table, positioned on the first row of that name; none
    // when the select fails (no such table). The set can update and delete its rows.
    static std::optional<platform::RecordSet> selectByName(platform::Database& db,
                                                           const QString& table,
                                                           const QString& name);
    // The item row of that rowid, which the set can update and delete; empty when no row has
    // it, none when the select fails.
    static std::optional<platform::RecordSet> selectByRowid(platform::Database& db,
                                                            const QString& table, qint64 rowid);
    // Inserts a whole item, the picture included, so the picture reaches this row and no
    // earlier row of the same name. False when the insert fails.
    static bool insertItem(platform::Database& db, const QString& table, const ItemRecord& item);
    // Inserts a row of the given columns (a copy made by ItemRecord::copyFields).
    static bool insertFields(platform::Database& db, const QString& table,
                             const ItemRecord::Fields& fields);
    // Writes a whole item over the row `row` (a set made by selectByRowid) stands on, by its
    // rowid; the picture column is written too, so an item without a picture loses the stored
    // one. False, changing nothing, when the row is gone or the write fails.
    static bool writeItem(platform::RecordSet& row, const ItemRecord& item);
    // Sets the stock of the item that `item` (a set made by selectByRowid or selectByName)
    // stands on, by its rowid. False, changing nothing, when the row is gone, the database that
    // made the set is gone or the write fails.
    static bool setStock(platform::RecordSet& item, int count);
    // Removes the row `rowid` of `table` while it still bears `name`: a rowid freed by a
    // removal can be given to a new item, which must stay. False when no such row was removed.
    static bool removeItem(platform::Database& db, const QString& table, qint64 rowid,
                           const QString& name);

    // Whether `table` has the columns a stock change reads and writes.
    static bool hasItemColumns(platform::Database& db, const QString& table);

    // The stock and unit sales of one item: a sale passes the units sold, the undo of a sale
    // the same units negated.
    enum class StockChange {
        Changed,
        // No row of that name (any more), or no such table: nothing changed.
        ItemGone,
        // A statement failed: nothing of this change is left pending, the caller's earlier
        // changes are.
        Failed,
    };
    // Lowers the Quantity by the whole units of `quantity` (cut toward zero) and raises the unit
    // sales (ItemDetails part 4) by `quantity` itself, on exactly one row: the row `rowid` of
    // `table` while it still bears `name`, else the first row (lowest rowid) of that name in that
    // table; pass rowid 0 when it is not known.
    // The stock and the unit sales are clamped to the 32-bit range; the details are written
    // back as four parts (parts after a fourth separator are dropped, missing ones added
    // empty). The read and the write share one savepoint, so no other running copy changes the
    // row in between. Nothing is committed: the caller commits. `changedRowid`, when given,
    // receives the rowid of the row a Changed outcome changed.
    static StockChange changeStockAndSales(platform::Database& db, const QString& table,
                                           qint64 rowid, const QString& name, double quantity,
                                           qint64* changedRowid = nullptr);

    // The commit.

    // Takes the time, commits Globals::thedatabase, and on success writes the database stamp
    // that other running copies watch, marks the database changed for the backup and keeps the
    // stamp as lastUpdate(). The stamp is the later of the time taken and the last stamp
    // (lastUpdate() or the file's) plus a millisecond, so stamps only grow and two commits in
    // one instant are both seen. A commit that finds the file busy waits and asks again
    // (Database::Commit) before it counts as failed. A failed commit rolls back, beeps and says
    // so, leaving lastUpdate(), the stamp and the backup mark alone; false then, and also
    // (silently) when there is no database.
    static bool CommitWithStamp();
    // The commit of `db` with the stamp and the backup mark as CommitWithStamp makes them, `known`
    // standing for the last stamp this program made or saw; silent. The stamp written, none when
    // the commit failed (then rolled back).
    static std::optional<double> commitStamped(platform::Database& db, double known);
    // Writes the stamp for a change made without a commit (a rebuilt file put in place), so
    // that other running copies read the database again; kept as lastUpdate().
    static void stampChange();
    // The database stamp of the last change this program made or saw; 0 before any.
    static double lastUpdate() { return lastUpdate_; }
    static void setLastUpdate(double stamp) { lastUpdate_ = stamp; }

    static constexpr double kStampStep = 0.001;

private:
    static inline double lastUpdate_ = 0;
    // Writes and returns the stamp: `now`, or a millisecond past the last one (`known` or the
    // file's) when that is later.
    static double writeStamp(double now, double known);
};
