#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Rebuild Database: a salvage of the item database into a fresh "FlattenItemsDatabase.rsd",
// which then takes the place of "ItemsDatabase.rsd". It carries every table of the file that
// has the item columns, listed in the category list or not, with each row under its own rowid,
// Searchterms and ID recomputed and rows without a name dropped; the category list is made
// from the file's readable entries, then the list in memory, then a new entry for each table
// that no entry names.
//
// Over a file damaged inside, every row that SQLite reads by its rowid is kept: a table whose one
// statement reads it to the end is copied so, and in a table where that statement meets damage, a
// key that a damaged page hands back is checked against its neighbour before the copy goes on from
// it, and a stretch that does not read is probed rowid by rowid. A row with an unreadable column
// keeps its other columns. A record of no item row's shape that SQL reads under a table through a
// damaged link (a row of the schema or of the category list) is left out and told, and a field
// whose overflow chain breaks off is left empty, its item named with the page. Then the item rows
// that the tables' trees could not reach (under a damaged inner or root page) are read from the
// file's pages (ItemPageRows), each once; where the file's freelist does not read, rows of pages no
// table's tree reaches may be deleted ones and are kept apart in a category of their own. Entries
// of the category list that the file does not give come from the list in memory, then from the good
// backup's list, before they are made anew. The damaged original is then kept beside the store, and
// the backup made before the rebuild under a name of its own, so the backup that follows cannot
// take the last good copy away.
//
// The open file is replaced only by a copy that was written whole and reads back whole: a write
// that fails or a copy that does not check out leaves the open database as it was, and a swap
// that fails puts the old file back. A read the system fails (a failing drive) is no damage:
// the rebuild stops there with the system's reason, and nothing is salvaged, set aside or kept.
// From its first read to the swap the rebuild holds the write lock of the open file, so no other
// running copy commits into a file about to be replaced; a program that writes past the lock (cuts
// the file, say) leaves the file where it is, told; such a copy finds the new file under the name
// at its next statement (platform::Database).
class DatabaseRebuild {
public:
    enum class Outcome {
        Rebuilt,
        NotConnected,  // no open item database to copy from
        Busy,          // another program held the write lock, or who held it is not known
        HeldByCopy,    // another running copy of the program held the write lock
        ReadFailed,    // the schema or the category list could not be read
        WriteFailed,   // the fresh file could not be made, filled or checked
        DiskFull,      // the disk had no room for the fresh file
        SwapFailed,    // the fresh file could not take the old one's place
        FileChanged,   // another program cut or wrote the file while it was copied
        ReadError,     // the system failed to read the file (or to write the fresh one)
    };

    // What a rebuild could not carry over, what it added, and what it kept aside.
    struct Report {
        // Tables that lost rows; the category list is named by its table name.
        QStringList notReadWhole;
        // Tables none of whose rows could be reached: kept empty, with their entry.
        QStringList notReached;
        // Tables that the category list, read whole, did not name: now new categories.
        QStringList addedToList;
        // Tables of the file that hold no items (neither their statement nor their rows have an
        // item table's shape), with their rows: not carried over.
        QList<QPair<QString, qint64>> notCarried;
        // Tables the list did not give where it could not be read: their entries as the good
        // backup's list has them, or made anew without fee or tax rate.
        QStringList fromBackup;
        QStringList madeAnew;
        // Rows read from the file's pages because SQL could not reach them, per table.
        QList<QPair<QString, qint64>> fromPages;
        // The new table that took rows from the pages whose table could not be told; empty when
        // there were none. Of its rows, `untoldRows` are there because their category and
        // product ID could not be told apart.
        QString unplacedTable;
        qint64 unplacedRows = 0;
        qint64 untoldRows = 0;
        // The new table that took the rows of pages no table reaches where the freelist could
        // not be read (they may have been deleted), and how many; not counted in fromPages.
        QString apartTable;
        qint64 apartRows = 0;
        // Entries of the category list read from the file's pages by a salvage.
        int listEntriesFromFile = 0;
        // Pages of the file that could not be read, ascending; then the pages past the file's
        // end that it lost, first and last (0 and 0 when none).
        QList<quint32> unreadablePages;
        quint32 lostFrom = 0;
        quint32 lostTo = 0;
        // Items kept without the fields that could not be read.
        struct LostFields {
            QString table;
            QString item;
            // Column names, in the table's order.
            QStringList columns;
            // The page at which the fields' bytes broke off, where the page reader found it; 0
            // when not known.
            quint32 page = 0;
        };
        QList<LostFields> lostFields;
        // Items whose fields lie on a page that another item's fields, or the file's list of
        // free pages, reach too (a damaged link): kept as read, which may be the other's.
        QList<LostFields> doubtedFields;
        // Where the damaged original and the backup made before the rebuild are kept; empty
        // when the file was sound, or there was no backup.
        QString keptOriginal;
        QString keptBackup;
        // Rows found under a table that they say they do not belong to (a damaged link may
        // have led there), per table, and rows of pages that did not read whose fields did not
        // read: both in `unplacedTable`, never live items of a table. Deleted rows that a damaged
        // link led to, left deleted.
        QList<QPair<QString, qint64>> foreignRows;
        qint64 garbageRows = 0;
        qint64 deletedLeftOut = 0;
        // Records with no item row's shape (the schema's, the category list's) that SQL read
        // under a table through a damaged link, per table: left out, never items.
        QList<QPair<QString, qint64>> notItemRows;
        // The header's page size or reserved bytes were not those the pages read under; the
        // pages were read under `pageSizeRead` and `reservedRead`.
        bool headerDamaged = false;
        int pageSizeRead = 0;
        int reservedRead = 0;
        // The open file did not read back whole, whether or not the copy lost anything by it.
        bool damaged = false;
        // What the system said when it failed to read the file (or to write the fresh one): a
        // failing disk is no damage, so the rebuild stopped and changed nothing (ReadError).
        QString readError;

