#include "store/ItemPageRows.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "maintenance/CategoryEntry.h"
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

// Whether the values have the shape of an item table's row with a name.
bool itemShaped(const QList<Value>& values) {
    if (values.size() != kColumnsA.size()) return false;
    // A row without a name is dropped by every copy; one whose name does not read is lost.
    if (values[kName].type != Type::Text || values[kName].bytes.isEmpty()) return false;
    for (const int text : {kName, kSearchterms, kId, kCategory, kDescription})
        if (!textLike(values[text])) return false;
    if (!numberLike(values[kPrice]) || !numberLike(values[kQuantity])) return false;
    const Type image = values[kImage].type;
    return image == Type::Blob || image == Type::Null || image == Type::Lost;
}

// Whether a text value did not read: it holds a NUL or bytes that are no text of the file's
// encoding, or, where `line` is true, control characters no one-line field holds.
bool textUnread(const SqlitePages& pages, const Value& v, bool line) {
    if (v.type != Type::Text) return false;
    if (v.zeroed || v.bytes.contains('\0')) return true;
    const QString text = pages.text(v);
    return text.contains(QChar::ReplacementCharacter) ||
           (line &&
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }));
}

// Whether a number did not read: zeroed, or a price or stock no item can have. Prices and
// stock counts are typed amounts: within a trillion, a price in no less than millionths, a
// stock count an int32.
bool numberUnread(const Value& v, bool stock) {
    if (v.type != Type::Real && v.type != Type::Integer) return false;
    const double amount = v.type == Type::Real ? v.real : double(v.integer);
    if (v.zeroed || !std::isfinite(amount)) return true;
    if (stock) return amount > 2147483647.0 || amount < -2147483648.0;
    return std::abs(amount) > 1e12 || (amount != 0 && std::abs(amount) < 1e-6);
}

// Whether the fields that make an item of an item-shaped row did not read (its name, ID,
// category, price or stock): SQLite keeps a zero in no bytes, so a number of zero bytes is a
// zeroed sector's. Its details and picture where they did not read are marked Lost instead, so
// that the item is kept without them.
bool fieldsUnread(const SqlitePages& pages, QList<Value>& values) {
    for (const int at : {kDescription, kImage})
        if (values[at].zeroed || (at == kDescription && textUnread(pages, values[at], false))) {
            values[at] = Value{};
            values[at].type = Type::Lost;
        }
    return textUnread(pages, values[kName], true) || textUnread(pages, values[kId], true) ||
           textUnread(pages, values[kCategory], true) || numberUnread(values[kPrice], false) ||
           numberUnread(values[kQuantity], true);
}

// A value as SQL reads it into a text column such as Name: a number as its text.
QString sqlName(const SqlitePages& pages, const Value& v) {
    switch (v.type) {
        case Type::Text:
            return pages.text(v);
        case Type::Integer:
            return QString::number(v.integer);
        case Type::Real:
            return platform::SqlValue::toText(v.real);
        default:
            return {};
    }
}

// The item row of values of that shape, in the given order.
ItemPageRows::Row itemRow(const SqlitePages& pages, const QList<Value>& values, bool orderB) {
    const int id = orderB ? kCategory : kId;
    const int category = orderB ? kId : kCategory;

    ItemPageRows::Row row;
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
        const QStringList& order = orderB ? kOrderB : kOrderA;
        return order.indexOf(a.toLower()) < order.indexOf(b.toLower());
    });
    return row;
}

// What the second and third columns of a row of unknown order tell of it: which one names a
// known category (order A has the Category third), that both hold the same, or neither or
// both name one.
enum class Told { A, B, Either, Neither, Both };

QString keyOf(const QString& category) { return CategoryNameKey(ConvertCategoryName(category)); }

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
    if (columns.size() != kOrderA.size()) return std::nullopt;
    // A damaged byte of one column's name leaves the others to tell the order by their places:
    // the two orders differ in two places, so one name that fits neither still tells them apart.
    const auto differing = [&columns](const QStringList& order) {
        int count = 0;
        for (qsizetype i = 0; i < order.size(); ++i) count += columns[i] != order[i];
        return count;
    };
    const int a = differing(kOrderA);
    const int b = differing(kOrderB);
    if (a <= 1 && a < b) return false;
    if (b <= 1 && b < a) return true;
    return std::nullopt;
}

