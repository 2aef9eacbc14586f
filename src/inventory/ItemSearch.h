#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "inventory/ResultRow.h"
#include "inventory/SearchQuery.h"
#include "platform/TextRows.h"

namespace platform {
class Database;
}

// The main window's search without the window: the query over the category tables with its
// limit, and the result rows made of what the tables hold.
class ItemSearch {
public:
    // Where the search looks.
    enum class Scope {
        // The names and product IDs of every category's table.
        AllCategories,
        // The product IDs alone; without a word there is none to look for and nothing is found.
        ProductId,
        // The one table named; when it cannot be read the search gives no answer, not even an
        // empty one, so that the list keeps the rows it had.
        OneCategory
    };

    // The words of `text` in the match mode `mode` (a SearchQuery::Mode), joined by OR or AND;
    // `table` names the table of OneCategory.
    ItemSearch(const QString& text, int mode, bool joinWithOr, Scope scope,
               const QString& table = {});

    // The rows found, table by table in the order of `categories` (category entries, as the
    // category list holds them), at most `limit` of them in all (0 or less: no limit); a table
    // that cannot be read is passed over. With `wholesale` the rows show the wholesale price
    // instead of the retail price. Items without a name are never found. None only with
    // OneCategory, when its table cannot be read or there is no database.
    std::optional<QList<ResultRow>> find(platform::Database* db,
                                         std::span<const QString> categories, int limit,
                                         bool wholesale) const;
    // The same rows held compactly, as the result list keeps them: each row's cells in
    // ResultRow::Column order, then its table (ResultRow::TableCell) and rowid
    // (ResultRow::RowIdCell).
    std::optional<platform::TextRows> findRows(platform::Database* db,
                                               std::span<const QString> categories, int limit,
                                               bool wholesale) const;

private:
    SearchQuery query_;
    Scope scope_;
    QString table_;
};
