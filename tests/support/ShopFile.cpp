/*
 * A seeded SQLite shop file of category tables is built, and for each row the code records where
 * its cells landed: leaf page, overflow chain, roots, interior pages and schema leaves, all read
 * from the dbstat virtual table. The ShopFile query methods then tell which rows a test may still
 * expect after some pages are damaged or the file is cut to a page count. All QtTest checks run
 * inside a lambda, so a failed check returns from it and the database is still closed.
 */
#include "support/ShopFile.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

#include "store/ItemSchema.h"

namespace {

bool exec(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A noisy JPEG picture, long enough to spill into overflow pages.
QByteArray picture(QRandomGenerator& random, int side) {
    // Random noise compresses poorly, which keeps the JPEG large for its side.
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

QString words(QRandomGenerator& random, int length) {
    static const char* const kWords[] = {"steel", "brass", "blue",  "large", "pack",
                                         "of",    "ten",   "sharp", "light", "oak"};
    QString text;
    // The loop stops at the first word that reaches `length`, so the text may end a few characters
    // past it; a length of 0 or below gives an empty string.
    while (text.size() < length) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QLatin1String(kWords[random.bounded(10)]);
    }
    return text;
}

}  // namespace

ShopFile makeShopFile(const QString& path, const ShopShape& shape, quint32 seed) {
    ShopFile shop;
    QRandomGenerator random(seed);
    sqlite3* db = nullptr;
    [&] {
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        // This is set before any table exists, since SQLite only applies page_size to an empty
        // database.
        QVERIFY(exec(db, QStringLiteral("PRAGMA page_size = %1").arg(shape.pageSize)));
        QVERIFY(exec(db, QStringLiteral("BEGIN")));
        QVERIFY(exec(db, ItemSchema::createCategoryList()));
        // Index 0 is the first category and holds no rows, and index 1, Hardware, holds
        // bigTableRows. The rest are the numbered aisles; for example, tables 3 gives Aisle 01 to
        // Aisle 03.
        QStringList tables = {ItemSchema::kFirstCategory, QStringLiteral("Hardware")};
        for (int t = 1; t <= shape.tables; ++t)
            tables.append(QStringLiteral("Aisle %1").arg(t, 2, 10, QLatin1Char('0')));
        const QList<QByteArray> pictures = {picture(random, 48), picture(random, 56),
                                            picture(random, 64)};

        sqlite3_stmt* entry = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO categorylist3750 (Name) VALUES (?)", -1,
                                    &entry, nullptr),
                 SQLITE_OK);
        for (int t = 0; t < tables.size(); ++t) {
            // Every entry but the first carries two numbers after the name; for example, t 5
            // (Aisle 04) gives "Aisle 04:1:0.05".
            const QString text =
                t == 0 ? tables[t]
                       : QStringLiteral("%1:%2:0.0%3").arg(tables[t]).arg(t % 4).arg(t % 9);
            shop.entries.append(text);
            const QByteArray bytes = text.toUtf8();
            sqlite3_bind_text(entry, 1, bytes.constData(), -1, SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(entry), SQLITE_DONE);
            sqlite3_reset(entry);
        }
        sqlite3_finalize(entry);

