#include "exchange/InventoryCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <cmath>

#include "exchange/CsvText.h"
#include "inventory/ResultRow.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "platform/WriteAccess.h"
#include "store/CategoryName.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"

namespace {

// The text before the first comma. Category names hold none (the category-name rule replaces
// it), so only a stray one from elsewhere is cut.
QStringView beforeComma(QStringView text) {
    const qsizetype comma = text.indexOf(u',');
    return comma < 0 ? text : text.first(comma);
}

QString money(double amount) { return Globals::getDollar(amount); }

// The money text of the amount as a field, made in place: "" for an amount that is no number,
// as getDollar gives it.
void appendMoney(QString& out, double amount) {
    if (!std::isfinite(amount)) return;
    char digits[Globals::kMoneyDigitsRoom];
    const int at = Globals::moneyDigits(amount, digits);
    if (at < 0) return CsvText::appendField(out, money(amount));
    QVarLengthArray<char16_t, 64> text;
    text.append(reinterpret_cast<const char16_t*>(Globals::Currency.utf16()),
                Globals::Currency.size());
    for (int i = at; i < Globals::kMoneyDigitsRoom; ++i) text.append(char16_t(digits[i]));
    CsvText::appendField(out, QStringView(text.constData(), text.size()));
}

// Plain number texts hold no comma, quote or line end: they are fields as they are.
void appendNumber(QString& out, double value) {
    char text[platform::kLongestNumberText];
    out += QLatin1StringView(text, platform::writeNumber(value, text));
}

void appendNumber(QString& out, qint64 value) {
    char text[24];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    out += QLatin1StringView(text, written.ptr - text);
}

// One item's line, as itemFields and CsvText make it, written straight onto the end of `out`:
// the details split once, no field held on its own.
void appendItemLine(QString& out, QStringView name, QStringView category, const QString& table,
                    QStringView details, qint64 stock, double price, QStringView id) {
    const std::array<QStringView, 4> parts = ItemRecord::detailsParts(details);
    const auto part = [&parts](DetailsPart which) { return parts[static_cast<int>(which) - 1]; };
    const QStringView shown = beforeComma(category);
    CsvText::appendField(out, name);
    out += u',';
    CsvText::appendField(out, shown.isEmpty() ? QStringView(table) : shown);
    out += u',';
    CsvText::appendField(out, part(DetailsPart::Information));
    out += u',';
    appendNumber(out, stock);
    out += u',';
    appendNumber(out, platform::Val(part(DetailsPart::UnitSales)));
    out += u',';
    appendMoney(out, price);
    out += u',';
    appendMoney(out, platform::Val(part(DetailsPart::WholesalePrice)));
    out += u',';
    appendMoney(out, platform::Val(part(DetailsPart::ItemCost)));
    out += u',';
    CsvText::appendField(out, id);
    out += CsvText::kLineEnd;
}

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
        appendItemLine(text, name, columnText(row, 1), table, columnText(row, 2), row.toInt64(3),
                       row.toDouble(4), columnText(row, 5));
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
    const QString shown = beforeComma(category).toString();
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
        if (!FirstMetTable(written, table)) continue;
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
    // The new file takes the old one's name by a rename, which asks only for the folder's
    // right: a file that is its owner's (read-only, or another user's) would be replaced all
    // the same.
    if (const std::optional<platform::WriteAccess::Refusal> refused =
            platform::WriteAccess::refusal(path))
        return QStringLiteral(
                   "The %1 \"%2\" cannot be written by this user (%3), so the export was not "
                   "written. Please choose another file.")
            .arg(QFileInfo(refused->place).isDir() ? QStringLiteral("folder")
                                                   : QStringLiteral("file"),
                 QDir::toNativeSeparators(refused->place), refused->why);
    return QString();
}

QString InventoryCsv::write(const QString& path, const QByteArray& bytes) {
    if (const QString refused = refusedTarget(path); !refused.isEmpty()) return refused;
    if (platform::SafeFile::write(path, bytes)) return QString();
    return QStringLiteral("The export could not be written to \"%1\".").arg(path);
}
