#pragma once

#include <QString>

class QKeyEvent;

namespace platform {

// The character a key stands for, as the program's key handlers compare it: Return as
// character 13, Enter as 3, Backspace as 8, any other key as its text.
QString keyText(const QKeyEvent* event);

// Return, line feed and Enter all act as Return.
bool isReturnKey(const QString& key);

}  // namespace platform
