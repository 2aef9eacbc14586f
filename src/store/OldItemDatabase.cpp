#include "store/OldItemDatabase.h"

#include <QFile>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

using platform::Database;

namespace {

// Writes every category table and the category list of the old file into `target`; false as
// soon as a write fails, so a conversion that would miss items is never taken for a good one.
bool copyInto(OldItemDatabase& old, const QStringList& entries, Database& target) {
    for (const QString& entry : entries) {
        const QString oldName = CategoryEntry::name(entry);
        const QString newName = ConvertCategoryName(oldName);
        std::optional<platform::RecordSet> rows = old.categoryRows(oldName);
        if (!rows) continue;
        // Two old names can make one table name; their items then share that table.
        if (!target.TableExists(newName) &&
            !ItemStore::createCategoryTable(target, newName, ItemStore::ColumnOrder::A))
            return false;
        // The picture travels in the same insert as its row, so two rows of one name each keep
        // their own picture.
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            if (!ItemStore::insertFields(target, newName,
                                         ItemRecord::copyFields(*rows, ConvertCategoryName)))
                return false;
    }
    if (!ItemStore::createCategoryList(target)) return false;
    for (const QString& entry : entries)
        if (!ItemStore::addCategoryEntry(target, ConvertCategoryEntryName(entry))) return false;
    return true;
}

}  // namespace

bool OldItemDatabase::open(const QString& path) { return db_.Connect(path); }

std::optional<QStringList> OldItemDatabase::categoryEntries() {
    std::optional<platform::RecordSet> rows = db_.SQLSelect(
        QStringLiteral("SELECT * FROM ") + Database::QuoteIdentifier(ItemSchema::kCategoryList));
    if (!rows) return std::nullopt;
    QStringList entries;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        entries << rows->stringValue(QStringLiteral("Name"));
    return entries;
}

std::optional<platform::RecordSet> OldItemDatabase::categoryRows(const QString& name) {
    return ItemStore::allItems(db_, name);
}

void OldItemDatabase::close() { db_.Close(); }

bool OldItemDatabase::ConvertOldDatabase() {
    OldItemDatabase old;
    std::optional<QStringList> entries;
    if (old.open(ItemSchema::oldFormatPath())) entries = old.categoryEntries();
    if (!entries) {
        // Without a category list there is nothing to convert; the file stays for the user.
        old.close();
        platform::Alerts::beep();
        platform::Alerts::message(QStringLiteral("The old database file could not be loaded."));
        return false;
    }

    Globals::categories = QStringList{QString()} + *entries;

    const QString live = ItemSchema::livePath();
    const QString building =
        platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase.rsd.converting"));
    if (!ItemSchema::removeDatabaseFile(building)) return false;
    Database target;
    if (!target.CreateDatabaseFile(building)) return false;

    const bool copied = copyInto(old, *entries, target);
    old.close();
    if (!copied) target.Rollback();

    const bool complete = copied && target.Commit() && target.Close();
    target.Close();
    if (complete && QFile::rename(building, live)) return true;
    ItemSchema::removeDatabaseFile(building);
    platform::Alerts::beep();
    platform::Alerts::message(QStringLiteral("The old database file could not be converted."));
    return false;
}
