#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "maintenance/ItemRecord.h"
#include "platform/SqlitePages.h"

// The item rows and the category list that the pages of an item database file still hold,
// read with platform::SqlitePages where SQL cannot reach them: rows under a damaged inner or
// root page of their table, or in a file SQLite cannot open at all.
//
// A row is taken only when its record has the shape of an item table's row (the eight columns
// of either creation order, each of a type the column holds) and a name; nothing else on a page
// is ever turned into an item. Pages on the freelist are not read, so a deleted item does not
// come back; where the freelist does not read whole, rows on pages that no table's tree reaches
// may be deleted ones and are marked apart, unless they name a category whose tree or schema
// row is what the damage took.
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
        // On a page no table's tree reaches while the freelist could not be read: the row may
        // have been deleted earlier.
        bool apart = false;
        // The row's table order is not known and nothing the file shows tells its Category
        // column from its ID column.
        bool untold = false;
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
        // Pages that hold none of the file's structure as far as it reads, pages the file ends
        // before, leaves some of whose rows did not read, and a freelist page that did not
        // read; ascending. Complete once eachRow() has run.
        QList<quint32> unreadablePages;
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
    void readCategoryList(const QList<quint32>& leaves, QSet<qint64>& rowids, bool& whole);
    bool readLeaf(quint32 page, const std::function<bool(Row&& row)>& each, const Wanted& wanted);
    bool categoryKnown(const QString& text) const;
    bool firstRowHas(quint32 page, int columns) const;

    platform::SqlitePages pages_;
    Scan scan_;
    Hints hints_;
    QSet<quint32> unreadable_;
    QSet<quint32> overflow_;
    QSet<quint32> free_;
    // Every page a readable tree reaches.
    QSet<quint32> claimed_;
    // The item table whose tree reaches each leaf, and leaves two trees reach.
    QHash<quint32, QString> owner_;
    QSet<quint32> contested_;
    QHash<QString, bool> orderOf_;
    // CategoryNameKey of the tables and the listed categories.
    QSet<QString> categoryKeys_;
    // CategoryNameKey of the tables whose trees did not read whole and of the listed categories
    // whose schema rows did not read: a leaf no tree reaches may hold their rows.
    QSet<QString> mayOwnOrphans_;
};
