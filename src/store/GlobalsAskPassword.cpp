#include "store/Globals.h"
#include "store/PasswordPrompt.h"

bool Globals::AskPassword() {
    if (Globals::thePassword.isEmpty()) return true;
    return PasswordPrompt::ask();
}
