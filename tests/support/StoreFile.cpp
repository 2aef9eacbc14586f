/*
 * Writes a closed item database holding one added category entry, and reads a database's category
 * list back.
 */
#include "support/StoreFile.h"

#include <QtTest>

#include "platform/Database.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"

void makeStoreFile(const QString& path, const QString& category) {
    auto db = ItemDatabase::createNew(path);
    QVERIFY(db);
    QVERIFY(db->InsertRecord(ItemSchema::kCategoryList, {{"Name", category}}));
    QVERIFY(db->Close());
}

QStringList categoryList(platform::Database& db) {
    QStringList names;
    // A failed select gives a null result, so the loop is skipped and the list comes back empty.
    auto rows = db.SQLSelect("SELECT * FROM categorylist3750 ORDER BY rowid");
    for (; rows && !rows->eof(); rows->moveNext()) names << rows->stringValue("Name");
    return names;
}
