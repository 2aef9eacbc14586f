/*
 * Rids a salvaged store's tables of rows that do not belong there, running SQL on the fresh
 * database of a PageRowPlacement. dropRow is the one deletion the other methods go through, and
 * count tallies each change per table in `written`: negative for rows taken out, positive for rows
 * moved in. dropFreed and dropNotItems delete rows a scan listed. sortOut reads a table's Category
 * values, picks those that point elsewhere, then drops each such row its named table already holds
 * or moves it to the table `recovered` gives. A failing statement ends any of them with no result.
 */
#include "store/RowBelonging.h"

#include <QSet>
#include <QVariant>
#include <algorithm>

#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/PageRowPlacement.h"

using platform::Database;

namespace {

QString quoted(const QString& name) { return Database::QuoteIdentifier(name); }

// Adds `change` to the entry for `table`, or appends one, so each table appears once; two drops
// from one table leave a single entry of -2.
void count(RowBelonging::Written& written, const QString& table, qint64 change) {
    for (auto& [name, rows] : written)
        if (name == table) {
            rows += change;
            return;
        }
    written.append({table, change});
}

}  // namespace

bool RowBelonging::dropRow(PageRowPlacement& placement, const QString& table, qint64 rowid,
                           const QString& name, Written& written) {
    Database& fresh = placement.fresh();
    // Matching the name as well as the rowid leaves alone a row that took the rowid under another
    // name; the delete then changes nothing and the tally adds 0.
    if (!fresh.SQLExecute(QStringLiteral("DELETE FROM main.") + quoted(table) +
                              QStringLiteral(" WHERE rowid = ? AND Name = ?"),
                          {rowid, name}))
        return false;
    count(written, table, -fresh.changes());
    return true;
}

std::optional<qint64> RowBelonging::dropFreed(PageRowPlacement& placement,
                                              const QList<ItemPageRows::Scan::Freed>& freed,
                                              Written& written) {
    qint64 dropped = 0;
    for (const ItemPageRows::Scan::Freed& row : freed) {
        const QString table = placement.tableNamed(row.table);
        // A table the placement does not know is skipped, not treated as a failure.
        if (table.isEmpty()) continue;
        if (!dropRow(placement, table, row.rowid, row.name, written)) return std::nullopt;
        // Only rows the delete took out are counted, so a freed row already gone adds 0.
        dropped += placement.fresh().changes();
    }
    return dropped;
}

std::optional<QList<QPair<QString, qint64>>> RowBelonging::dropNotItems(
    PageRowPlacement& placement, const QList<ItemPageRows::Scan::NotItem>& records,
    Written& written) {
    QList<QPair<QString, qint64>> dropped;
    for (const ItemPageRows::Scan::NotItem& record : records) {
        const QString table = placement.tableNamed(record.table);
        if (table.isEmpty() || record.name.isEmpty()) continue;
        if (!dropRow(placement, table, record.rowid, record.name, written)) return std::nullopt;
        // Only tables that lost a row appear in the per-table result.
        if (placement.fresh().changes() > 0) count(dropped, table, placement.fresh().changes());
    }
    return dropped;
}

