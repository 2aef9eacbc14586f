#include "store/PageRowPlacement.h"

#include <algorithm>

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "store/CategoryName.h"
#include "store/ItemStore.h"

void PageRowPlacement::addTable(const QString& table) {
    tables_.insert(CategoryNameKey(table), table);
}

bool PageRowPlacement::hasTable(const QString& table) const {
    return tables_.contains(CategoryNameKey(table));
}

QString PageRowPlacement::tableNamed(const QString& table) const {
    return tables_.value(CategoryNameKey(table));
}

namespace {

// Whether a Category value as stored says its row belongs to `table`; a value that did not
// read says nothing.
bool saysItBelongs(const QVariant& category, const QString& table) {
    return !category.isValid() ||
           (!category.isNull() && CategorySaysTable(category.toString(), table));
}

}  // namespace

void PageRowPlacement::alreadyRead(const QString& table, qint64 rowid, const QStringList& lost,
                                   const QVariant& category) {
    // A table's rows come one after another: its key is made once.
    if (!lastRows_ || table != lastTable_) {
        lastTable_ = table;
        lastRows_ = &rows_[CategoryNameKey(table)];
    }
    Rows& rows = *lastRows_;
    rows.written.insert(rowid);
    if (!lost.isEmpty()) rows.lost.insert(rowid, lost);
    if (!saysItBelongs(category, table)) rows.strays.insert(rowid);
}

std::optional<qint64> PageRowPlacement::alreadyWritten(const QString& table, qint64 from,
                                                       qint64 to) {
    qint64 count = 0;
    const bool read = fresh_.SQLSelectEach(QStringLiteral("SELECT rowid, Category FROM main.") +
                                               platform::Database::QuoteIdentifier(table) +
                                               QStringLiteral(" WHERE rowid BETWEEN ? AND ?"),
                                           {from, to}, [&](const platform::Database::Cursor& row) {
                                               alreadyRead(table, row.toInt64(0), {}, row.value(1));
                                               ++count;
                                           });
    if (!read) return std::nullopt;
    return count;
}

std::optional<QString> PageRowPlacement::nameAt(const QString& table, qint64 rowid) const {
    std::optional<platform::RecordSet> there = ItemStore::selectByRowid(fresh_, table, rowid);
    if (!there || there->eof()) return std::nullopt;
    return there->stringValue(QStringLiteral("Name"));
}

bool PageRowPlacement::holds(const QString& table, qint64 rowid, const QString& name) const {
    const auto rows = rows_.find(CategoryNameKey(table));
    return rows != rows_.end() && rows->second.written.contains(rowid) &&
           nameAt(tableNamed(table), rowid) == name;
}

bool PageRowPlacement::wants(const QString& table, qint64 rowid) const {
    const auto rows = rows_.find(CategoryNameKey(table));
    return rows == rows_.end() || !rows->second.written.contains(rowid) ||
           rows->second.lost.contains(rowid) || rows->second.strays.contains(rowid);
}

qint64 PageRowPlacement::rowidAsRead(const QString& table, qint64 rowid) const {
    const auto rows = rows_.find(CategoryNameKey(table));
    return rows == rows_.end() ? rowid : rows->second.gaveBack.value(rowid, rowid);
}

QString PageRowPlacement::tableFor(const ItemPageRows::Row& row) const {
    if (const QString owner = tableNamed(row.table); !row.table.isEmpty() && !owner.isEmpty())
        return owner;
    return tableOfName(ConvertCategoryName(row.category));
}

QString PageRowPlacement::tableOfName(const QString& name) const {
    if (!name.isEmpty()) return tableNamed(name);
    // With two blank-named tables, an empty Category tells neither.
    QString blank;
    for (const QString& table : tables_)
        if (table.trimmed().isEmpty()) {
            if (!blank.isEmpty()) return {};
            blank = table;
        }
    return blank;
}

