#pragma once

#include <QString>

namespace platform {

// What could not be done, with the reason the system gave when it gave one:
// `its journal could not be written (Permission denied)`.
inline QString WithReason(const QString& what, const QString& why) {
    return why.isEmpty() ? what : what + QStringLiteral(" (") + why + u')';
}

}  // namespace platform