// The order of the table `table` whose statement tells none (a damaged byte of it), as its rows
// tell it: rows of an item row's shape file their own table's name in their Category column; none
// when no row on its leaves has that shape. `rows` counts the rows on its leaves.
std::optional<bool> ItemPageRows::orderOfRows(const QString& table, const QList<quint32>& leaves,
                                              qint64& rows) const {
    rows = 0;
    qint64 asA = 0;
    qint64 asB = 0;
    bool items = false;
    for (const quint32 leaf : leaves)
        for (const SqlitePages::Row& row :
             pages_.leafRows(leaf).value_or(QList<SqlitePages::Row>{})) {
            ++rows;
            if (!itemShaped(row.values)) continue;
            items = true;
            asA += CategorySaysTable(pages_.text(row.values[kCategory]), table);
            asB += CategorySaysTable(pages_.text(row.values[kId]), table);
        }
    if (!items) return std::nullopt;
    return asB > asA;
}

// Whether the page is a table leaf whose first rows have `columns` values; only two rows are
// read (one may be damaged), so a search for the few pages of the schema or the list does not
// read every picture twice.
bool ItemPageRows::firstRowHas(quint32 page, int columns) const {
    if (page < 1 || page > kinds_.size() || kinds_[page - 1] != SqlitePages::PageKind::TableLeaf)
        return false;
    int asked = 0;
    const auto rows = pages_.leafRows(page, [&asked](qint64) { return ++asked <= 2; });
    return rows && std::any_of(rows->begin(), rows->end(), [&](const SqlitePages::Row& row) {
               return row.values.size() == columns;
           });
}

bool ItemPageRows::marked(quint32 page, quint8 marks) const {
    return page >= 1 && page <= marks_.size() && (marks_[page - 1] & marks) != 0;
}

void ItemPageRows::mark(quint32 page, quint8 marks) {
    if (page >= 1 && page <= marks_.size()) marks_[page - 1] |= marks;
}

QString ItemPageRows::rowKey(const QString& category) const {
    // An older conversion left the Category of a blank-named category's rows empty.
    if (category.isEmpty() && blankKeys_.size() == 1) return *blankKeys_.begin();
    return keyOf(category);
}

void ItemPageRows::lostRows(const QString& table) {
    if (std::none_of(scan_.lostTables.begin(), scan_.lostTables.end(),
                     [&](const QString& t) { return SameCategoryName(t, table); }))
        scan_.lostTables.append(table);
}

// Notes the overflow pages of the rows of `leaf`: a page that two chains reach holds the values
// of one of them at most, and a page of the freelist those of none, so the rows are doubted.
void ItemPageRows::followChains(quint32 leaf, const QList<SqlitePages::LeafDamage::Chain>& chains) {
    for (const SqlitePages::LeafDamage::Chain& chain : chains)
        for (qsizetype place = 0; place < chain.pages.size(); ++place) {
            const quint32 page = chain.pages[place];
            if (page < 1 || page > overflowReach_.size()) continue;
            Reach& reach = overflowReach_[page - 1];
            if (reach.leaf == 0) {
                reach = {leaf, quint32(place), chain.rowid};
            } else if (reach.leaf != leaf || reach.rowid != chain.rowid) {
                doubt(reach.leaf, reach.rowid, reach.place, page);
                doubt(leaf, chain.rowid, quint32(place), page);
            }
            if (scan_.freeListRead && marked(page, kFree))
                doubt(leaf, chain.rowid, quint32(place), page);
        }
}

