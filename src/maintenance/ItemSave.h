#pragma once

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

    // Writes the form over the item in `row` (a set made by SelectRows, on the item's row).
    // When the chosen category is the one stored in the row (letter case aside) the row is
    // changed in place; otherwise the item moves: a new row in the chosen category's table and
    // the old row deleted, both or neither. `row` itself is left as it was, so a save that
    // stays can be tried again.
    static Outcome saveEdit(platform::Database* db, const std::optional<platform::RecordSet>& row,
                            const ItemForm& form, const Commit& commit);

private:
    static bool passesChecks(platform::Database* db, const ItemForm& form);
    static bool editInPlace(platform::Database& db, platform::RecordSet row,
                            const ItemRecord& item);
    static bool move(platform::Database& db, platform::RecordSet row, const ItemRecord& item);
};
