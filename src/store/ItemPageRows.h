#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "maintenance/ItemRecord.h"
#include "platform/SqlitePages.h"

// The item rows and the category list that the pages of an item database file still hold,
// read with platform::SqlitePages where SQL cannot reach them: rows under a damaged inner or
// root page of their table, or in a file SQLite cannot open at all.
//
// A row is taken only when its record has the shape of an item table's row (the eight columns of
// either creation order, each of a type the column holds) and a name; nothing else on a page is
// ever turned into an item, and the records of another shape that an item table's tree reaches
// through a damaged link are named (Scan::notItems), since SQL reads them as its rows. Which of its
// columns is the Category is read from the file: the table's schema row, else the value every row
// of a leaf shares against IDs that differ, else a value that names a known category; only then the
// order the program itself writes (A). Pages on the freelist are not read, so a deleted item does
// not come back; where the freelist does not read whole, a row is live only where a table's tree
// reaches its leaf (the tree its schema row gives, or, with that lost, an inner page no other page
// points to). Rows of a category that has such a tree on leaves no tree reaches may be deleted ones
// and are marked apart, and so are rows that name no known category; only a known category with no
// tree at all keeps its rows on such leaves, as nothing tells them from freed ones.
//
// Every loop and allocation is bounded by the file's own size, never by a header field; the
// pages named unreadable are those whose own bytes did not read, never an intact page whose
// link was lost, and pages past the file's end are one range at most.
//
// open() reads the file's structure only; eachRow() then hands the rows over page by page, so
// no more than one page's rows are held at a time.
class ItemPageRows {
public:
    struct Row {
        // The table whose tree reaches the row's page, as the readable schema gives it; empty
        // when no tree that reads reaches the page, or two do.
        QString table;
        qint64 rowid = 0;
        // The Category column as stored, where the row shows it.
        QString category;
        // The columns that read, as ItemRecord::copyFields gives them.
        ItemRecord::Fields fields;
        // The columns whose bytes could not be read, in the table's order.
        QStringList lost;
        quint32 page = 0;
        // The page at which the row's overflow chain broke, its fields there lost; 0 when none.
        quint32 brokenAt = 0;
        // On a page no table's tree reaches while the freelist could not be read: the row may
        // have been deleted earlier.
        bool apart = false;
        // The row's table order is not known and nothing the file shows tells its Category
        // column from its ID column.
        bool untold = false;
        // Fields of the row did not read: NUL text, a zeroed number, a price or stock no item
        // can have. Its page is named unreadable.
        bool garbage = false;
    };

    // What is known from elsewhere (the good backup) about tables whose schema row is lost.
    struct Hints {
        // CategoryNameKey of category names.
        QSet<QString> categoryKeys;
        // CategoryNameKey of a table -> whether it was made in order B.
        QHash<QString, bool> orderB;
    };

    struct Scan {
        // The file could be mapped and its page size found.
        bool opened = false;
        // The schema's own pages read whole.
        bool schemaRead = false;
        // The freelist read whole; where it did not, rows on pages no tree reaches are apart.
        bool freeListRead = false;
        // The item tables the readable schema names, in the order it lists them.
        QStringList tables;
        // The category list as its pages give it (rowid and entry), in rowid order: through its
        // schema row, or by its shape where the schema does not lead to it whole.
        QList<QPair<qint64, QString>> categoryEntries;
        // The list was read whole through its schema row.
        bool categoryListWhole = false;
        // Where it was not, the list was found by its shape and every page of it so found read
        // whole.
        bool categoryListShaped = false;
        // Tables of the schema that are not the category list and whose rows are no items
        // (neither their statement nor their rows have an item table's shape), with the rows
        // on their leaves: the salvage does not carry them over.
        QList<QPair<QString, qint64>> notCarried;
        // The tables that lost rows: a page of their tree did not read (or lay past the file's
        // end), or a leaf of theirs lost some of its rows; by the name the schema or the rows'
        // Category gives. Complete once eachRow() has run.
        QStringList lostTables;
        // Rows whose overflow chain reaches a page that another row's chain, or the freelist,
        // reaches too: the values on it may be another's. The columns whose bytes lie on that
        // page (the first such), in the table's order. Complete once eachRow() has run.
        struct Doubt {
            QString table;
            qint64 rowid = 0;
            QString name;
            QStringList columns;
            quint32 page = 0;
        };
        QList<Doubt> doubted;
        // Pages whose own bytes did not read: a tree's page that is none, a leaf some of whose
        // rows did not read, an overflow page or a freelist page whose link did not hold, a page
        // that nothing reaches and whose bytes have the shape of no page of the format;
        // ascending. Complete once eachRow() has run.
        QList<quint32> unreadablePages;
        // The pages past the file's end that it lost, first and last; 0 and 0 when none. Complete
        // once eachRow() has run.
        quint32 lostFrom = 0;
        quint32 lostTo = 0;
        // The header's page size or reserved bytes were not those the pages read under; the
        // values they were read with.
        bool headerDamaged = false;
        int pageSize = 0;
        int reserved = 0;
        // Rows on pages of the freelist, read whole, that a table's tree reaches all the same
        // (through a damaged link): deleted rows, which SQL reads as the table's.
        struct Freed {
            QString table;
            qint64 rowid = 0;
            QString name;
        };
        QList<Freed> freedRows;
        // Records that a table's tree reaches (through a damaged link: the schema's page, the
        // category list's, any other that is no item table's) that have no item row's shape:
        // SQL reads them as rows of the table, yet none is an item. Their name is the first
        // value as SQL reads it into the Name column.
        struct NotItem {
            QString table;
            qint64 rowid = 0;
            QString name;
        };
        QList<NotItem> notItems;
    };