// Adds the row `rowid` of `leaf` to the doubted rows, with the columns whose bytes lie on
// `page`, the `place`-th page of its chain. The leaf is read again for the row alone: doubts are
// rare, and no row's values are kept for them meanwhile.
void ItemPageRows::doubt(quint32 leaf, qint64 rowid, quint32 place, quint32 page) {
    SqlitePages::LeafDamage damage;
    const auto rows = pages_.leafRows(
        leaf, [rowid](qint64 r) { return r == rowid; }, &damage);
    const auto chain = std::find_if(damage.chains.begin(), damage.chains.end(),
                                    [rowid](const auto& c) { return c.rowid == rowid; });
    if (!rows || chain == damage.chains.end()) return;
    const int owner = ownerOf_[leaf - 1];
    const bool orderB = owner != 0 && tables_[owner - 1].second;
    QString table = owner != 0 ? tables_[owner - 1].first : QString();
    if (owner == 0)
        for (const SqlitePages::Row& row : *rows)
            if (row.rowid == rowid && itemShaped(row.values))
                table = ConvertCategoryName(pages_.text(row.values[kCategory]));
    const qint64 from = chain->local + qint64(place) * pages_.overflowRoom();
    const qint64 to = from + pages_.overflowRoom();
    QStringList columns;
    for (qsizetype i = 0; i < chain->ends.size() && i < kColumnsA.size(); ++i) {
        const qint64 start = i == 0 ? 0 : chain->ends[i - 1];
        if (i == kSearchterms || chain->ends[i] <= start || chain->ends[i] <= from || start >= to)
            continue;
        // Order B keeps the Category where order A keeps the ID.
        qsizetype column = i;
        if (orderB && (i == kId || i == kCategory)) column = i == kId ? kCategory : kId;
        columns.append(kColumnsA[column]);
    }
    auto told = std::find_if(scan_.doubted.begin(), scan_.doubted.end(), [&](const auto& d) {
        return d.rowid == rowid && SameCategoryName(d.table, table);
    });
    if (told == scan_.doubted.end()) {
        scan_.doubted.append({table, rowid, chain->first, columns, page});
        return;
    }
    for (const QString& column : columns)
        if (!told->columns.contains(column)) told->columns.append(column);
}

bool ItemPageRows::categoryKnown(const QString& text) const {
    if (text.isEmpty()) return false;
    const QString key = keyOf(text);
    return categoryKeys_.contains(key) || hints_.categoryKeys.contains(key) ||
           sharedCategoryKeys_.contains(key);
}

// Adds the entries of the category list on `leaves` whose rowids are not in `rowids` yet;
// `whole` turns false where a leaf or one of its rows does not read as the list's.
void ItemPageRows::readCategoryList(const QList<quint32>& leaves, QSet<qint64>& rowids,
                                    bool& whole) {
    for (const quint32 leaf : leaves) {
        SqlitePages::LeafDamage damage;
        const auto rows = pages_.leafRows(leaf, {}, &damage);
        if (!rows || damage.skipped > 0) {
            whole = false;
            unreadable_.insert(leaf);
        }
        for (const quint32 page : damage.pages) unreadable_.insert(page);
        for (const SqlitePages::Row& row : rows.value_or(QList<SqlitePages::Row>{})) {
            // A value that is no text, or bytes of none, is no entry.
            if (row.values.size() != 1 || row.values[0].type != Type::Text ||
                row.values[0].bytes.contains('\0')) {
                whole = false;
                continue;
            }
            if (rowids.contains(row.rowid)) continue;
            rowids.insert(row.rowid);
            scan_.categoryEntries.append({row.rowid, pages_.text(row.values[0])});
        }
    }
}

