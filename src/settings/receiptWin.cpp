#include "settings/receiptWin.h"

receiptWin::receiptWin() {
    setObjectName(QStringLiteral("receiptWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Receipt Settings"));
    resize(251, 213);
    // The caller closes the dialog after each use; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] { forgetInstance(); });
}
