#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "maintenance/ItemRecord.h"
#include "platform/SqlitePages.h"

// The item rows and the category list that the pages of an item database file still hold,
// read with platform::SqlitePages where SQL cannot reach them: rows under a damaged inner or
// root page of their table, or in a file SQLite cannot open at all.
//
// A row is taken only when its record has the shape of an item table's row (the eight columns
// of either creation order, each of a type the column holds) and a name; nothing else on a page
// is ever turned into an item. Pages on the freelist (as far as the header shows it) are not
// read, so a deleted item does not come back.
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
    };

    struct Scan {
        // The file could be mapped and its page size found.
        bool opened = false;
        // The schema's own pages read whole.
        bool schemaRead = false;
        // The item tables the readable schema names, in the order it lists them.
        QStringList tables;
        // The category list as its pages give it (rowid and entry), when the schema names it.
        QList<QPair<qint64, QString>> categoryEntries;
        bool categoryListWhole = false;
        QList<Row> rows;
        // Pages that hold none of the file's structure as far as it reads, pages the file ends
        // before, and leaves some of whose rows did not read; ascending.
        QList<quint32> unreadablePages;
    };

    // Reads every item row and the category list from the pages of the file at `path`.
    static Scan read(const QString& path);

    // The item row a record stands for, when it has the shape of one. `orderB` says which of
    // the two creation orders the owner table has; none lets the values tell, with
    // `categoryKeys` (CategoryNameKey of the known tables) to recognise the Category column.
    static std::optional<Row> itemRow(const platform::SqlitePages& pages,
                                      const QList<platform::SqlitePages::Value>& values,
                                      std::optional<bool> orderB,
                                      const QSet<QString>& categoryKeys);

    // Whether a creation statement makes an item table, and in which order: true for order B,
    // false for order A, none for anything else.
    static std::optional<bool> itemTableOrder(const QString& createSql);
};
