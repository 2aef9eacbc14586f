/*
 * Keeps the logo as it is while it fits the room; otherwise scales it down smoothly, keeping its
 * proportions.
 */
#include "pos/ReceiptLogo.h"

#include <algorithm>
#include <cmath>

QImage ReceiptLogo(const QImage& logo, QSizeF room) {
    if (logo.isNull() || (logo.width() <= room.width() && logo.height() <= room.height()))
        return logo;
    // The room is floored to whole pixels, at least one each way.
    const QSize within(std::max(1, int(std::floor(room.width()))),
                       std::max(1, int(std::floor(room.height()))));
    return logo.scaled(within, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
