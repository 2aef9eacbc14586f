#include "records/SalesWin.h"

SalesWin*& SalesWin::slot() {
    static SalesWin* window = nullptr;
    return window;
}

SalesWin& SalesWin::instance() {
    if (!slot()) slot() = new SalesWin();
    return *slot();
}

bool SalesWin::exists() { return slot() != nullptr; }

SalesWin::SalesWin() {
    setObjectName(QStringLiteral("SalesWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sales"));
    resize(492, 389);
    // The caller closes the dialog after each use; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] {
        if (slot() == this) slot() = nullptr;
    });
}

SalesWin::~SalesWin() {
    if (slot() == this) slot() = nullptr;
}
