#include "maintenance/newWin.h"

#include "maintenance/ItemSave.h"
#include "store/Globals.h"

newWin*& newWin::slot() {
    static newWin* current = nullptr;
    return current;
}

newWin& newWin::instance() {
    if (!slot()) slot() = new newWin;
    return *slot();
}

bool newWin::exists() { return slot() != nullptr; }

newWin::newWin() : ItemFormWin(QStringLiteral("New Item"), QStringLiteral("New"), true) {
    setObjectName(QStringLiteral("newWin"));
}

newWin::~newWin() {
    if (slot() == this) slot() = nullptr;
}

void newWin::PushButton1_Action() {
    if (ItemSave::saveNew(Globals::thedatabase.get(), form(), commitThroughMain()) ==
        ItemSave::Outcome::Done)
        finish();
}
