#pragma once

#include <QFont>

namespace platform {

// `base` in `family` (kept when null) at a size in pixels, so a control's text keeps the
// size its window was laid out for whatever the screen's resolution.
QFont pixelFont(const QFont& base, const char* family, int pixels);

}  // namespace platform
