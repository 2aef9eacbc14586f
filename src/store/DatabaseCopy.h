#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "store/DatabaseRebuild.h"

namespace platform {
class Database;
}
class PageRowPlacement;

// The writing of a rebuild's fresh file, and the copy of a sound file into it by one statement
// per table: the fresh file is made, filled, committed, closed and checked against what was
// written, or no file is left.
class DatabaseCopy {
public:
    // What the copy wrote, so the fresh file can be checked against it.
    using Written = QList<QPair<QString, qint64>>;

    // One entry of the category list to write, with the rowid it had in the file, if any.
    struct Entry {
        std::optional<qint64> rowid;
        QString text;
    };

    // The columns a copy reads, in the order of the creation statement it writes; Searchterms is
    // made again from the name. A table that has these and Searchterms is a category table.
    static const QStringList kCopiedColumns;

    // The tables of the file that have the item columns, in the order they were made; none when
    // the schema does not read (source.cause() tells why). Given `others`, the tables that are
    // neither those nor the category list (nor SQLite's own) are added to it.
    static std::optional<QStringList> categoryTables(platform::Database& source,
                                                     QStringList* others = nullptr);

    // Opens the source file on the fresh file's connection, before the fresh file's transaction.
    static bool attachSource(platform::Database& fresh, const QString& source);
    // The statement that copies a run of rows of `table` in the source attached to the fresh
    // file's connection as copyWholeTable() copies them: as many as its second value, read in
    // rowid order from the rowid its first value gives.
    static QString copyRunStatement(const QString& table);
    // Copies a table in one statement, each row under its rowid with its values as a copy row
    // by row stores them; only for a file that reads back sound, where every row reads whole.
    // False when the statement fails.
    static bool copyWholeTable(platform::Database& fresh, const QString& table,
                               PageRowPlacement& placement);
    // A table of the fresh file that no table of the source fills.
    static bool makeTable(platform::Database& target, const QString& table, Written& written,
                          PageRowPlacement& placement);
    static bool copyCategoryList(platform::Database& target, const QList<Entry>& entries,
                                 Written& written);
    // Whether a category list row's Name, as read, did not read: no text, or bytes of none (a
    // NUL, which a zeroed sector holds and no entry does).
    static bool entryUnread(const QVariant& name);
    // The user version marks the last journaled commit; a journal left by another running copy
    // still asks the file for it, so the fresh file carries it on.
    static bool copyCommitMark(platform::Database& source, platform::Database& fresh);

    // What the system said of a failed read or write, as the user is told it: its own words for
    // the error, else the database's.
    static QString systemSaid(int systemError);
    static QString systemSaid(const platform::Database& db);

    // Writes into a new database file at `target` with `fill`, then commits and closes it, and
    // checks it while it goes to the drive. On failure no file is left at `target`. Where the
    // system failed to read or write a file through the fresh file's connection (the source
    // attached to it included), the outcome is ReadError and `readError` what the system said.
    static DatabaseRebuild::Outcome writeFresh(
        const QString& target, const std::function<bool(platform::Database&, Written&)>& fill,
        QString& readError);
};
