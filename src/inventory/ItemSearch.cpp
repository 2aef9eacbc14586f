#include "inventory/ItemSearch.h"

#include <QHash>
#include <algorithm>
#include <charconv>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SqlValue.h"
#include "platform/TextRows.h"
#include "store/Globals.h"

namespace {

// The texts of numbers already written during one search, as they are held. Shops repeat
// prices and counts, and a shared text costs neither the writing nor the memory again. The
// texts kept are bounded: where nearly every price differs, a text kept for each would cost
// more than writing it, and would leave the memory strewn with small pieces once freed.
template <typename Number>
class NumberTexts {
public:
    static constexpr qsizetype kMostKept = 4096;

    explicit NumberTexts(QString (*write)(Number)) : write_(write) {}

    // The text, good until the next call. A view rather than a copy: copying a kept text
    // would count its share up and down again for every row.
    QByteArrayView operator()(Number value) {
        // A value that equals nothing, not even itself, can never be found again.
        if (value == value) {
            auto found = texts_.constFind(value);
            if (found != texts_.constEnd()) return *found;
        }
        made_ = write_(value).toUtf8();
        if (value == value && texts_.size() < kMostKept) texts_.insert(value, made_);
        return made_;
    }

private:
    QString (*write_)(Number);
    QHash<Number, QByteArray> texts_;
    QByteArray made_;
};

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
            rows.addUtf8(count_(row.toInt32(Column::Quantity)));
            rows.addUtf8(number_(price));
            if (textDetails)
                rows.addStoredUtf8(row.textBytes(Column::Description));
            else
                rows.addCell(decoded);
            rows.addUtf8(number_(part(DetailsPart::UnitSales)));
            rows.addUtf8(money_(price));
            text(row, Column::Id);
            rows.addUtf8(tableText);
            char rowid[24];
            const char* rowidEnd =
                std::to_chars(rowid, rowid + sizeof rowid, row.toInt64(Column::RowId)).ptr;
            rows.addUtf8(QByteArrayView(rowid, rowidEnd - rowid));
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

    bool wholesale_;
    NumberTexts<int> count_{[](int value) { return platform::Str(value); }};
    NumberTexts<double> number_{[](double value) { return platform::Str(value); }};
    NumberTexts<double> money_{&Globals::getDollar};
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
    for (const QString& entry : categories) {
        if (limit > 0 && listed >= limit) break;
        // Named only when reached: a limit met early leaves most categories unread. A table
        // that cannot be read is passed over.
        if (select(CategoryEntry::name(entry), listed, added)) listed += added;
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
