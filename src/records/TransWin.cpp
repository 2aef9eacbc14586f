#include "records/TransWin.h"

TransWin*& TransWin::slot() {
    static TransWin* window = nullptr;
    return window;
}

TransWin& TransWin::instance() {
    if (!slot()) slot() = new TransWin();
    return *slot();
}

bool TransWin::exists() { return slot() != nullptr; }

TransWin::TransWin() {
    setObjectName(QStringLiteral("TransWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Transaction History"));
    resize(641, 451);
}

TransWin::~TransWin() {
    if (slot() == this) slot() = nullptr;
}
