#pragma once

#include <optional>

#include "maintenance/ItemFormWin.h"
#include "platform/RecordSet.h"
#include "platform/widgets/SingleWindow.h"

// The Edit Item window: the item form filled from one stored item, whose "OK" button writes the
// item back, in place or into another category.
//
// The opener takes editWin::instance(), calls load() with the item's row and runs the window
// modally (exec()); OK and Cancel both close it, so the next edit gets a fresh window.
class editWin : public ItemFormWin, public SingleWindow<editWin> {
    Q_OBJECT
public:
    // The item being edited: a set made by SelectRows (or ItemStore::selectByRowid) standing on
    // the item's row, so the save reaches that row by its table and rowid, also when another
    // item of the table has the same name. None until load().
    std::optional<platform::RecordSet> RS;

    // Keeps the row in RS and fills every field, the category and the picture from its current
    // row; the stored picture bytes are kept as they are.
    void load(const platform::RecordSet& row);

    // Writes the item back and closes the window; a refused or failed save leaves the window
    // open with everything in it. Without a row it closes without writing.
    void PushButton1_Action() override;

private:
    editWin();
    friend class SingleWindow<editWin>;
};
