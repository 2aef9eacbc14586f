/*
 * Reads and writes the item database through platform::Database: the category list addressed by
 * rowid, one table per category, single items, and the stock-and-sales change a sale makes. Table
 * names are quoted before they go into SQL text, and values go in as bound parameters. Commits go
 * through commitStamped, which writes a change stamp only after a commit succeeds and marks the
 * backup as due. lastUpdate_ carries the last stamp between CommitWithStamp and stampChange.
 */
#include "store/ItemStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SqlValue.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"

using platform::Database;
using platform::RecordSet;

namespace {

const QString kName = QStringLiteral("Name");
const QString kQuantity = QStringLiteral("Quantity");
const QString kDescription = QStringLiteral("Description");
const QString kImage = QStringLiteral("Image");
const QString kStockMark = QStringLiteral("stock change");

QString quoted(const QString& table) { return Database::QuoteIdentifier(table); }

// These are the bounds of the 32-bit Quantity count, held as qint64 so that a 64-bit difference
// can be clamped to them directly.
constexpr qint64 kCountMin = std::numeric_limits<std::int32_t>::min();
constexpr qint64 kCountMax = std::numeric_limits<std::int32_t>::max();

// stock - units, exactly, then into the 32-bit range.
int lowered(qint64 stock, qint64 units) {
    qint64 difference = 0;
    // If the 64-bit subtraction overflows, the true result lies past the bound on the side
    // opposite to units. For example, stock at the qint64 minimum with units 1 gives kCountMin.
    if (__builtin_sub_overflow(stock, units, &difference)) return units > 0 ? kCountMin : kCountMax;
    // Stock 5 with units 10 gives -5. Stock at kCountMax with units -3 gives kCountMax, not a
    // wrapped value.
    return int(std::clamp(difference, kCountMin, kCountMax));
}

double raised(double sales, double sold) {
    // The sum of the two doubles is held to the same bounds as the stock count.
    return std::clamp(sales + sold, double(kCountMin), double(kCountMax));
}

}  // namespace

// The category list.

std::optional<QStringList> ItemStore::categoryEntries(Database& db) {
    // An empty optional means the list could not be selected, which is kept distinct from a list
    // with no entries.
    const std::optional<QList<CategoryListRow>> rows = categoryListRows(db);
    if (!rows) return std::nullopt;
    QStringList entries;
    for (const CategoryListRow& row : *rows) entries.append(row.entry);
    return entries;
}

std::optional<QList<ItemStore::CategoryListRow>> ItemStore::categoryListRows(Database& db) {
    // Rows come in rowid order, each paired with its rowid so that rewriteCategoryEntry and
    // removeCategoryEntry can address it.
    std::optional<RecordSet> list =
        db.SelectRows(ItemSchema::kCategoryList, {}, {}, QStringLiteral("rowid"));
    if (!list) return std::nullopt;
    QList<CategoryListRow> rows;
    for (; !list->eof(); list->moveNext()) rows.append({list->rowid(), list->stringValue(kName)});
    return rows;
}

bool ItemStore::createCategoryList(Database& db) {
    return db.SQLExecute(ItemSchema::createCategoryList());
}

bool ItemStore::addCategoryEntry(Database& db, const QString& entry) {
    return db.InsertRecord(ItemSchema::kCategoryList, {{kName, entry}});
}

bool ItemStore::rewriteCategoryEntry(Database& db, qint64 rowid, const QString& entry) {
    return db.SQLExecute(QStringLiteral("UPDATE ") + quoted(ItemSchema::kCategoryList) +
                             QStringLiteral(" SET Name = ? WHERE rowid = ?"),
                         {entry, rowid});
}

bool ItemStore::removeCategoryEntry(Database& db, qint64 rowid) {
    return db.SQLExecute(QStringLiteral("DELETE FROM ") + quoted(ItemSchema::kCategoryList) +
                             QStringLiteral(" WHERE rowid = ?"),
                         {rowid});
}

// The category tables.

bool ItemStore::createCategoryTable(Database& db, const QString& table, ColumnOrder order) {
    return db.SQLExecute(order == ColumnOrder::A ? ItemSchema::createTableOrderA(table)
                                                 : ItemSchema::createTableOrderB(table));
}

bool ItemStore::dropCategoryTable(Database& db, const QString& table) {
    return db.SQLExecute(QStringLiteral("DROP TABLE ") + quoted(table));
}

std::optional<qint64> ItemStore::itemCount(Database& db, const QString& table) {
    const std::optional<RecordSet> rows =
        db.SQLSelect(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table));
    if (!rows || rows->eof()) return std::nullopt;
    return platform::SqlValue::toInt64(rows->field(0));
}

std::optional<RecordSet> ItemStore::allItems(Database& db, const QString& table) {
    return db.SQLSelect(QStringLiteral("SELECT * FROM ") + quoted(table));
}

// Items.

std::optional<RecordSet> ItemStore::selectByName(Database& db, const QString& table,
                                                 const QString& name) {
    return db.SelectRows(table, QStringLiteral("Name = ?"), {name});
}

std::optional<RecordSet> ItemStore::selectByRowid(Database& db, const QString& table,
                                                  qint64 rowid) {
    return db.SelectRows(table, QStringLiteral("rowid = ?"), {rowid});
}

bool ItemStore::insertItem(Database& db, const QString& table, const ItemRecord& item) {
    return insertFields(db, table, item.fields());
}

bool ItemStore::insertFields(Database& db, const QString& table, const ItemRecord::Fields& fields) {
    return db.InsertRecord(table, fields);
}

