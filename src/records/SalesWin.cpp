#include "records/SalesWin.h"

SalesWin::SalesWin() {
    setObjectName(QStringLiteral("SalesWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sales"));
    resize(492, 389);
    // The caller closes the dialog after each use; the next use starts from a fresh one.
    connect(this, &QDialog::finished, this, [this] { forgetInstance(); });
}
