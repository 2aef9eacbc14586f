#include "inventory/ItemSearch.h"

#include <QHash>
#include <algorithm>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SqlValue.h"
#include "store/Globals.h"

namespace {

// The texts of numbers already written during one search. Shops repeat prices and counts, and
// a shared text costs neither the writing nor the memory again.
template <typename Number>
class NumberTexts {
public:
    explicit NumberTexts(QString (*write)(Number)) : write_(write) {}

    QString operator()(Number value) {
        // A value that equals nothing, not even itself, can never be found again.
        if (!(value == value)) return write_(value);
        auto found = texts_.constFind(value);
        if (found == texts_.constEnd()) found = texts_.insert(value, write_(value));
        return *found;
    }

private:
    QString (*write_)(Number);
    QHash<Number, QString> texts_;
};

// Makes the result rows of one search.
class ResultRows {
public:
    explicit ResultRows(bool wholesale) : wholesale_(wholesale) {}

    // Appends a row for each row of the set, found in `table`; the number added.
    int add(QList<ResultRow>& out, platform::RecordSet& rows, const QString& table) {
        using Column = SearchQuery::Column;
        using platform::SqlValue;
        // Room for the set at once, still growing by doubling over many tables.
        const qsizetype needed = out.size() + rows.recordCount();
        if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
        int added = 0;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext(), ++added) {
            const QString details = SqlValue::toText(rows.field(Column::Description));
            const double price =
                wholesale_ ? ItemRecord::detailsValue(details, DetailsPart::WholesalePrice)
                           : SqlValue::toDouble(rows.field(Column::Price));
            // In ResultRow::Column order.
            out.append(ResultRow{
                {SqlValue::toText(rows.field(Column::Name)),
                 SqlValue::toText(rows.field(Column::Category)),
                 count_(SqlValue::toInt32(rows.field(Column::Quantity))), number_(price), details,
                 number_(ItemRecord::detailsValue(details, DetailsPart::UnitSales)), money_(price),
                 SqlValue::toText(rows.field(Column::Id))},
                table,
                SqlValue::toInt64(rows.field(Column::RowId))});
        }
        return added;
    }

private:
    bool wholesale_;
    NumberTexts<int> count_{[](int value) { return platform::Str(value); }};
    NumberTexts<double> number_{[](double value) { return platform::Str(value); }};
    NumberTexts<double> money_{&Globals::getDollar};
};

}  // namespace

ItemSearch::ItemSearch(const QString& text, int mode, bool joinWithOr, Scope scope,
                       const QString& table)
    : query_(text, mode, joinWithOr, scope == Scope::ProductId), scope_(scope), table_(table) {}

std::optional<QList<ResultRow>> ItemSearch::find(platform::Database* db,
                                                 std::span<const QString> categories, int limit,
                                                 bool wholesale) const {
    QList<ResultRow> found;
    ResultRows made(wholesale);
    const auto select = [&](const QString& table, int listed) {
        if (!db) return std::optional<platform::RecordSet>();
        return db->SQLSelect(query_.select(table),
                             query_.selectValues(limit > 0 ? limit - listed : 0));
    };
    if (scope_ == Scope::OneCategory) {
        std::optional<platform::RecordSet> rows = select(table_, 0);
        if (!rows) return std::nullopt;
        made.add(found, *rows, table_);
        return found;
    }
    // Without a word there is no product ID to look for.
    if (scope_ == Scope::ProductId && !query_.hasWords()) return found;
    int listed = 0;
    for (const QString& entry : categories) {
        if (limit > 0 && listed >= limit) break;
        // Named only when reached: a limit met early leaves most categories unread.
        const QString table = CategoryEntry::name(entry);
        // A table that cannot be read is passed over.
        if (std::optional<platform::RecordSet> rows = select(table, listed))
            listed += made.add(found, *rows, table);
    }
    return found;
}