bool ItemStore::writeItem(RecordSet& row, const ItemRecord& item) {
    for (const auto& [column, value] : item.fields()) row.setField(column, value);
    // Setting this after the loop makes an empty image stored as NULL, whatever value the fields
    // gave that column.
    if (item.image.isEmpty()) row.setField(kImage, QVariant());
    return row.update();
}

bool ItemStore::setStock(RecordSet& item, int count) {
    item.setField(kQuantity, count);
    return item.update();
}

bool ItemStore::removeItem(Database& db, const QString& table, qint64 rowid, const QString& name) {
    std::optional<RecordSet> item = selectByRowid(db, table, rowid);
    // A rowid freed by a removal can be given to another item, so the delete runs only when the
    // row exists and still bears the expected name.
    return item && !item->eof() && item->stringValue(kName) == name && item->deleteRecord();
}

bool ItemStore::hasItemColumns(Database& db, const QString& table) {
    // LIMIT 0 reads no rows; the statement only succeeds when all three columns exist, so
    // has_value answers the question.
    return db
        .SQLSelect(QStringLiteral("SELECT Name, Quantity, Description FROM ") + quoted(table) +
                   QStringLiteral(" LIMIT 0"))
        .has_value();
}

ItemStore::StockChange ItemStore::changeStockAndSales(Database& db, const QString& table,
                                                      qint64 rowid, const QString& name,
                                                      double quantity, qint64* changedRowid) {
    // The mark takes the write lock, so the row read is the row written.
    Database::Mark mark(db, kStockMark);
    if (!mark.taken()) return StockChange::Failed;
    // Every return passes through end. A Changed outcome is kept only if the mark releases; any
    // other outcome, or a failed release, undoes the mark, and a Changed whose release failed
    // becomes Failed.
    const auto end = [&mark](StockChange outcome) {
        if (outcome == StockChange::Changed && mark.release()) return outcome;
        mark.undo();
        return outcome == StockChange::Changed ? StockChange::Failed : outcome;
    };

    // A rowid freed by a removal can be given to another item, so the row must still bear the
    // name; else the item is found by its name, as a sale recorded without its rowid finds it.
    // Its statements are kept prepared: a sale runs them for every line.
    std::optional<RecordSet> row =
        db.SelectRowsKept(table, QStringLiteral("rowid = ? AND Name = ?"), {rowid, name});
    if (row && row->eof())
        row = db.SelectRowsKept(table, QStringLiteral("Name = ?"), {name}, QStringLiteral("rowid"));
    // A failed select on a table that no longer exists means the item's category is gone, so the
    // item is too; any other failure is Failed.
    if (!row) return end(db.TableExists(table) ? StockChange::Failed : StockChange::ItemGone);
    if (row->eof()) return end(StockChange::ItemGone);

    // The stock counts whole units (the quantity cut toward zero); the unit sales take the
    // quantity as it is.
    const auto units =
        static_cast<qint64>(std::clamp(std::trunc(quantity), -0x1p63, 0x1p63 - 1024));
    const int stock = lowered(row->int64Value(kQuantity), units);
    const QString details = row->stringValue(kDescription);
    // The full quantity, fraction included, is added to the UnitSales part: with sales 10 and
    // quantity 2.5, sales become 12.5 while stock falls by 2.
    const double sales =
        raised(ItemRecord::detailsValue(details, DetailsPart::UnitSales), quantity);
    const QString newDetails =
        ItemRecord::withDetailsPart(details, DetailsPart::UnitSales, platform::Str(sales));
    const bool written =
        db.SQLExecuteKept(QStringLiteral("UPDATE ") + quoted(table) +
                              QStringLiteral(" SET Quantity = ?, Description = ? WHERE rowid = ?"),
                          {stock, newDetails, row->rowid()});
    if (written && changedRowid) *changedRowid = row->rowid();
    return end(written ? StockChange::Changed : StockChange::Failed);
}

// The commit.

bool ItemStore::CommitWithStamp() {
    // Copying the shared pointer keeps the database alive for the length of the commit.
    const std::shared_ptr<Database> db = Globals::thedatabase;
    if (!db) return false;

    const std::optional<double> stamp = commitStamped(*db, lastUpdate_);
    if (!stamp) {
        platform::Alerts::beep();
        platform::Alerts::message(
            QStringLiteral("The changes could not be saved to the item database."));
        return false;
    }
    // Only a successful commit advances lastUpdate_, so a failed commit leaves the known stamp as
    // it was.
    lastUpdate_ = *stamp;
    return true;
}

std::optional<double> ItemStore::commitStamped(Database& db, double known) {
    // The time is taken before the commit, so a slow commit does not move it.
    const double now = platform::Clock::totalSeconds();
    // After a failed commit the transaction is rolled back and no stamp is written.
    if (!db.Commit()) {
        db.Rollback();
        return std::nullopt;
    }
    // A stamp that cannot be written costs only the other copies' reload; the commit stands,
    // so the backup must still follow it.
    const double stamp = writeStamp(now, known);
    Globals::databasechanged_bak = true;
    return stamp;
}

double ItemStore::writeStamp(double now, double known) {
    // If the stored stamp cannot be read, the known one is used. The stamp never goes back: with a
    // last stamp of 100 and now at 99, the new stamp is 100 + kStampStep.
    const double last = std::max(known, DatabaseStamp::read().value_or(known));
    const double stamp = std::max(now, last + kStampStep);
    DatabaseStamp::write(stamp);
    return stamp;
}

void ItemStore::stampChange() {
    // This writes a stamp without a commit, advancing lastUpdate_ by the same rule that
    // commitStamped uses.
    lastUpdate_ = writeStamp(platform::Clock::totalSeconds(), lastUpdate_);
}
