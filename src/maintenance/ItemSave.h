#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "maintenance/ItemForm.h"
#include "platform/RecordSet.h"

namespace platform {
class Database;
}

// The two saves of the item windows. Each asks for the lock password, checks the form, writes
// the row with its picture in one statement, and commits; a save that cannot land whole changes
// nothing and tells the owner, so the window can stay open with what was typed.
class ItemSave {
public:
    // Makes the pending change permanent (the main window's UpdateDatabase); false when it
    // could not, in which case it has already told the owner and dropped the change.
    using Commit = std::function<bool()>;

    enum class Outcome {
        // Written and committed, or (an Edit Item window opened without a row) nothing to write:
        // the window closes.
        Done,
        // Refused or failed; nothing was written. The window stays open as it is.
        Stay,
    };

    // Inserts the form as a new row of its category's table.
    static Outcome saveNew(platform::Database* db, const ItemForm& form, const Commit& commit);

    // Writes the fields the window changed over the item in `row` (a set made by SelectRows, on
    // the item's row, as the window read it); every other field keeps what is stored at the
    // save, so a change another running copy saved meanwhile stays (see merged). Where both
    // changed one field to different values, the owner is asked which to keep, before the
    // write lock is taken.
    // When the chosen category is the one stored in the row (SameCategoryName) the row is
    // changed in place; otherwise the item moves: a new row in the chosen category's table and
    // the old row deleted, both or neither. `row` itself is left as it was, so a save that
    // stays can be tried again. An item that is no longer in its row (removed, or its rowid
    // taken by a new item) is not written in place: the save says so and stays. A move of such
    // an item stores the new row and leaves the old rowid alone.
    static Outcome saveEdit(platform::Database* db, const std::optional<platform::RecordSet>& row,
                            const ItemForm& form, const Commit& commit);

    // The item to write over `now` (the row as stored at the save): each field that the window
    // changed from `loaded` (the row as the window read it) takes its value from `typed` (the
    // window's form as a row), every other field keeps its stored value. A field changed both
    // in the window and elsewhere, to another value, is a clash: its name goes into `clashes`,
    // and it keeps the typed value only when `keepTyped`.
    static ItemRecord merged(const ItemRecord& loaded, const ItemRecord& now,
                             const ItemRecord& typed, bool keepTyped,
                             QStringList* clashes = nullptr);

private:
    // What the save writes: the window's form as a row, merged over the row as stored.
    struct Edit {
        ItemRecord loaded;
        ItemRecord typed;
        bool keepTyped = true;
        ItemRecord over(const ItemRecord& now) const {
            return merged(loaded, now, typed, keepTyped);
        }
    };
    static bool passesChecks(platform::Database* db, const ItemForm& form);
    // Whether `row` still holds the item it held when the window opened: another running copy
    // may have removed it and given its rowid to a new item. None when it cannot be read. The
    // item as stored goes into `stored` when it does.
    static std::optional<bool> holdsItem(platform::Database& db, const platform::RecordSet& row,
                                         ItemRecord* stored = nullptr);
    static bool editInPlace(platform::Database& db, platform::RecordSet row, const Edit& edit);
    static bool move(platform::Database& db, platform::RecordSet row, const Edit& edit);
};
