#include "store/ItemPageRows.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "platform/SqlValue.h"
#include "store/CategoryName.h"
#include "store/ItemSchema.h"

using platform::SqlitePages;
using Value = SqlitePages::Value;
using Type = SqlitePages::Value::Type;

namespace {

const QStringList kOrderA = {QStringLiteral("name"),  QStringLiteral("searchterms"),
                             QStringLiteral("id"),    QStringLiteral("category"),
                             QStringLiteral("price"), QStringLiteral("quantity"),
                             QStringLiteral("image"), QStringLiteral("description")};
const QStringList kOrderB = {QStringLiteral("name"),     QStringLiteral("searchterms"),
                             QStringLiteral("category"), QStringLiteral("id"),
                             QStringLiteral("price"),    QStringLiteral("quantity"),
                             QStringLiteral("image"),    QStringLiteral("description")};
// The column names as the tables spell them, in order A.
const QStringList kColumnsA = {QStringLiteral("Name"),  QStringLiteral("Searchterms"),
                               QStringLiteral("ID"),    QStringLiteral("Category"),
                               QStringLiteral("Price"), QStringLiteral("Quantity"),
                               QStringLiteral("Image"), QStringLiteral("Description")};

// The places of the columns in order A's list; order B swaps ID and Category.
enum Column { kName, kSearchterms, kId, kCategory, kPrice, kQuantity, kImage, kDescription };

bool textLike(const Value& v) {
    return v.type == Type::Text || v.type == Type::Null || v.type == Type::Lost;
}
bool numberLike(const Value& v) {
    return v.type == Type::Integer || v.type == Type::Real || v.type == Type::Null ||
           v.type == Type::Lost;
}

QVariant number(const Value& v) {
    if (v.type == Type::Integer) return v.integer;
    if (v.type == Type::Real) return v.real;
    return {};
}

// The schema's rows: type, name, table name, root page, statement.
struct SchemaRow {
    QString type;
    QString name;
    quint32 root = 0;
    QString sql;
};

}  // namespace

std::optional<bool> ItemPageRows::itemTableOrder(const QString& createSql) {
    // The column list is the last parenthesis: the columns' types have none, a quoted table
    // name may.
    const qsizetype open = createSql.lastIndexOf(QLatin1Char('('));
    const qsizetype close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return std::nullopt;
    QStringList columns;
    for (const QString& part : createSql.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
        QString column = part.trimmed().section(QLatin1Char(' '), 0, 0);
        for (const QChar quote : {u'"', u'[', u']', u'`'}) column.remove(quote);
        columns.append(column.toLower());
    }
    if (columns == kOrderA) return false;
    if (columns == kOrderB) return true;
    return std::nullopt;
}

