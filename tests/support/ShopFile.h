#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "maintenance/ItemRecord.h"

// The shape of a shop's item database for damage tests.
struct ShopShape {
    // Category tables besides the big one; every third is made in the order with Category
    // before ID.
    int tables = 20;
    int rowsPerTable = 30;
    // The rows of the big table "Hardware".
    int bigTableRows = 3000;
    // The big table is made after the others, so that their roots come first in the file.
    bool bigTableLast = false;
    // Every n-th row holds a picture long enough to need overflow pages.
    int pictureEvery = 8;
    int descriptionLength = 700;
    int pageSize = 4096;
    // Category tables dropped, with their list entries, once the shop is written, by a SQLite
    // that leaves freed pages as they were (secure_delete off): their rows stay on free pages.
    QStringList dropped;
};

// One item row of the fixture, as written.
struct ShopRow {
    QString table;
    qint64 rowid = 0;
    ItemRecord item;
};

// A shop's item database written with SQLite itself, and its page map as SQLite's `dbstat`
// table gives it: which rows sit on which leaf page, and which overflow pages hold their values.
struct ShopFile {
    QList<ShopRow> rows;
    // Category list entries, each "name:fee:rate".
    QStringList entries;
    int pageSize = 0;
    quint32 pages = 0;
    QHash<QString, quint32> roots;
    // The category list's root page.
    quint32 listRoot = 0;
    // The leaves of the schema's tree, in key order.
    QList<quint32> schemaLeaves;
    // The rows of the dropped tables, as they were written.
    QList<ShopRow> droppedRows;
    // The inner pages of each table other than its root.
    QHash<QString, QList<quint32>> inner;
    // The levels of each table's tree.
    QHash<QString, int> levels;
    // Leaf page -> indexes into rows.
    QHash<quint32, QList<int>> leafRows;
    // Row index -> its leaf page.
    QHash<int, quint32> leafOf;
    // Row index -> its overflow pages.
    QHash<int, QList<quint32>> overflow;

    // Rows whose leaf page is none of `damaged` and lies wholly within the first `pagesLeft`.
    QSet<int> rowsOnIntactLeaves(const QSet<quint32>& damaged, quint32 pagesLeft) const;
    // Whether the row's leaf and overflow pages all lie outside `damaged`, within `pagesLeft`.
    bool valuesIntact(int row, const QSet<quint32>& damaged, quint32 pagesLeft) const;
    int rowNamed(const QString& name) const;

    QHash<QString, int> byName;
};

// Writes the shop at `path` (which must not exist) and reads its page map; values depend on
// `seed` only.
ShopFile makeShopFile(const QString& path, const ShopShape& shape, quint32 seed);
