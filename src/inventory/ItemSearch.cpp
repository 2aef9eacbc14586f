#include "inventory/ItemSearch.h"

#include <QLocale>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SqlValue.h"
#include "platform/TextRows.h"
#include "store/CategoryName.h"
#include "store/Globals.h"

namespace {

// Makes the result rows of one search, stepped straight from the database into the held rows:
// the eight cells in ResultRow::Column order, then the table and the rowid.
class ResultRows {
public:
    explicit ResultRows(bool wholesale) : wholesale_(wholesale) {}

    // Appends a row for each row the select steps, found in `table`; false when the select
    // fails. `added` counts the rows added.
    bool add(platform::Database& db, const QString& sql, const QVariantList& values,
             const QString& table, int& added) {
        using Column = SearchQuery::Column;
        using platform::SqlValue;
        const QByteArray tableText = table.toUtf8();
        added = 0;
        return db.SQLSelectEach(sql, values, [&](const platform::Database::Cursor& row) {
            // The details are read from their bytes where they are text, as nearly all are.
            QString decoded;
            const bool textDetails = row.isText(Column::Description);
            if (!textDetails) decoded = SqlValue::toText(row.value(Column::Description));
            const auto part = [&](DetailsPart n) {
                return textDetails ? ItemRecord::detailsValue(row.textBytes(Column::Description), n)
                                   : ItemRecord::detailsValue(decoded, n);
            };
            const double price =
                wholesale_ ? part(DetailsPart::WholesalePrice) : row.toDouble(Column::Price);
            text(row, Column::Name);
            text(row, Column::Category);
            whole(row.toInt32(Column::Quantity));
            number(price);
            if (textDetails)
                rows.addStoredUtf8(row.textBytes(Column::Description));
            else
                rows.addCell(decoded);
            shownNumber(part(DetailsPart::UnitSales));
            money(price);
            text(row, Column::Id);
            rows.addUtf8(tableText);
            whole(row.toInt64(Column::RowId));
            rows.endRow();
            ++added;
        });
    }

    platform::TextRows rows;

private:
    // A text column as the row holds it, read as the record sets read text.
    void text(const platform::Database::Cursor& row, int column) {
        if (row.isText(column))
            rows.addStoredUtf8(row.textBytes(column));
        else
            rows.addCell(platform::SqlValue::toText(row.value(column)));
    }

    // Numbers and money written straight into the row, as Str and getDollar write them.
    void whole(qint64 value) {
        char written[24];
        rows.addUtf8(
            QByteArrayView(written, std::to_chars(written, written + sizeof written, value).ptr));
    }
    void number(double value) {
        char written[platform::kLongestNumberText];
        rows.addUtf8(QByteArrayView(written, platform::writeNumber(value, written)));
    }
    // As platform::ShownNumber writes it: the locale's decimal sign for the point.
    void shownNumber(double value) {
        char written[platform::kLongestNumberText];
        const QByteArrayView plain(written, platform::writeNumber(value, written));
        const qsizetype point = decimal_ == "." ? -1 : plain.indexOf('.');
        if (point < 0) return rows.addUtf8(plain);
        QVarLengthArray<char, 64> shown;
        shown.append(plain.data(), point);
        shown.append(decimal_.constData(), decimal_.size());
        shown.append(plain.data() + point + 1, plain.size() - point - 1);
        rows.addUtf8(QByteArrayView(shown.constData(), shown.size()));
    }
    void money(double amount) {
        char digits[Globals::kMoneyDigitsRoom];
        const int at = Globals::moneyDigits(amount, digits);
        // Amounts beyond every price, and no number at all, take getDollar's own way.
        if (at >= 0)
            rows.addUtf8(currency_, QByteArrayView(digits + at, Globals::kMoneyDigitsRoom - at));
        else
            rows.addUtf8(Globals::getDollar(amount).toUtf8());
    }

    bool wholesale_;
    const QByteArray currency_ = Globals::Currency.toUtf8();
    const QByteArray decimal_ = QLocale().decimalPoint().toUtf8();
};

}  // namespace

ItemSearch::ItemSearch(const QString& text, int mode, bool joinWithOr, Scope scope,
                       const QString& table)
    : query_(text, mode, joinWithOr, scope == Scope::ProductId), scope_(scope), table_(table) {}

std::optional<platform::TextRows> ItemSearch::findRows(platform::Database* db,
                                                       std::span<const QString> categories,
                                                       int limit, bool wholesale) const {
    ResultRows made(wholesale);
    const auto select = [&](const QString& table, int listed, int& added) {
        return db && made.add(*db, query_.select(table),
                              query_.selectValues(limit > 0 ? limit - listed : 0), table, added);
    };
    int added = 0;
    if (scope_ == Scope::OneCategory) {
        if (!select(table_, 0, added)) return std::nullopt;
        return std::move(made.rows);
    }
    // Without a word there is no product ID to look for.
    if (scope_ == Scope::ProductId && !query_.hasWords()) return std::move(made.rows);
    int listed = 0;
    // A list may name one table twice (a store an older conversion left with two entries for
    // categories it joined); the table's items are listed once.
    QSet<QString> searched;
    for (const QString& entry : categories) {
        if (limit > 0 && listed >= limit) break;
        // Named only when reached: a limit met early leaves most categories unread. A table
        // that cannot be read is passed over.
        const QString table = CategoryEntry::name(entry);
        if (!FirstMetTable(searched, table)) continue;
        if (select(table, listed, added)) listed += added;
    }
    return std::move(made.rows);
}

std::optional<QList<ResultRow>> ItemSearch::find(platform::Database* db,
                                                 std::span<const QString> categories, int limit,
                                                 bool wholesale) const {
    const std::optional<platform::TextRows> held = findRows(db, categories, limit, wholesale);
    if (!held) return std::nullopt;
    QList<ResultRow> found;
    found.reserve(held->size());
    for (qsizetype r = 0; r < held->size(); ++r) {
        const QByteArrayView row = held->row(r);
        ResultRow result;
        for (int c = 0; c < ResultRow::ColumnCount; ++c)
            result.cells[c] = platform::TextRows::cell(row, c);
        result.table = platform::TextRows::cell(row, ResultRow::TableCell);
        result.rowid = platform::TextRows::cell(row, ResultRow::RowIdCell).toLongLong();
        found.append(std::move(result));
    }
    return found;
}
