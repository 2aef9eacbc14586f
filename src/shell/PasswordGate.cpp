#include <QApplication>

#include "settings/aPassword.h"
#include "shell/Globals.h"

bool Globals::AskPassword() {
    if (Globals::thePassword.isEmpty()) return true;
    // A fresh dialog per use, so a wrong attempt in one use leaves nothing for the next.
    aPassword dialog(QApplication::activeWindow());
    dialog.exec();
    return dialog.btnreturn;
}