bool ItemPageRows::open(const QString& path, const Hints& hints) {
    scan_ = Scan{};
    hints_ = hints;
    unreadable_.clear();
    tables_.clear();
    categoryKeys_.clear();
    withoutTree_.clear();
    ownTreeFound_.clear();
    sharedCategoryKeys_.clear();
    blankKeys_.clear();
    withRows_.clear();
    emptyLeaves_ = 0;
    if (!pages_.open(path)) return false;
    scan_.opened = true;
    scan_.headerDamaged = pages_.headerDamaged();
    scan_.pageSize = pages_.pageSize();
    scan_.reserved = pages_.reserved();
    // One read of the whole file tells every page's kind; the searches below look only at that.
    kinds_ = pages_.kinds();
    marks_.assign(kinds_.size(), 0);
    ownerOf_.assign(kinds_.size(), 0);
    overflowReach_.assign(kinds_.size(), Reach{});
    const quint32 count = quint32(kinds_.size());
    const auto isLeaf = [&](quint32 page) {
        return kinds_[page - 1] == SqlitePages::PageKind::TableLeaf;
    };

    // The schema: the tree whose root is page 1.
    const SqlitePages::Tree schemaTree = pages_.tableTree(1);
    for (const quint32 page : schemaTree.pages) mark(page, kClaimed);
    scan_.schemaRead = schemaTree.unreadable.isEmpty();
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
            const QString name = pages_.text(v[1]);
            if (schemaNames.contains(name)) continue;
            schemaNames.insert(name);
            schema.append({pages_.text(v[0]), name, quint32(v[3].integer),
                           v[4].type == Type::Text ? pages_.text(v[4]) : QString()});
        }
        return all;
    };
    for (const quint32 leaf : schemaTree.leaves) {
        SqlitePages::LeafDamage damage;
        const auto rows = pages_.leafRows(leaf, {}, &damage);
        if (!rows || damage.skipped > 0) {
            scan_.schemaRead = false;
            unreadable_.insert(leaf);
        }
        for (const quint32 page : damage.pages) unreadable_.insert(page);
        // A leaf of the schema's tree that holds other rows was reached through a damaged link.
        if (rows && !readSchema(*rows)) scan_.schemaRead = false;
    }
    for (const quint32 page : schemaTree.unreadable) unreadable_.insert(page);
    const SqlitePages::FreeList freeList = pages_.freeList();
    for (const quint32 page : freeList.pages) mark(page, kFree);
    scan_.freeListRead = freeList.whole;
    for (const quint32 page : freeList.damaged) unreadable_.insert(page);
    // Where the schema's tree does not read, its leaves that it no longer reaches still name
    // the tables and their root pages.
    if (!scan_.schemaRead)
        for (quint32 page = 2; page <= count; ++page)
            if (isLeaf(page) && !marked(page, kClaimed | kFree) && firstRowHas(page, 5))
                if (const auto rows = pages_.leafRows(page)) readSchema(*rows);

    QSet<qint64> listRowids;
    bool listFound = false;
    bool listWhole = true;
    for (const SchemaRow& entry : schema) {
        if (entry.type != QLatin1String("table") || entry.root < 1) continue;
        const SqlitePages::Tree tree = pages_.tableTree(entry.root);
        for (const quint32 page : tree.pages) mark(page, kClaimed);
        for (const quint32 page : tree.unreadable) unreadable_.insert(page);
        if (SameCategoryName(entry.name, ItemSchema::kCategoryList)) {
            listFound = true;
            listWhole = listWhole && tree.unreadable.isEmpty() && !tree.pastEnd;
            readCategoryList(tree.leaves, listRowids, listWhole);
            continue;
        }
        std::optional<bool> order = itemTableOrder(entry.sql);
        if (!order && !entry.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            qint64 rows = 0;
            order = orderOfRows(entry.name, tree.leaves, rows);
            if (!order) scan_.notCarried.append({entry.name, rows});
        }
        if (!order) continue;
        if (!tree.unreadable.isEmpty() || tree.pastEnd) lostRows(entry.name);
        findNotItems(entry.name, tree.leaves);
        // Through a link to page 1 SQL reads the schema's rows as the table's.
        if (tree.toFirstPage) findNotItems(entry.name, schemaTree.leaves);
        scan_.tables.append(entry.name);
        tables_.append({entry.name, *order});
        const QString key = CategoryNameKey(entry.name);
        categoryKeys_.insert(key);
        if (tree.leaves.isEmpty()) withoutTree_.insert(key);
        for (const quint32 leaf : tree.leaves) {
            if (scan_.freeListRead && marked(leaf, kFree))
                for (const SqlitePages::Row& row :
                     pages_.leafRows(leaf).value_or(QList<SqlitePages::Row>{}))
                    if (itemShaped(row.values))
                        scan_.freedRows.append(
                            {entry.name, row.rowid, pages_.text(row.values[kName])});
            int& owner = ownerOf_[leaf - 1];
            if (owner != 0 && owner != int(tables_.size())) mark(leaf, kContested);
            owner = int(tables_.size());
        }
    }
    // The trees of indexes hold no rows; their pages are the file's own all the same.
    for (const SchemaRow& entry : schema)
        if (entry.type == QLatin1String("index") && entry.root >= 2) mark(entry.root, kClaimed);

    scan_.categoryListWhole = listFound && listWhole;
    // A list whose schema row or root did not read is found by its shape: leaves that no tree
    // reaches whose every row is one text. No other table of an item database has that shape.
    if (!scan_.categoryListWhole) {
        QList<quint32> shaped;
        for (quint32 page = 2; page <= count; ++page) {
            if (marked(page, kClaimed | kFree) || !firstRowHas(page, 1)) continue;
            const auto rows = pages_.leafRows(page);
            if (!rows || rows->isEmpty()) continue;
            if (std::all_of(rows->begin(), rows->end(), [](const SqlitePages::Row& row) {
                    return row.values.size() == 1 &&
                           (row.values[0].type == Type::Text || row.values[0].type == Type::Null);
                }))
                shaped.append(page);
        }
        bool shapedWhole = !shaped.isEmpty();
        readCategoryList(shaped, listRowids, shapedWhole);
        scan_.categoryListShaped = shapedWhole;
        for (const quint32 page : shaped) mark(page, kClaimed);
    }
    std::sort(scan_.categoryEntries.begin(), scan_.categoryEntries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rowid, entry] : scan_.categoryEntries) {
        const QString name = CategoryEntry::name(entry);
        if (name.isEmpty()) continue;
        if (!categoryKeys_.contains(keyOf(name))) withoutTree_.insert(keyOf(name));
        categoryKeys_.insert(keyOf(name));
    }
    for (const QString& key : std::as_const(categoryKeys_))
        if (key.trimmed().isEmpty()) blankKeys_.insert(key);
    if (!scan_.freeListRead) findOwnTrees();
    return true;
}

