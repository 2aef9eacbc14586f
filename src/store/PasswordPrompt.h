#pragma once

#include <functional>

// Where the password gate asks the user for the lock password. The windows' layer installs the
// Authentication dialog; the store only learns whether the right password was typed. Without
// a prompt nothing can be typed, so the lock holds.
class PasswordPrompt {
public:
    // True once the user has typed the lock password; false when they gave up.
    using Ask = std::function<bool()>;

    static void install(Ask ask);
    static bool ask();
};
