/*
 * Sets up a fresh item store in the globals over a temporary application folder and gives tests
 * ways to fill it. The constructor resets the globals and creates the live database, and the
 * destructor closes it and resets them again. addItem writes the columns itself; storeItem goes
 * through the item store's own insert and then commits.
 */
#include "support/TempStore.h"

#include <QtTest>

#include "maintenance/CategoryEntry.h"
#include "platform/Database.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

TempStore::TempStore() {
    Globals::ResetAll();
    Globals::thedatabase = ItemDatabase::createNew(ItemSchema::livePath());
    // qFatal ends the whole run, since no test using this fixture can go on without the store.
    if (!Globals::thedatabase) qFatal("the test store could not be made");
    Globals::categories = {QString(), ItemSchema::kFirstCategory};
}

TempStore::~TempStore() {
    // Close runs before ResetAll, so the database is shut while the global still refers to it.
    if (Globals::thedatabase) Globals::thedatabase->Close();
    Globals::ResetAll();
}

platform::Database& TempStore::db() const { return *Globals::thedatabase; }

void TempStore::addCategory(const QString& entry, bool orderB) {
    const QString table = CategoryEntry::name(entry);
    QVERIFY(db().InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}}));
    // orderB picks which of the two column orders the table is made in, so tests can cover both.
    QVERIFY(db().SQLExecute(orderB ? ItemSchema::createTableOrderB(table)
                                   : ItemSchema::createTableOrderA(table)));
    Globals::categories.append(entry);
}

qint64 TempStore::addItem(const QString& table, const QString& name, const QString& id,
                          double price, int quantity, const QString& details) {
    const bool added = db().InsertRecord(table, {{"Name", name},
                                                 {"Searchterms", name.toLower()},
                                                 {"ID", id.toUpper()},
                                                 {"Category", table},
                                                 {"Price", price},
                                                 {"Quantity", quantity},
                                                 {"Description", details}});
    return added ? db().lastInsertRowid() : -1;
}

qint64 TempStore::storeItem(const QString& table, const ItemRecord& item) {
    if (!ItemStore::insertItem(db(), table, item)) return 0;
    const qint64 rowid = db().lastInsertRowid();
    // The rowid is taken before the commit; a failed commit returns 0 even though the insert went
    // through.
    return db().Commit() ? rowid : 0;
}
