#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Database.h"

// The old-format item database "ItemsDatabase.db": a category list table and one table per
// category, named by the category's name as stored (before the category-name rule). It is only
// read, never changed.
class OldItemDatabase {
public:
    // Opens a file; false when it is not a database that can be read.
    bool open(const QString& path);
    // The entries of the category list in row order; none when there is no list to read.
    std::optional<QStringList> categoryEntries();
    // Every row of a category's table (its stored name); none when it cannot be selected.
    std::optional<platform::RecordSet> categoryRows(const QString& name);
    void close();

    // Converts "ItemsDatabase.db" into "ItemsDatabase.rsd" once no "ItemsDatabase.rsd" exists.
    // The new file is built under a hidden temporary name and takes the real name only when
    // complete; the old file stays where it is, unchanged. An old file that cannot be read is
    // reported (beep and message); a new file that cannot be made ends the conversion silently.
    // Leaves Globals::categories holding the old category list. True when the new file exists.
    static bool ConvertOldDatabase();

private:
    platform::Database db_;
};