// Adds the records on `leaves`, of the tree of the item table `table`, that have no item row's
// shape. A leaf whose first rows have an item row's columns is the table's own (or another item
// table's, which the rows' Category tells): only the others are read whole.
void ItemPageRows::findNotItems(const QString& table, const QList<quint32>& leaves) {
    for (const quint32 leaf : leaves) {
        if (firstRowHas(leaf, int(kColumnsA.size()))) continue;
        for (const SqlitePages::Row& row :
             pages_.leafRows(leaf).value_or(QList<SqlitePages::Row>{}))
            if (!row.values.isEmpty() && !itemShaped(row.values))
                scan_.notItems.append({table, row.rowid, sqlName(pages_, row.values[kName])});
    }
}

// Inner pages that no readable tree reaches head the trees of tables whose schema rows or roots
// were lost, or are freed pages; those that no other such page points to are the trees' roots,
// and the leaves under them are marked as reached by a tree of their own.
void ItemPageRows::findOwnTrees() {
    QList<quint32> inner;
    for (quint32 page = 2; page <= kinds_.size(); ++page)
        if (kinds_[page - 1] == SqlitePages::PageKind::TableInterior &&
            !marked(page, kClaimed | kFree))
            inner.append(page);
    QSet<quint32> below;
    // Each tree is walked once; only its leaves are kept for the roots found after.
    QList<QList<quint32>> leaves;
    // Whether a page of the tree did not read: its table lost the rows it held.
    QList<bool> damaged;
    leaves.reserve(inner.size());
    for (const quint32 page : inner) {
        SqlitePages::Tree tree = pages_.tableTree(page);
        for (const quint32 reached : tree.pages)
            if (reached != page) below.insert(reached);
        for (const quint32 reached : tree.unreadable) unreadable_.insert(reached);
        damaged.append(!tree.unreadable.isEmpty() || tree.pastEnd);
        leaves.append(std::move(tree.leaves));
    }
    for (qsizetype i = 0; i < inner.size(); ++i)
        if (!below.contains(inner[i]))
            for (const quint32 leaf : leaves[i])
                if (!marked(leaf, kClaimed))
                    mark(leaf, damaged[i] ? kOwnTree | kDamagedTree : kOwnTree);
}

ItemPageRows::Pass ItemPageRows::passOf(quint32 page) const {
    if (ownerOf_[page - 1] != 0 && !marked(page, kContested)) return Pass::Owned;
    return marked(page, kOwnTree) ? Pass::OwnTree : Pass::Other;
}

namespace {

// Whether two values are the same value as stored.
bool sameValue(const Value& a, const Value& b) { return a.type == b.type && a.bytes == b.bytes; }

// What the rows of one leaf tell together of its order (a leaf holds the rows of one table,
// and they share their Category while their IDs differ): A or B; Neither where fewer than two
// rows or both columns, or neither, hold one value throughout.
Told sharedOrder(const QList<const QList<Value>*>& rows) {
    if (rows.size() < 2) return Told::Neither;
    bool sameSecond = true;
    bool sameThird = true;
    for (const QList<Value>* row : rows) {
        sameSecond = sameSecond && sameValue((*row)[kId], (*rows.first())[kId]);
        sameThird = sameThird && sameValue((*row)[kCategory], (*rows.first())[kCategory]);
    }
    if (sameSecond == sameThird) return Told::Neither;
    return sameSecond ? Told::B : Told::A;
}

}  // namespace

