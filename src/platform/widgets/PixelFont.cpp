#include "platform/widgets/PixelFont.h"

namespace platform {

// Returns a changed copy of base; the pixel size replaces whatever size base carried.
QFont pixelFont(const QFont& base, const char* family, int pixels) {
    QFont font = base;
    if (family) font.setFamily(QLatin1String(family));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace platform
