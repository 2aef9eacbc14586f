/*
 * Edit Item window: load keeps the item's row and fills the form from it, and OK hands that row
 * and the form to ItemSave::saveEdit, closing only when the save reports Done.
 */
#include "maintenance/editWin.h"

#include "maintenance/ItemSave.h"
#include "store/Globals.h"

editWin::editWin() : ItemFormWin(QStringLiteral("Edit Item"), QStringLiteral("OK"), false) {
    setObjectName(QStringLiteral("editWin"));
}

void editWin::load(const platform::RecordSet& row) {
    RS = row;
    fill(ItemForm::fromRecord(ItemRecord::fromRecordSet(row)));
}

void editWin::PushButton1_Action() {
    if (ItemSave::saveEdit(Globals::thedatabase.get(), RS, form(), commitThroughMain()) ==
        ItemSave::Outcome::Done)
        finish();
}
