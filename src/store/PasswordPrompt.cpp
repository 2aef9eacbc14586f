/*
 * Holds one installed prompt in a static made on first use; asking with none installed returns
 * false.
 */
#include "store/PasswordPrompt.h"

namespace {

PasswordPrompt::Ask& prompt() {
    static PasswordPrompt::Ask installed;
    return installed;
}

}  // namespace

void PasswordPrompt::install(Ask ask) { prompt() = std::move(ask); }

bool PasswordPrompt::ask() { return prompt() ? prompt()() : false; }