        QList<int> made;
        // With bigTableLast, Hardware's table is created and filled after every aisle, so its
        // pages are allocated after theirs.
        for (int t = 0; t < tables.size(); ++t)
            if (t != 1 || !shape.bigTableLast) made.append(t);
        if (shape.bigTableLast) made.append(1);
        for (const int t : made) {
            const QString& table = tables[t];
            // Every third table, starting at index 2, uses the second column order.
            QVERIFY(exec(db, t % 3 == 2 ? ItemSchema::createTableOrderB(table)
                                        : ItemSchema::createTableOrderA(table)));
            const int count = t == 0 ? 0 : t == 1 ? shape.bigTableRows : shape.rowsPerTable;
            sqlite3_stmt* insert = nullptr;
            const QByteArray sql =
                "INSERT INTO " + table.toUtf8().prepend('"').append('"') +
                " (Name, Searchterms, ID, Category, Price, Quantity, Image, Description) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
            QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), SQLITE_OK);
            for (int i = 0; i < count; ++i) {
                ShopRow row;
                row.table = table;
                row.item.name = QStringLiteral("%1 item %2").arg(table).arg(i);
                row.item.id = QStringLiteral("ID-%1-%2").arg(t).arg(i);
                row.item.category = table;
                row.item.price = random.bounded(100000) / 100.0;
                row.item.quantity = int(random.bounded(2000)) - 100;
                // Pictures cycle through the three sizes; with pictureEvery 1, every row gets one.
                if (i % shape.pictureEvery == 0) row.item.image = pictures[i % 3];
                row.item.description =
                    words(random, int(random.bounded(shape.descriptionLength / 2,
                                                     shape.descriptionLength * 3 / 2 + 1)));
                const QByteArray texts[] = {
                    row.item.name.toUtf8(), row.item.name.toLower().toUtf8(), row.item.id.toUtf8(),
                    row.item.category.toUtf8(), row.item.description.toUtf8()};
                sqlite3_bind_text(insert, 1, texts[0].constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, texts[1].constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, texts[2].constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, texts[3].constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 5, row.item.price);
                sqlite3_bind_int(insert, 6, row.item.quantity);
                if (row.item.image.isEmpty())
                    sqlite3_bind_null(insert, 7);
                else
                    sqlite3_bind_blob(insert, 7, row.item.image.constData(),
                                      int(row.item.image.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 8, texts[4].constData(), -1, SQLITE_TRANSIENT);
                QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
                sqlite3_reset(insert);
                // The rowid is kept to tie the row to its place in rowid order on the leaves.
                row.rowid = sqlite3_last_insert_rowid(db);
                // byName maps the name to the index the row is about to take in rows.
                shop.byName.insert(row.item.name, int(shop.rows.size()));
                shop.rows.append(row);
            }
            sqlite3_finalize(insert);
        }
        QVERIFY(exec(db, QStringLiteral("COMMIT")));
        if (!shape.dropped.isEmpty()) {
            // With secure_delete off, the dropped tables' bytes stay on the freed pages; their
            // rows are kept in droppedRows.
            QVERIFY(exec(db, QStringLiteral("PRAGMA secure_delete = 0")));
            QVERIFY(exec(db, QStringLiteral("BEGIN")));
            for (const QString& table : shape.dropped) {
                QVERIFY(tables.contains(table));
                QVERIFY(exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(table)));
                // This removes the dropped table's category entry, matched by its "name:" prefix.
                QVERIFY(exec(db, QStringLiteral("DELETE FROM categorylist3750 WHERE Name LIKE "
                                                "'%1:%'")
                                     .arg(table)));
                shop.entries.removeIf(
                    [&](const QString& e) { return e.startsWith(table + QLatin1Char(':')); });
                tables.removeAll(table);
            }
            QVERIFY(exec(db, QStringLiteral("COMMIT")));
            QList<ShopRow> live;
            for (const ShopRow& row : shop.rows)
                (shape.dropped.contains(row.table) ? shop.droppedRows : live).append(row);
            shop.rows = live;
            shop.byName.clear();
            for (int i = 0; i < shop.rows.size(); ++i)
                shop.byName.insert(shop.rows[i].item.name, i);
        }

        // The page map. Leaves in path order hold a table's rows in rowid order, a run of
        // `ncell` each; an overflow page's path is its leaf's, the cell's index and its place in
        // the chain.
        QHash<QString, QList<int>> rowsOf;
        // rowsOf lists each live table's row indices in insertion order, which here is also rowid
        // order.
        for (int i = 0; i < shop.rows.size(); ++i) rowsOf[shop.rows[i].table].append(i);
        sqlite3_stmt* map = nullptr;
        // Ordering by path visits a table's pages depth-first, so its leaves come in key order and
        // each leaf precedes its overflow pages.
        QCOMPARE(sqlite3_prepare_v2(db,
                                    "SELECT name, pageno, pagetype, path, ncell FROM dbstat "
                                    "ORDER BY name, path",
                                    -1, &map, nullptr),
                 SQLITE_OK);
        QHash<QString, int> next;
        // leafAt maps a table name plus a leaf path to the leaf's page number, for the overflow
        // pages that follow.
        QHash<QString, quint32> leafAt;
        while (sqlite3_step(map) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(map, 0)));
            const quint32 page = quint32(sqlite3_column_int64(map, 1));
            const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(map, 2)));
            const QString where =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(map, 3)));
            const int cells = sqlite3_column_int(map, 4);
            // This is a running maximum; after closing, it is replaced by the file's size in
            // pages.
            shop.pages = std::max(shop.pages, page);
            if (name == ItemSchema::kCategoryList && where == QLatin1String("/"))
                shop.listRoot = page;
            // Either name of the schema table is accepted.
            if ((name == QLatin1String("sqlite_schema") ||
                 name == QLatin1String("sqlite_master")) &&
                type == "leaf")
                shop.schemaLeaves.append(page);
            // Only tables that got at least one live row go on past here.
            if (!rowsOf.contains(name)) continue;
            if (where == QLatin1String("/")) shop.roots.insert(name, page);
            if (type == "internal" && where != QLatin1String("/")) shop.inner[name].append(page);
            if (type == "leaf") {
                QList<int>& on = shop.leafRows[page];
                for (int c = 0; c < cells; ++c) {
                    // Each cell takes the table's next row in order; value() gives -1 once the
                    // table's rows run out.
                    on.append(rowsOf[name].value(next[name]++));
                    shop.leafOf.insert(on.last(), page);
                }
                leafAt.insert(name + where, page);
                // A leaf's depth is its count of slashes, so a root that is itself a leaf gives
                // level 1.
                shop.levels[name] = std::max<int>(shop.levels.value(name), where.count('/'));
            }
            if (type == "overflow") {
                // An overflow path is the leaf's path, three hex digits of cell index, then "+"
                // and the chain position; for example, "/001/00a+000002" gives leaf "/001/" and
                // cell 10.
                const qsizetype plus = where.lastIndexOf(QLatin1Char('+'));
                const QString leafPath = where.left(plus - 3);
                const int cell = where.mid(plus - 3, 3).toInt(nullptr, 16);
                const int row = shop.leafRows.value(leafAt.value(name + leafPath)).value(cell, -1);
                // Every overflow page must belong to a row found on its leaf.
                QVERIFY(row >= 0);
                // Chain pages arrive in path order, which is also chain order.
                shop.overflow[row].append(page);
            }
        }
        sqlite3_finalize(map);
        // The leaf cells of each table must add up to its row count.
        for (const QString& table : tables) QCOMPARE(next.value(table), rowsOf.value(table).size());
        shop.pageSize = shape.pageSize;
    }();
    sqlite3_close_v2(db);
    // The page count is taken from the file after closing, so it includes pages that dbstat does
    // not list, such as freed ones.
    shop.pages = quint32(QFile(path).size() / shape.pageSize);
    return shop;
}

QSet<int> ShopFile::rowsOnIntactLeaves(const QSet<quint32>& damaged, quint32 pagesLeft) const {
    QSet<int> intact;
    // A leaf counts as intact when it is undamaged and within the first pagesLeft pages; for
    // example, pagesLeft 10 keeps leaves 1 to 10.
    for (auto at = leafRows.begin(); at != leafRows.end(); ++at)
        if (!damaged.contains(at.key()) && at.key() <= pagesLeft)
            for (const int row : at.value()) intact.insert(row);
    return intact;
}

bool ShopFile::valuesIntact(int row, const QSet<quint32>& damaged, quint32 pagesLeft) const {
    // A row's values survive only when its leaf and every page of its overflow chain are undamaged
    // and within pagesLeft.
    for (const quint32 page : overflow.value(row) + QList<quint32>{leafOf.value(row)})
        if (damaged.contains(page) || page > pagesLeft) return false;
    return true;
}

// This gives -1 for a name that no live row has.
int ShopFile::rowNamed(const QString& name) const { return byName.value(name, -1); }