bool PageRowPlacement::place(const ItemPageRows::Row& row, const QString& table) {
    const QString name = row.fields.value(0).second.toString();
    Rows& taken = rows_[CategoryNameKey(table)];
    ItemRecord::Fields fields = row.fields;
    const bool byTree = !row.table.isEmpty() && SameCategoryName(row.table, table);
    // A row taken out again (one that did not belong there) leaves its rowid free.
    std::optional<QString> there =
        taken.written.contains(row.rowid) ? nameAt(table, row.rowid) : std::nullopt;
    // A row that says it belongs elsewhere never keeps the place of the table's own row.
    if (there && *there != name && taken.strays.contains(row.rowid) &&
        saysItBelongs(row.category, table)) {
        if (!giveBack(table, row.rowid, taken)) return false;
        there.reset();
    }
    if (there) {
        // The tree says whose row it is, so the rowid says which; by the category alone, only
        // the same item under the same rowid is the same row.
        if (byTree || *there == name)
            return *there != name ||
                   (complete(row, table, name, taken) && emptyBroken(row, table, name, taken));
        if (!ItemStore::insertFields(fresh_, table, fields)) return false;
        taken.written.insert(fresh_.lastInsertRowid());
        if (!row.lost.isEmpty()) taken.lost.insert(fresh_.lastInsertRowid(), row.lost);
    } else {
        fields.prepend({QStringLiteral("rowid"), row.rowid});
        if (!ItemStore::insertFields(fresh_, table, fields)) return false;
        taken.written.insert(row.rowid);
        if (!row.lost.isEmpty()) taken.lost.insert(row.rowid, row.lost);
    }
    auto counted = std::find_if(placed_.begin(), placed_.end(),
                                [&](const auto& entry) { return entry.first == table; });
    if (counted == placed_.end())
        placed_.append({table, 1});
    else
        ++counted->second;
    if (!row.lost.isEmpty()) partial_.append({table, name, row.lost, row.brokenAt});
    return true;
}

// Empties the columns of the row SQL read whose bytes lie past the page where the row's
// overflow chain breaks: SQL reads on past it into whatever the page holds now, never telling.
bool PageRowPlacement::emptyBroken(const ItemPageRows::Row& row, const QString& table,
                                   const QString& name, const Rows& rows) {
    if (row.brokenAt == 0) return true;
    const QStringList sqlLost = rows.lost.value(row.rowid);
    QStringList emptied;
    for (const QString& column : row.lost)
        if (!sqlLost.contains(column)) emptied.append(column);
    if (emptied.isEmpty()) return true;
    QStringList sets;
    for (const QString& column : emptied)
        sets.append(platform::Database::QuoteIdentifier(column) + QStringLiteral(" = NULL"));
    if (!fresh_.SQLExecute(QStringLiteral("UPDATE main.") +
                               platform::Database::QuoteIdentifier(table) +
                               QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE rowid = ?"),
                           {row.rowid}))
        return false;
    partial_.append({table, name, emptied, row.brokenAt});
    return true;
}

bool PageRowPlacement::giveBack(const QString& table, qint64 rowid, Rows& rows) {
    const QString quoted = QStringLiteral("main.") + platform::Database::QuoteIdentifier(table);
    const QString columns =
        QStringLiteral("Name, Searchterms, ID, Category, Price, Quantity, Image, Description");
    if (!fresh_.SQLExecute(QStringLiteral("INSERT INTO ") + quoted + QStringLiteral(" (") +
                               columns + QStringLiteral(") SELECT ") + columns +
                               QStringLiteral(" FROM ") + quoted +
                               QStringLiteral(" WHERE rowid = ?"),
                           {rowid}))
        return false;
    const qint64 moved = fresh_.lastInsertRowid();
    if (!fresh_.SQLExecute(
            QStringLiteral("DELETE FROM ") + quoted + QStringLiteral(" WHERE rowid = ?"), {rowid}))
        return false;
    rows.written.insert(moved);
    // It is a stray still where it now is: a row of the table's own that comes under that rowid
    // later moves it on again, so that every own row keeps its rowid.
    rows.strays.remove(rowid);
    rows.strays.insert(moved);
    const qint64 asRead = rows.gaveBack.contains(rowid) ? rows.gaveBack.take(rowid) : rowid;
    rows.gaveBack.insert(moved, asRead);
    if (const QStringList lost = rows.lost.take(rowid); !lost.isEmpty())
        rows.lost.insert(moved, lost);
    return true;
}

// Gives the row SQL read the columns it lacks that the page holds.
bool PageRowPlacement::complete(const ItemPageRows::Row& row, const QString& table,
                                const QString& name, Rows& rows) {
    const auto lost = rows.lost.find(row.rowid);
    if (lost == rows.lost.end()) return true;
    QStringList given;
    for (const QString& column : *lost)
        if (!row.lost.contains(column)) given.append(column);
    if (given.isEmpty()) return true;
    std::optional<platform::RecordSet> there = ItemStore::selectByRowid(fresh_, table, row.rowid);
    if (!there || there->eof()) return false;
    for (const auto& [column, value] : row.fields)
        if (given.contains(column)) there->setField(column, value);
    // A row without a picture has no Image field: the column stays empty.
    if (!there->update()) return false;
    for (const QString& column : given) lost->removeAll(column);
    if (lost->isEmpty()) rows.lost.erase(lost);
    completed_.append({table, name, given});
    return true;
}
