#pragma once

#include <QString>

#include "support/TempAppFolder.h"

class ItemRecord;

namespace platform {
class Database;
}

// A fresh application folder holding a new item store, as a first start makes it: the category
// list with "None" and an empty "None" table, committed, open in Globals::thedatabase, with
// Globals::categories read from it. Globals are reset before and after.
class TempStore : public TempAppFolder {
public:
    TempStore();
    ~TempStore();

    platform::Database& db() const;

    // Adds an entry ("name[:fee[:rate]]") to the category list and Globals::categories, and
    // makes the category's table in either column order.
    void addCategory(const QString& entry, bool orderB = true);
    // Adds an item as the item windows store one: Searchterms the name in lower case, ID in upper
    // case, Category the table's name. Its rowid, or -1 when the insert failed.
    qint64 addItem(const QString& table, const QString& name, const QString& id = {},
                   double price = 0, int quantity = 0, const QString& details = {});
    // Stores a whole item, its picture included, as the item windows do, and commits. Its rowid,
    // or 0 when the insert or the commit failed.
    qint64 storeItem(const QString& table, const ItemRecord& item);
};
