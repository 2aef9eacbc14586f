#include "exchange/InventoryCsv.h"

#include <QFileInfo>
#include <QSet>

#include "exchange/CsvText.h"
#include "inventory/ResultRow.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/CategoryName.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"

namespace {

// The text before the first comma. Category names hold none (the category-name rule replaces
// it), so only a stray one from elsewhere is cut.
QString beforeComma(const QString& text) {
    const qsizetype comma = text.indexOf(u',');
    return comma < 0 ? text : text.left(comma);
}

QString money(double amount) { return Globals::getDollar(amount); }

void appendLine(QString& out, const QStringList& fields) {
    out += CsvText::line(fields);
    out += CsvText::kLineEnd;
}

// The same path, links and "..", followed where the file exists.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

}  // namespace

// The lines of one table's named items. The rows are stepped straight from the database: a
// copy of the whole table first would cost more than the file itself. False when the table
// cannot be read.
bool InventoryCsv::appendTable(QString& text, platform::Database& db, const QString& table) {
    // The columns by name, so both column orders read alike, and without the pictures, which
    // the file does not carry.
    const QString sql =
        QStringLiteral("SELECT Name, Category, Description, Quantity, Price, ID FROM ") +
        platform::Database::QuoteIdentifier(table) + QStringLiteral(" ORDER BY rowid");
    // Every column is read as its text, whatever it is stored as.
    const auto columnText = [](const platform::Database::Cursor& row, int column) {
        return platform::TextEncoding::decodeStoredUtf8(row.textBytes(column));
    };
    return db.SQLSelectEach(sql, {}, [&](const platform::Database::Cursor& row) {
        const QString name = columnText(row, 0);
        if (name.isEmpty()) return;
        appendLine(text,
                   itemFields(name, columnText(row, 1), table, columnText(row, 2),
                              platform::Str(row.toInt64(3)), row.toDouble(4), columnText(row, 5)));
    });
}

const QStringList& InventoryCsv::header() {
    static const QStringList names{QStringLiteral("Description"),
                                   QStringLiteral("Category"),
                                   QStringLiteral("Information"),
                                   QStringLiteral("Inventory"),
                                   QStringLiteral("Sales"),
                                   QStringLiteral("Retail Price"),
                                   QStringLiteral("Wholesale Price"),
                                   QStringLiteral("Item Cost"),
                                   QStringLiteral("ID")};
    return names;
}

QStringList InventoryCsv::itemFields(const QString& name, const QString& category,
                                     const QString& table, const QString& details,
                                     const QString& stock, double price, const QString& id) {
    const QString shown = beforeComma(category);
    return {name,
            shown.isEmpty() ? table : shown,
            ItemRecord::detailsPart(details, DetailsPart::Information),
            stock,
            platform::Str(ItemRecord::detailsValue(details, DetailsPart::UnitSales)),
            money(price),
            money(ItemRecord::detailsValue(details, DetailsPart::WholesalePrice)),
            money(ItemRecord::detailsValue(details, DetailsPart::ItemCost)),
            id};
}

QStringList InventoryCsv::listRowFields(const QStringList& cells, double retailPrice,
                                        const QString& table) {
    return itemFields(cells.value(ResultRow::Name), cells.value(ResultRow::Category), table,
                      cells.value(ResultRow::Details), cells.value(ResultRow::Stock), retailPrice,
                      cells.value(ResultRow::ProductId));
}

QByteArray InventoryCsv::file(const QList<QStringList>& items) {
    QString text;
    appendLine(text, header());
    for (const QStringList& item : items) appendLine(text, item);
    return text.toUtf8();
}

QByteArray InventoryCsv::exportAll(platform::Database& db, std::span<const QString> categories,
                                   QStringList* unread) {
    QString text;
    appendLine(text, header());
    QSet<QString> written;
    for (const QString& entry : categories) {
        const QString table = CategoryEntry::name(entry);
        // Two entries can name one table; its items are written once.
        const QString key = CategoryNameKey(table);
        if (written.contains(key)) continue;
        written.insert(key);
        if (!appendTable(text, db, table) && unread) unread->append(table);
    }
    return text.toUtf8();
}

QString InventoryCsv::refusedTarget(const QString& path) {
    const QString target = canonical(path);
    const QString live = ItemSchema::livePath();
    for (const QString& kept :
         {live, live + QStringLiteral("-journal"), ItemSchema::backupPath(), DatabaseStamp::path(),
          platform::AppFolder::filePath(QString::fromLatin1(SettingsFile::kFileName))}) {
        if (canonical(kept) == target)
            return QStringLiteral(
                       "\"%1\" holds the program's own data and cannot be replaced by "
                       "an export. Please choose another file.")
                .arg(QFileInfo(path).fileName());
    }
    return QString();
}

QString InventoryCsv::write(const QString& path, const QByteArray& bytes) {
    if (const QString refused = refusedTarget(path); !refused.isEmpty()) return refused;
    if (platform::SafeFile::write(path, bytes)) return QString();
    return QStringLiteral("The export could not be written to \"%1\".").arg(path);
}