bool ItemPageRows::readLeaf(quint32 page, Pass pass, const std::function<bool(Row&& row)>& each,
                            const Wanted& wanted) {
    const bool owned = pass == Pass::Owned;
    const QString table = owned ? tables_[ownerOf_[page - 1] - 1].first : QString();
    SqlitePages::LeafDamage damage;
    std::optional<QList<SqlitePages::Row>> cells;
    if (owned && wanted)
        cells = pages_.leafRows(
            page, [&](qint64 rowid) { return wanted(table, rowid); }, &damage);
    // On a page that did not read whole, SQL may have read rows whose fields did not: each is
    // looked at.
    if (!(owned && wanted) || damage.skipped > 0 || !damage.pages.isEmpty()) {
        damage = {};
        cells = pages_.leafRows(page, {}, &damage);
    }
    if (!cells) return true;
    // An empty category's root is an empty leaf; where its schema row is lost, no tree reaches it.
    if (cells->isEmpty() && damage.skipped == 0 && !owned && !marked(page, kClaimed))
        ++emptyLeaves_;
    const bool mayBeFree = !owned && !scan_.freeListRead && !marked(page, kClaimed);
    for (const SqlitePages::LeafDamage::Chain& chain : damage.chains)
        for (const quint32 link : chain.pages) mark(link, kChained);
    // What a freed page holds is no longer kept up: its chains may share pages, and its links
    // tell of no damage.
    if (!mayBeFree) {
        followChains(page, damage.chains);
        if (damage.skipped > 0) unreadable_.insert(page);
        for (const quint32 broken : damage.pages) unreadable_.insert(broken);
    }

    // What each row's values tell of its order, and what the page's rows tell together.
    QList<const QList<Value>*> shaped;
    for (const SqlitePages::Row& cell : *cells)
        if (itemShaped(cell.values)) shaped.append(&cell.values);
    const Told shared = owned ? Told::Neither : sharedOrder(shaped);
    if (shared != Told::Neither)
        sharedCategoryKeys_.insert(
            keyOf(pages_.text((*shaped.first())[shared == Told::B ? kId : kCategory])));
    QList<Told> told;
    bool pageA = false;
    bool pageB = false;
    for (const SqlitePages::Row& cell : *cells) {
        Told t = Told::Neither;
        if (!owned && shared == Told::Neither && itemShaped(cell.values)) {
            const QString second = pages_.text(cell.values[kId]);
            const QString third = pages_.text(cell.values[kCategory]);
            const bool secondNames = categoryKnown(second);
            const bool thirdNames = categoryKnown(third);
            if (sameValue(cell.values[kId], cell.values[kCategory]))
                t = Told::Either;
            else if (thirdNames && !secondNames)
                t = Told::A;
            else if (secondNames && !thirdNames)
                t = Told::B;
            else if (secondNames && thirdNames)
                t = Told::Both;
        }
        pageA = pageA || t == Told::A;
        pageB = pageB || t == Told::B;
        told.append(t);
    }

    for (qsizetype i = 0; i < cells->size(); ++i) {
        const SqlitePages::Row& cell = cells->at(i);
        if (!itemShaped(cell.values)) continue;
        bool orderB = false;
        bool untold = false;
        if (owned) {
            orderB = tables_[ownerOf_[page - 1] - 1].second;
        } else if (shared != Told::Neither) {
            orderB = shared == Told::B;
        } else if (told[i] == Told::A || told[i] == Told::B) {
            orderB = told[i] == Told::B;
        } else if (told[i] == Told::Either) {
            orderB = false;
        } else if (pageA != pageB) {
            orderB = pageB;
        } else if (told[i] == Told::Both) {
            untold = true;
        } else {
            // Neither value names a known category: the order the backup's table of that name
            // was made with, else the order the program makes tables in when it rebuilds.
            const auto madeB = [&](int at) {
                const auto found = hints_.orderB.constFind(keyOf(pages_.text(cell.values[at])));
                return found == hints_.orderB.constEnd() ? std::optional<bool>() : *found;
            };
            const std::optional<bool> asA = madeB(kCategory);
            const std::optional<bool> asB = madeB(kId);
            orderB = asB && *asB && !(asA && !*asA);
        }
        QList<Value> values = cell.values;
        const bool garbage = fieldsUnread(pages_, values);
        Row row = itemRow(pages_, values, orderB);
        row.table = table;
        row.rowid = cell.rowid;
        row.page = page;
        row.brokenAt = cell.brokenAt;
        // Where the freelist did not read, a row on a leaf no readable tree reaches is live only
        // where its category is known and has no readable tree: on a leaf that a tree of its
        // own reaches, or on any leaf where no such tree was found (nothing tells them apart).
        const QString key = rowKey(row.category);
        const bool mayBeCut = withoutTree_.contains(key);
        if (pass == Pass::OwnTree && mayBeCut) ownTreeFound_.insert(key);
        row.apart =
            mayBeFree && !(mayBeCut && (pass == Pass::OwnTree || !ownTreeFound_.contains(key)));
        row.untold = untold;
        row.garbage = garbage;
        // Live rows of a table whose tree lost a page, or on a leaf some of whose rows did not
        // read, tell which table lost rows.
        if (!row.apart && (marked(page, kDamagedTree) || damage.skipped > 0 || garbage))
            lostRows(owned ? table : ConvertCategoryName(row.category));
        if (!row.apart) withRows_.insert(key);
        if (garbage && !mayBeFree) unreadable_.insert(page);
        if (!each(std::move(row))) return false;
    }
    return true;
}

