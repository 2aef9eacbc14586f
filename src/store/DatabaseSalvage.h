#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/DatabaseCopy.h"
#include "store/DatabaseRebuild.h"
#include "store/ItemPageRows.h"

namespace platform {
class Database;
}
class PageRowPlacement;

// The salvage of a damaged item database: the category list and the tables read row by row,
// every row that SQLite reads by its rowid kept, and the rows SQL cannot reach read from the
// file's pages; or, for a file SQLite cannot open, a fresh store from the pages alone.
class DatabaseSalvage {
public:
    using Entry = DatabaseCopy::Entry;
    using Written = DatabaseCopy::Written;

    // What the copy carries: the category list and the tables, in the order they are written.
    struct Plan {
        QList<Entry> entries;
        QStringList tables;
        // Whether the list read whole, and the list in memory, for the tables rows from the
        // pages add.
        bool listWhole = true;
        QStringList inMemory;
    };

    // What the good backup tells the page reader of categories whose schema row a damaged file
    // lost.
    static ItemPageRows::Hints backupHints();

    // The category list: the file's readable entries, then those its pages give (`scan` is
    // asked for them only when the list does not read whole, and may give none); then the list
    // completed for every table of the file (`inSource`). Tables that rows from the pages need
    // are added as they come (placePageRows). None when the schema or the list is not there.
    static std::optional<Plan> planCopy(platform::Database& source,
                                        const std::function<const ItemPageRows::Scan*()>& scan,
                                        DatabaseRebuild::Report& report, QStringList& inSource);

    // Copies `table` row by row, every row that reads kept, and tells what did not read. Where
    // `byRun` is true, the source is attached to `target` (DatabaseCopy::attachSource) and runs
    // of rows whose keys check out are copied a run at a time in one statement; a run that
    // meets damage fails the copy and sets it false: the copy is to be made again without.
    // Each run is read whole before it is copied, unless `readBefore` says a statement read
    // the whole table without fault already.
    static bool copyTable(platform::Database& source, platform::Database& target,
                          const QString& table, Written& written, DatabaseRebuild::Report& report,
                          PageRowPlacement& placement, bool& byRun, bool readBefore);

    // Writes the rows from the pages that the copy does not hold yet, each as it is read, and
    // tells what came of them. A row goes to the table whose tree reaches its page, else to the
    // table its Category column names, made when there is none; a row that may have been
    // deleted, one whose Category and ID cannot be told apart and one that names no category go
    // to tables of their own. The category list of `plan` is completed for the tables made.
    static bool placePageRows(ItemPageRows& pages, PageRowPlacement& placement, Plan& plan,
                              Written& written, DatabaseRebuild::Report& report);

    // Writes a fresh store at `target` from the pages of the file at `damaged` alone. Where the
    // system fails to read it, ReadError with the reason in report.readError.
    static DatabaseRebuild::Outcome salvagePages(const QString& damaged, const QString& target,
                                                 DatabaseRebuild::Report& report);
};