std::optional<ItemPageRows::Row> ItemPageRows::itemRow(const SqlitePages& pages,
                                                       const QList<Value>& values,
                                                       std::optional<bool> orderB,
                                                       const QSet<QString>& categoryKeys) {
    if (values.size() != kColumnsA.size()) return std::nullopt;
    // A row without a name is dropped by every copy; one whose name does not read is lost.
    if (values[kName].type != Type::Text || values[kName].bytes.isEmpty()) return std::nullopt;
    for (const int text : {kName, kSearchterms, kId, kCategory, kDescription})
        if (!textLike(values[text])) return std::nullopt;
    if (!numberLike(values[kPrice]) || !numberLike(values[kQuantity])) return std::nullopt;
    const Type image = values[kImage].type;
    if (image != Type::Blob && image != Type::Null && image != Type::Lost) return std::nullopt;

    if (!orderB) {
        // The Category column names a table of the file, the ID column is in upper case.
        const auto names = [&](int at) {
            return categoryKeys.contains(
                CategoryNameKey(ConvertCategoryName(pages.text(values[at]))));
        };
        const auto upper = [&](int at) {
            const QString text = pages.text(values[at]);
            return text == text.toUpper();
        };
        if (names(kId) != names(kCategory))
            orderB = names(kId);
        else
            orderB = !upper(kId) && upper(kCategory);
    }
    const int id = *orderB ? kCategory : kId;
    const int category = *orderB ? kId : kCategory;

    Row row;
    const QString name = pages.text(values[kName]);
    row.fields.append({kColumnsA[kName], name});
    row.fields.append({kColumnsA[kSearchterms], name.toLower()});
    const auto lost = [&](int at) {
        if (values[at].type != Type::Lost) return false;
        row.lost.append(kColumnsA[at == id ? kId : at == category ? kCategory : at]);
        return true;
    };
    // The order copyFields keeps, so that rows from the pages and from SQL read alike.
    if (!lost(category)) {
        row.category = pages.text(values[category]);
        row.fields.append({kColumnsA[kCategory], row.category});
    }
    if (!lost(kDescription))
        row.fields.append({kColumnsA[kDescription], pages.text(values[kDescription])});
    if (!lost(kPrice))
        row.fields.append(
            {kColumnsA[kPrice], platform::SqlValue::toDouble(number(values[kPrice]))});
    if (!lost(kQuantity))
        row.fields.append(
            {kColumnsA[kQuantity], platform::SqlValue::toInt32(number(values[kQuantity]))});
    if (!lost(id)) row.fields.append({kColumnsA[kId], pages.text(values[id]).toUpper()});
    if (!lost(kImage) && !values[kImage].bytes.isEmpty())
        row.fields.append({kColumnsA[kImage], values[kImage].bytes});
    // The table's order, for the message.
    std::sort(row.lost.begin(), row.lost.end(), [&](const QString& a, const QString& b) {
        const QStringList& order = *orderB ? kOrderB : kOrderA;
        return order.indexOf(a.toLower()) < order.indexOf(b.toLower());
    });
    return row;
}