bool ItemPageRows::eachRow(const std::function<bool(Row&& row)>& each, const Wanted& wanted) {
    if (!scan_.opened) return true;
    // Every leaf is read, the leaves of other trees too: a damaged link can put a table's leaf
    // under another tree, and only item rows pass the shape check. The leaves of item tables
    // come first, so that a row a page no tree reaches holds again is known as such; then those
    // of trees of their own, so that their categories are known to have one.
    for (const Pass pass : {Pass::Owned, Pass::OwnTree, Pass::Other})
        for (quint32 page = 2; page <= kinds_.size(); ++page) {
            if (kinds_[page - 1] != SqlitePages::PageKind::TableLeaf || marked(page, kFree) ||
                passOf(page) != pass)
                continue;
            if (!readLeaf(page, pass, each, wanted)) return false;
        }

    // A known category without a readable tree that gave no row is an empty one, whose root is
    // an empty leaf no tree reaches, or one whose pages did not read. Where there are fewer such
    // leaves than such categories, nothing tells which is which, and each is named.
    QStringList rowless;
    for (const QString& key : std::as_const(withoutTree_))
        if (!withRows_.contains(key)) rowless.append(key);
    if (rowless.size() > emptyLeaves_)
        for (const QString& key : rowless) lostRows(key);
    if (const auto lost = pages_.lostEnd()) {
        scan_.lostFrom = lost->first;
        scan_.lostTo = lost->second;
    }
    // Page 1 is named only when its own bytes did not read: a header that does not, or its
    // b-tree (through the schema's tree above).
    if (!pages_.headerRead()) unreadable_.insert(1);
    // A page overwritten with noise loses the links that led to it when it held them (the
    // schema's page, a root, an inner page): no tree reaches it, yet it is damage all the same
    // where its bytes have the shape of no page of the format. An intact page no link leads to
    // any more (a free page, an overflow page of a lost leaf, a zeroed one) has a shape, and is
    // not named. Pages past the header's count are none of the database's.
    const quint32 pageCount = quint32(kinds_.size());
    const quint32 last =
        pages_.pagesInHeader() != 0 ? std::min(pageCount, pages_.pagesInHeader()) : pageCount;
    for (quint32 page = 2; page <= last; ++page)
        if (kinds_[page - 1] == SqlitePages::PageKind::Other &&
            !marked(page, kClaimed | kFree | kChained) && !pages_.linkShaped(page))
            unreadable_.insert(page);
    scan_.unreadablePages = unreadable_.values();
    std::sort(scan_.unreadablePages.begin(), scan_.unreadablePages.end());
    return true;
}
