/*
 * New Item window: OK passes the form to ItemSave::saveNew and closes only on Done, so a refused
 * or failed save keeps the form open.
 */
#include "maintenance/newWin.h"

#include "maintenance/ItemSave.h"
#include "store/Globals.h"

newWin::newWin() : ItemFormWin(QStringLiteral("New Item"), QStringLiteral("New"), true) {
    setObjectName(QStringLiteral("newWin"));
}

void newWin::PushButton1_Action() {
    if (ItemSave::saveNew(Globals::thedatabase.get(), form(), commitThroughMain()) ==
        ItemSave::Outcome::Done)
        finish();
}
