#include "store/OldItemDatabase.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "store/CategoryName.h"
#include "store/CategoryNameMatch.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

using platform::Database;

namespace {

// One category of the new file: its name, its entry, every old name and old entry that makes
// it, and the old name whose fee and rate it has.
struct NewCategory {
    QString name;
    QString entry;
    QStringList oldNames;
    QStringList oldEntries;
    QString priceFrom;
};

// The name of the table an old category name makes. A name of blanks alone keeps them rather
// than lose its items to a nameless table.
QString tableNameOf(const QString& oldName) {
    const QString name = NewCategoryName(oldName);
    return name.isEmpty() ? ConvertCategoryName(oldName) : name;
}

// The categories the old list makes, in its order: old names that make one table name (they
// differ in a replaced character, a letter's case or a blank at an end) make one category, since
// the new file keeps one table per name. It has the fee and rate of the old category that its
// name stands for, as a name that a category has exactly is that category: "Tools" is "Tools",
// and " Tools" joins it. Of names that all differ from it, the first one's.
QList<NewCategory> newCategories(const QStringList& entries) {
    QList<NewCategory> out;
    QHash<QString, qsizetype> byKey;
    for (const QString& entry : entries) {
        const QString oldName = CategoryEntry::name(entry);
        const QString name = tableNameOf(oldName);
        const QString key = CategoryNameKey(name);
        if (const auto found = byKey.constFind(key); found != byKey.constEnd()) {
            NewCategory& joined = out[*found];
            if (!joined.oldNames.contains(oldName)) joined.oldNames << oldName;
            joined.oldEntries << entry;
            continue;
        }
        byKey.insert(key, out.size());
        out.append({name, QString(), {oldName}, {entry}, QString()});
    }
    for (NewCategory& category : out) {
        CategoryNameMatch oldNames;
        for (const QString& entry : category.oldEntries)
            oldNames.add(ConvertCategoryName(CategoryEntry::name(entry)));
        const QString& entry = category.oldEntries[oldNames.find(category.name).value_or(0)];
        const qsizetype colon = entry.indexOf(u':');
        category.entry = colon < 0 ? category.name : category.name + entry.mid(colon);
        category.priceFrom = CategoryEntry::name(entry);
    }
    return out;
}

// Writes every category table and the category list of the old file into `target`; false as
// soon as a write fails, so a conversion that would miss items is never taken for a good one.
bool copyInto(OldItemDatabase& old, const QList<NewCategory>& categories, Database& target) {
    QSet<QString> copied;
    for (const NewCategory& category : categories) {
        for (const QString& oldName : category.oldNames) {
            // The old file finds one table under names that differ in a letter's case only; it
            // is copied once, or its items would be listed twice.
            if (!FirstMetTable(copied, oldName)) continue;
            std::optional<platform::RecordSet> rows = old.categoryRows(oldName);
            if (!rows) continue;
            if (!target.TableExists(category.name) &&
                !ItemStore::createCategoryTable(target, category.name, ItemStore::ColumnOrder::A))
                return false;
            // An item's category names its table as the list does, a name of blanks alone too.
            const auto categoryOf = [&category](const QString& stored) {
                const QString name = tableNameOf(stored);
                return SameCategoryName(name, category.name) ? category.name : name;
            };
            // The picture travels in the same insert as its row, so two rows of one name each
            // keep their own picture.
            for (rows->moveFirst(); !rows->eof(); rows->moveNext())
                if (!ItemStore::insertFields(target, category.name,
                                             ItemRecord::copyFields(*rows, categoryOf)))
                    return false;
        }
    }
    if (!ItemStore::createCategoryList(target)) return false;
    for (const NewCategory& category : categories)
        if (!ItemStore::addCategoryEntry(target, category.entry)) return false;
    return true;
}

// Names the old categories that became one, so that the user knows where their items went.
QString joinedMessage(const QList<NewCategory>& categories) {
    QStringList lines;
    for (const NewCategory& category : categories) {
        if (category.oldNames.size() < 2) continue;
        QStringList quoted;
        for (const QString& name : category.oldNames) quoted << u'"' + name + u'"';
        const QString last = quoted.takeLast();
        lines << QStringLiteral(
                     "The categories %1 and %2 are now one category, \"%3\", with the fee and "
                     "tax rate of \"%4\".")
                     .arg(quoted.join(QStringLiteral(", ")), last, category.name,
                          category.priceFrom);
    }
    if (lines.isEmpty()) return QString();
    return lines.join(u'\n') +
           QStringLiteral(
               "\n\nTheir names make one category name, so their items are listed together.");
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

    const QList<NewCategory> categories = newCategories(*entries);
    const bool copied = copyInto(old, categories, target);
    old.close();
    if (!copied) target.Rollback();

    const bool complete = copied && target.Commit() && target.Close();
    target.Close();
    if (complete && QFile::rename(building, live)) {
        if (const QString joined = joinedMessage(categories); !joined.isEmpty())
            platform::Alerts::message(joined);
        return true;
    }
    ItemSchema::removeDatabaseFile(building);
    platform::Alerts::beep();
    platform::Alerts::message(QStringLiteral("The old database file could not be converted."));
    return false;
}
