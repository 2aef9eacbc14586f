#include "store/PageRowPlacement.h"

#include <algorithm>

#include "platform/Database.h"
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

void PageRowPlacement::alreadyRead(const QString& table, qint64 rowid, const QString& name) {
    rows_[CategoryNameKey(table)].insert(rowid, name);
}

QString PageRowPlacement::tableFor(const ItemPageRows::Row& row) const {
    if (!row.table.isEmpty()) return tableNamed(row.table);
    return row.category.isEmpty() ? QString() : tableNamed(ConvertCategoryName(row.category));
}

bool PageRowPlacement::place(const ItemPageRows::Row& row, const QString& table) {
    const QString name = row.fields.value(0).second.toString();
    QHash<qint64, QString>& taken = rows_[CategoryNameKey(table)];
    ItemRecord::Fields fields = row.fields;
    if (const auto there = taken.constFind(row.rowid); there != taken.constEnd()) {
        // The tree says whose row it is, so the rowid says which; by the category alone, only
        // the same item under the same rowid is the same row.
        if (!row.table.isEmpty() || *there == name) return true;
        if (!ItemStore::insertFields(fresh_, table, fields)) return false;
        taken.insert(fresh_.lastInsertRowid(), name);
    } else {
        fields.prepend({QStringLiteral("rowid"), row.rowid});
        if (!ItemStore::insertFields(fresh_, table, fields)) return false;
        taken.insert(row.rowid, name);
    }
    auto counted = std::find_if(placed_.begin(), placed_.end(),
                                [&](const auto& entry) { return entry.first == table; });
    if (counted == placed_.end())
        placed_.append({table, 1});
    else
        ++counted->second;
    if (!row.lost.isEmpty()) partial_.append({table, name, row.lost});
    return true;
}