ItemPageRows::Scan ItemPageRows::read(const QString& path) {
    Scan scan;
    SqlitePages pages;
    if (!pages.open(path)) return scan;
    scan.opened = true;

    QSet<quint32> unreadable;
    QSet<quint32> overflow;
    // The pages each readable tree reaches, and the tree owning each leaf; a leaf two trees
    // reach belongs to neither.
    QSet<quint32> claimed;
    QHash<quint32, QString> owner;
    QSet<quint32> contested;

    // The schema: the tree whose root is page 1.
    const SqlitePages::Tree schemaTree = pages.tableTree(1);
    claimed.unite(schemaTree.pages);
    scan.schemaRead = schemaTree.unreadable.isEmpty();
    QList<SchemaRow> schema;
    QSet<QString> schemaNames;
    // Adds the schema's rows on a leaf; false when one of its rows is none.
    const auto readSchema = [&](const QList<SqlitePages::Row>& rows) {
        bool all = true;
        for (const SqlitePages::Row& row : rows) {
            const QList<Value>& v = row.values;
            if (v.size() != 5 || v[0].type != Type::Text || v[1].type != Type::Text ||
                v[3].type != Type::Integer || v[3].integer < 0 || v[3].integer > 0xffffffffLL) {
                all = false;
                continue;
            }
            const QString name = pages.text(v[1]);
            if (schemaNames.contains(name)) continue;
            schemaNames.insert(name);
            schema.append({pages.text(v[0]), name, quint32(v[3].integer),
                           v[4].type == Type::Text ? pages.text(v[4]) : QString()});
        }
        return all;
    };
    for (const quint32 leaf : schemaTree.leaves) {
        int skipped = 0;
        const auto rows = pages.leafRows(leaf, &overflow, &skipped);
        if (!rows || skipped > 0) {
            scan.schemaRead = false;
            unreadable.insert(leaf);
        }
        // A leaf of the schema's tree that holds other rows was reached through a damaged link.
        if (rows && !readSchema(*rows)) scan.schemaRead = false;
    }
    for (const quint32 page : schemaTree.unreadable) unreadable.insert(page);
    const QSet<quint32> free = pages.freePages();
    // Where the schema's tree does not read, its leaves that it no longer reaches still name
    // the tables and their root pages.
    if (!scan.schemaRead)
        for (quint32 page = 2; page <= pages.pageCount(); ++page)
            if (!schemaTree.pages.contains(page) && !free.contains(page) &&
                pages.kind(page) == SqlitePages::PageKind::TableLeaf)
                if (const auto rows = pages.leafRows(page)) readSchema(*rows);

    QHash<QString, bool> orderOf;
    QSet<QString> categoryKeys;
    for (const SchemaRow& entry : schema) {
        if (entry.type != QLatin1String("table") || entry.root < 1) continue;
        const SqlitePages::Tree tree = pages.tableTree(entry.root);
        claimed.unite(tree.pages);
        for (const quint32 page : tree.unreadable) unreadable.insert(page);
        if (SameCategoryName(entry.name, ItemSchema::kCategoryList)) {
            scan.categoryListWhole = tree.unreadable.isEmpty();
            for (const quint32 leaf : tree.leaves) {
                int skipped = 0;
                const auto rows = pages.leafRows(leaf, &overflow, &skipped);
                if (!rows || skipped > 0) {
                    scan.categoryListWhole = false;
                    unreadable.insert(leaf);
                }
                for (const SqlitePages::Row& row : rows.value_or(QList<SqlitePages::Row>{}))
                    if (row.values.size() == 1 && row.values[0].type == Type::Text)
                        scan.categoryEntries.append({row.rowid, pages.text(row.values[0])});
                    else if (row.values.size() == 1 && row.values[0].type == Type::Null)
                        scan.categoryEntries.append({row.rowid, QString()});
                    else
                        scan.categoryListWhole = false;
            }
            continue;
        }
        const std::optional<bool> order = itemTableOrder(entry.sql);
        if (!order) continue;
        scan.tables.append(entry.name);
        orderOf.insert(entry.name, *order);
        categoryKeys.insert(CategoryNameKey(entry.name));
        for (const quint32 leaf : tree.leaves) {
            if (owner.contains(leaf) && owner.value(leaf) != entry.name) contested.insert(leaf);
            owner.insert(leaf, entry.name);
        }
    }
    // The trees of indexes hold no rows; their pages are the file's own all the same.
    for (const SchemaRow& entry : schema)
        if (entry.type == QLatin1String("index") && entry.root >= 2) claimed.insert(entry.root);

    // Every leaf is read, the leaves of other trees too: a damaged link can put a table's leaf
    // under another tree, and only item rows pass the shape check.
    for (quint32 page = 2; page <= pages.pageCount(); ++page) {
        if (free.contains(page)) continue;
        const SqlitePages::PageKind kind = pages.kind(page);
        if (kind != SqlitePages::PageKind::TableLeaf) continue;
        const bool owned = owner.contains(page) && !contested.contains(page);
        const QString table = owned ? owner.value(page) : QString();
        int skipped = 0;
        const auto rows = pages.leafRows(page, &overflow, &skipped);
        if (!rows) continue;
        if (skipped > 0) unreadable.insert(page);
        for (const SqlitePages::Row& cell : *rows) {
            const std::optional<bool> order =
                owned ? std::optional<bool>(orderOf.value(table)) : std::nullopt;
            std::optional<Row> row = itemRow(pages, cell.values, order, categoryKeys);
            if (!row) continue;
            row->table = table;
            row->rowid = cell.rowid;
            row->page = page;
            scan.rows.append(std::move(*row));
        }
    }

    // What is left of the file is what did not read: no tree's page, no overflow page of a row
    // that read, not on the freelist, and no b-tree page of its own.
    for (quint32 page = 2; page <= pages.pageCount(); ++page)
        if (!claimed.contains(page) && !overflow.contains(page) && !free.contains(page) &&
            pages.kind(page) == SqlitePages::PageKind::Other)
            unreadable.insert(page);
    for (quint32 page = pages.pageCount() + 1; page <= pages.pagesInHeader(); ++page)
        unreadable.insert(page);
    if (!scan.schemaRead) unreadable.insert(1);
    scan.unreadablePages = unreadable.values();
    std::sort(scan.unreadablePages.begin(), scan.unreadablePages.end());
    return scan;
}