        bool lostAnything() const {
            return !notReadWhole.isEmpty() || !notReached.isEmpty() || !lostFields.isEmpty() ||
                   !notCarried.isEmpty() || !doubtedFields.isEmpty() ||
                   !unreadablePages.isEmpty() || lostTo != 0 || !notItemRows.isEmpty() ||
                   !everyRowInItsTable();
        }
        // Every row that came back is in its own table.
        bool everyRowInItsTable() const {
            return unplacedRows == 0 && garbageRows == 0 && foreignRows.isEmpty();
        }
        bool fromDamagedFile() const { return damaged || lostAnything(); }
    };

    static QString flattenPath();

    // The file work of the menu command (Appl::FileCompactDatabase_Action, which commits first,
    // tells a failure and opens the main window afresh). Afterwards Globals::thedatabase is the
    // connected fresh file (Rebuilt), or the old file, connected as before (every other
    // outcome; after a failed swap it is connected anew when it can be). `report` is filled for
    // Rebuilt, and for ReadError with the system's reason.
    static Outcome Rebuild(Report* report = nullptr);

    // The salvage of a database file that SQLite cannot open as a store (its schema page or
    // header overwritten, the file cut short): writes a fresh store at `freshPath`, which must
    // not exist yet, from every item row the pages of `damagedPath` still give, each in the
    // table the file shows or its Category column names; the category list as far as the file
    // gives it, then the good backup's list (ItemSchema::backupPath()), then new entries. Where
    // neither the file's schema nor its list reads, every category of the backup's list is made
    // too. The damaged file is only read. The store at `freshPath` is committed, closed and
    // checked; on failure none is left there. `report` says what came back (fromPages per table,
    // fromBackup, madeAnew, unplacedTable, apartTable, listEntriesFromFile) and which pages could
    // not be read (unreadablePages).
    //
    // For the opening: with a live file that does not connect and no backup that opens as a
    // store, StartSalvage sets the live file aside, calls salvageFile(asidePath,
    // ItemSchema::salvagePath(), &r), gives the result the live name, connects it (Rebuilt) and
    // tells closingMessage(r). Outcomes: Rebuilt, ReadFailed (the file has no page that reads
    // as the format's), WriteFailed, DiskFull, ReadError (the system failed to read the damaged
    // file or to write the fresh one; `report` holds its reason, and nothing is left at
    // `freshPath`).
    static Outcome salvageFile(const QString& damagedPath, const QString& freshPath,
                               Report* report = nullptr);

    // Whether a rebuild can start: the item database is open and its schema reads.
    static bool canRun();

    // Called once the fresh file has checked out, while the write lock of the open file is held,
    // just before the swap; empty removes it.
    static void setSwapHookForTesting(std::function<void()> hook);

    // The closing message of a rebuild; empty when there is nothing to tell.
    static QString closingMessage(const Report& report);
    // The message for a failed outcome; a read error tells the reason `report` holds.
    static QString failureMessage(Outcome outcome, const Report& report);
    static QString failureMessage(Outcome outcome);
};
