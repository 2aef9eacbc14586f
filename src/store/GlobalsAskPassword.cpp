#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/PasswordPrompt.h"

bool Globals::AskPassword() {
    // A hash too costly to run, or damaged, locks nothing: whoever could write it could as well
    // have emptied the lock, and the start-up has told the user to set the password again.
    if (!PasswordHash::locks(Globals::thePassword)) return true;
    return PasswordPrompt::ask();
}
