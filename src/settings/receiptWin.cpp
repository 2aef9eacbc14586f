#include "settings/receiptWin.h"

receiptWin*& receiptWin::slot() {
    static receiptWin* window = nullptr;
    return window;
}

receiptWin& receiptWin::instance() {
    if (!slot()) slot() = new receiptWin();
    return *slot();
}

bool receiptWin::exists() { return slot() != nullptr; }

receiptWin::receiptWin() {
    setObjectName(QStringLiteral("receiptWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Receipt Settings"));
    resize(251, 213);
    // The caller closes the dialog after each use; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] {
        if (slot() == this) slot() = nullptr;
    });
}

receiptWin::~receiptWin() {
    if (slot() == this) slot() = nullptr;
}