    // Reads the structure of the file at `path`: the schema, the trees, the freelist and the
    // category list. False when the file holds no page of the format.
    bool open(const QString& path, const Hints& hints = {});
    const Scan& scan() const { return scan_; }
    // The system failed to read the file (an errno value; 0 when it did not): what was read then
    // tells nothing of the file.
    int readError() const { return pages_.readError(); }

    // Whether the row `rowid` of `table` (its tree reaches the page) is still to be read; a row
    // that is not is left out before its values are read.
    using Wanted = std::function<bool(const QString& table, qint64 rowid)>;
    // Hands every item row over, those on the leaves of item tables' trees first; stops and
    // gives false as soon as `each` does.
    bool eachRow(const std::function<bool(Row&& row)>& each, const Wanted& wanted = {});

    // Whether a creation statement makes an item table, and in which order: true for order B,
    // false for order A, none for anything else.
    static std::optional<bool> itemTableOrder(const QString& createSql);

private:
    // Marks of a page, from the file's structure.
    enum Mark : quint8 {
        kFree = 1,
        kClaimed = 2,
        // Reached by the trees of two item tables.
        kContested = 4,
        // Reached by a tree that no readable tree or other inner page reaches.
        kOwnTree = 8,
        // A leaf of such a tree, a page of which did not read.
        kDamagedTree = 16,
        // On the overflow chain of a row of a leaf that was read.
        kChained = 32,
    };
    enum class Pass { Owned, OwnTree, Other };

    void readCategoryList(const QList<quint32>& leaves, QSet<qint64>& rowids, bool& whole);
    void findNotItems(const QString& table, const QList<quint32>& leaves);
    void findOwnTrees();
    bool readLeaf(quint32 page, Pass pass, const std::function<bool(Row&& row)>& each,
                  const Wanted& wanted);
    bool categoryKnown(const QString& text) const;
    std::optional<bool> orderOfRows(const QString& table, const QList<quint32>& leaves,
                                    qint64& rows) const;
    // The CategoryNameKey a row's Category stands for.
    QString rowKey(const QString& category) const;
    void lostRows(const QString& table);
    void followChains(quint32 leaf, const QList<platform::SqlitePages::LeafDamage::Chain>& chains);
    void doubt(quint32 leaf, qint64 rowid, quint32 place, quint32 page);
    bool firstRowHas(quint32 page, int columns) const;
    bool marked(quint32 page, quint8 marks) const;
    void mark(quint32 page, quint8 marks);
    Pass passOf(quint32 page) const;

    platform::SqlitePages pages_;
    Scan scan_;
    Hints hints_;
    QSet<quint32> unreadable_;
    // Per page, index 0 being page 1: its kind, its marks, and 1 + the index in tables_ of the
    // item table whose tree reaches it (0 for none); sized by the file, not by its header.
    std::vector<platform::SqlitePages::PageKind> kinds_;
    std::vector<quint8> marks_;
    std::vector<int> ownerOf_;
    // The item tables of the readable schema and the order each was made in.
    QList<QPair<QString, bool>> tables_;
    // CategoryNameKey of the tables and the listed categories.
    QSet<QString> categoryKeys_;
    // CategoryNameKey of the known categories that no readable tree of theirs reaches a leaf
    // of (a listed category whose schema row is lost, a table whose root did not read).
    QSet<QString> withoutTree_;
    // Those of them whose rows a tree of its own reached.
    QSet<QString> ownTreeFound_;
    // CategoryNameKey of the values that the rows of a leaf read so far share as their
    // Category: they tell a lone row's order where nothing else does.
    QSet<QString> sharedCategoryKeys_;
    // CategoryNameKey of the known categories named by blanks alone.
    QSet<QString> blankKeys_;
    // CategoryNameKey of the categories that live rows were read for, and the empty leaves that
    // no readable tree reaches.
    QSet<QString> withRows_;
    qsizetype emptyLeaves_ = 0;
    // Per page, index 0 being page 1: the first row whose overflow chain reached it (its leaf,
    // its rowid, and the page's place in its chain); leaf 0 for none.
    struct Reach {
        quint32 leaf = 0;
        quint32 place = 0;
        qint64 rowid = 0;
    };
    std::vector<Reach> overflowReach_;
};
