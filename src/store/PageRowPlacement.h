#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <optional>
#include <unordered_map>

#include "store/ItemPageRows.h"
#include "store/RowidRuns.h"

namespace platform {
class Database;
}

// Puts item rows read from a file's pages into the fresh store a salvage writes, each once: to
// the table whose tree reaches its page, else to the table its Category column names, else to
// the table for rows whose table cannot be told. A row of a table that SQL already read under
// the same rowid is that row again and is left out; a row whose table only its category tells,
// and whose rowid there holds another item, is another item and takes a new rowid. Where SQL
// read under a rowid a row that says it belongs elsewhere (a damaged link led it to another
// table's page) and the pages give the table's own row under that rowid, the own row takes it
// back.
class PageRowPlacement {
public:
    explicit PageRowPlacement(platform::Database& fresh) : fresh_(fresh) {}

    // A table of the fresh file, under its exact name.
    void addTable(const QString& table);
    bool hasTable(const QString& table) const;
    // The fresh file's tables, under their exact names.
    QStringList tables() const { return tables_.values(); }
    // The fresh file's table whose name is `table` as the database compares names; empty when
    // none is.
    QString tableNamed(const QString& table) const;
    // A row that SQL read into `table`, without the columns `lost` that did not read, its
    // Category column as read (invalid where it did not read). Only its rowid is kept (and the
    // columns it lacks, and whether its Category names another table): its name is read back
    // from the fresh file when a row from the pages comes with the same rowid, so the memory
    // stays small however many rows the sound tables hold.
    void alreadyRead(const QString& table, qint64 rowid, const QStringList& lost = {},
                     const QVariant& category = {});
    // The rows a statement wrote whole into `table` of the fresh file with rowids from `from`
    // to `to`, taken as already read by their rowids and categories read back; how many, none
    // when the read fails.
    std::optional<qint64> alreadyWritten(const QString& table,
                                         qint64 from = std::numeric_limits<qint64>::min(),
                                         qint64 to = std::numeric_limits<qint64>::max());

    platform::Database& fresh() { return fresh_; }
    // Whether `table` holds the row `rowid` already under the item name `name`.
    bool holds(const QString& table, qint64 rowid, const QString& name) const;
    // Whether the row `rowid` of `table`, read from a page its tree reaches, could add anything:
    // the table does not hold it yet, holds it without columns that did not read, or holds
    // under its rowid a row that says it belongs elsewhere.
    bool wants(const QString& table, qint64 rowid) const;
    // The rowid under which SQL read the row that `table` holds under `rowid`: another where
    // the row gave its rowid back to the table's own row.
    qint64 rowidAsRead(const QString& table, qint64 rowid) const;

    // The table a row read from the pages goes to; empty when it names none of the fresh file's.
    QString tableFor(const ItemPageRows::Row& row) const;
    // The fresh file's table a category name read from the pages stands for (tableNamed()); for
    // an empty name, which rows of an older conversion give a category named by blanks alone,
    // the one table so named. Empty when there is none, or more than one such.
    QString tableOfName(const QString& name) const;
    // Writes the row into `table` unless it is there already; a row there that lacks columns
    // the page gives gets them. False when the write fails.
    bool place(const ItemPageRows::Row& row, const QString& table);

    // Rows written from the pages, per table, in the order the tables first took one.
    const QList<QPair<QString, qint64>>& placed() const { return placed_; }
    // Items written with columns left out, and which: rows from the pages without the columns
    // that did not read, and rows SQL read whose columns the pages show broken off (at `page`),
    // emptied.
    struct Partial {
        QString table;
        QString item;
        QStringList columns;
        quint32 page = 0;
    };
    const QList<Partial>& partial() const { return partial_; }
    // Rows SQL read without some columns that the pages then gave, and which.
    const QList<Partial>& completed() const { return completed_; }

private:
    platform::Database& fresh_;
    // Keyed by CategoryNameKey: the exact name, the rowids written, and the columns of each
    // row written without some.
    QHash<QString, QString> tables_;
    struct Rows {
        RowidRuns written;
        QHash<qint64, QStringList> lost;
        // Rowids under which SQL read a row whose Category does not name the table.
        QSet<qint64> strays;
        // Rows that gave their rowid back: the rowid each holds now -> the one SQL read it under.
        QHash<qint64, qint64> gaveBack;
    };
    // The name of the item the fresh file holds under `rowid` in `table`; none when it does not
    // read.
    std::optional<QString> nameAt(const QString& table, qint64 rowid) const;
    bool complete(const ItemPageRows::Row& row, const QString& table, const QString& name,
                  Rows& rows);
    bool emptyBroken(const ItemPageRows::Row& row, const QString& table, const QString& name,
                     const Rows& rows);
    // Moves the row SQL read under `rowid` of `table` to a rowid of its own. False when a
    // statement fails.
    bool giveBack(const QString& table, qint64 rowid, Rows& rows);

    // Its entries stay where they are while others are added (lastRows_).
    std::unordered_map<QString, Rows> rows_;
    // The table alreadyRead() was last given, and its entry in rows_.
    QString lastTable_;
    Rows* lastRows_ = nullptr;
    QList<QPair<QString, qint64>> placed_;
    QList<Partial> partial_;
    QList<Partial> completed_;
};
