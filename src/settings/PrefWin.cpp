#include "settings/PrefWin.h"

PrefWin*& PrefWin::slot() {
    static PrefWin* window = nullptr;
    return window;
}

PrefWin& PrefWin::instance() {
    if (!slot()) slot() = new PrefWin();
    return *slot();
}

bool PrefWin::exists() { return slot() != nullptr; }

PrefWin::PrefWin() {
    setObjectName(QStringLiteral("PrefWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings"));
    resize(430, 340);
}

PrefWin::~PrefWin() {
    if (slot() == this) slot() = nullptr;
}
