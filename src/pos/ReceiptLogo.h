#pragma once

#include <QImage>
#include <QSizeF>

// The logo as a receipt or an invoice draws it: at its own size, one pixel to one point, while
// it fits `room`; a larger one scaled down, keeping its proportions, until it does, so that no
// part of it and no line below it is pushed past the page's end.
QImage ReceiptLogo(const QImage& logo, QSizeF room);
