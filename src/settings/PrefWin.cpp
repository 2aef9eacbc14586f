#include "settings/PrefWin.h"

PrefWin::PrefWin() {
    setObjectName(QStringLiteral("PrefWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings"));
    resize(430, 340);
}
