#pragma once

#include <QString>
#include <QStringList>

// Rebuild Database: writes every category table named by the category list, and the list
// itself, into a fresh "FlattenItemsDatabase.rsd", with Searchterms and ID recomputed and rows
// without a name dropped, then puts the fresh file in place of "ItemsDatabase.rsd".
//
// The open file is replaced only by a copy that was written whole and reads back whole: a write
// that fails or a copy that does not check out leaves the open database as it was, and a swap
// that fails puts the old file back. A file damaged inside is the rebuild's to repair: a page
// that does not read loses the rows on it, and the rest are kept.
class DatabaseRebuild {
public:
    enum class Outcome {
        Rebuilt,
        NotConnected,  // no open item database to copy from
        ReadFailed,    // a select on the open database failed
        WriteFailed,   // the fresh file could not be made, filled or checked
        SwapFailed,    // the fresh file could not take the old one's place
    };

    static QString flattenPath();

    // The file work of the menu command (Appl::FileCompactDatabase_Action, which commits first,
    // tells a failure and opens the main window afresh). Afterwards
    // Globals::thedatabase is the connected fresh file (Rebuilt), or the old file, connected
    // as before (every other outcome; after a failed swap it is connected anew when it can be).
    // Over a file damaged inside, every row that can be read is kept; `notReadWhole` then
    // receives the tables (category tables and the category list) that lost rows.
    static Outcome Rebuild(QStringList* notReadWhole = nullptr);

    // The closing message of a rebuild that could not read `tables` whole.
    static QString notReadWholeMessage(const QStringList& tables);
    // The message for a failed outcome.
    static QString failureMessage(Outcome outcome);
};