std::optional<qint64> RowBelonging::sortOut(PageRowPlacement& placement, const QString& table,
                                            const std::function<QString()>& recovered,
                                            const std::function<void(const QString&)>& moved,
                                            Written& written) {
    Database& fresh = placement.fresh();
    // The values of the table's Category column and how many rows hold each.
    QList<QPair<QVariant, qint64>> values;
    qint64 rows = 0;
    if (!fresh.SQLSelectEach(QStringLiteral("SELECT Category, count(*) FROM main.") +
                                 quoted(table) + QStringLiteral(" GROUP BY Category"),
                             {}, [&](const Database::Cursor& row) {
                                 values.append({row.value(0), row.toInt64(1)});
                                 rows += row.toInt64(1);
                             }))
        return std::nullopt;
    const auto names = [&](const QVariant& value) {
        // A NULL Category never names the table.
        return !value.isNull() && CategorySaysTable(value.toString(), table);
    };
    // Where no row names the table, a value most of its rows share, naming no other table,
    // stands for it.
    QVariant shared;
    // With 10 rows, 6 holding "Old" and 4 holding "Toys", and none naming the table, "Old" stands
    // for it when it names no table (12 > 10); "Toys" fails (8 > 10 is false). Only a strict
    // majority passes, so at most one value does.
    if (std::none_of(values.begin(), values.end(), [&](const auto& v) { return names(v.first); }))
        for (const auto& [value, many] : values)
            if (!value.isNull() && many * 2 > rows &&
                placement.tableNamed(ConvertCategoryName(value.toString())).isEmpty())
                shared = value;

    // The values that say the rows belong elsewhere; a NULL one is no text.
    QSet<QString> foreign;
    bool foreignNull = false;
    for (const auto& [value, many] : values) {
        // Rows naming the table or holding the shared value stay.
        if (names(value) || (!shared.isNull() && value == shared)) continue;
        if (value.isNull())
            foreignNull = true;
        else
            foreign.insert(value.toString());
    }
    // Nothing points elsewhere: 0 moved, and the table is not read again.
    if (foreign.isEmpty() && !foreignNull) return 0;
    struct Found {
        qint64 rowid;
        QString name;
        QString id;
        QString category;
    };
    // One pass over the table, however many values there are.
    QList<Found> found;
    if (!fresh.SQLSelectEach(QStringLiteral("SELECT rowid, Name, ID, Category FROM main.") +
                                 quoted(table),
                             {}, [&](const Database::Cursor& row) {
                                 const QVariant category = row.value(3);
                                 // A NULL Category matches only when NULL was found foreign; it is
                                 // kept as an empty string.
                                 if (category.isNull() ? foreignNull
                                                       : foreign.contains(category.toString()))
                                     found.append({row.toInt64(0), row.value(1).toString(),
                                                   row.value(2).toString(), category.toString()});
                             }))
        return std::nullopt;
    qint64 apart = 0;
    for (const Found& row : found) {
        // The table the row names, by its Category or, read in the other order, its ID.
        QString named = row.category.isEmpty()
                            ? QString()
                            : placement.tableNamed(ConvertCategoryName(row.category));
        if (named.isEmpty() && !row.id.isEmpty())
            named = placement.tableNamed(ConvertCategoryName(row.id));
        // A row that gave its rowid back to the table's own row is a copy under the rowid it
        // was read under.
        if (!named.isEmpty() && !SameCategoryName(named, table) &&
            placement.holds(named, placement.rowidAsRead(table, row.rowid), row.name)) {
            // A dropped second copy is tallied by dropRow but not counted as moved.
            if (!dropRow(placement, table, row.rowid, row.name, written)) return std::nullopt;
            continue;
        }
        const QString to = recovered();
        // An empty table name, or the table itself, ends sortOut with no result.
        if (to.isEmpty() || SameCategoryName(to, table)) return std::nullopt;
        const QString columns =
            QStringLiteral("Name, Searchterms, ID, Category, Price, Quantity, Image, Description");
        // The eight item columns are copied by rowid into `to`, then the original is dropped;
        // either failing gives no result.
        if (!fresh.SQLExecute(QStringLiteral("INSERT INTO main.") + quoted(to) +
                                  QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") +
                                  columns + QStringLiteral(" FROM main.") + quoted(table) +
                                  QStringLiteral(" WHERE rowid = ?"),
                              {row.rowid}) ||
            !dropRow(placement, table, row.rowid, row.name, written))
            return std::nullopt;
        // Tallied as +1 for `to`, while dropRow has tallied -1 for `table`.
        count(written, to, 1);
        moved(row.name);
        ++apart;
    }
    return apart;
}
