#pragma once

#include <QImage>

// Fits an item's picture into a fixed frame: shrunk to fit, never enlarged, proportions kept,
// centred on white.
class ImageMethods {
public:
    // Replaces the destination's pixels with the fitted source; a null source or destination
    // leaves the destination as it is.
    static void ScaleFit(const QImage& source, QImage& destination);
    // A new 32-bit picture of the given size holding the fitted source; null for a null source.
    static QImage ResizeFitImage(const QImage& source, int width, int height);
};
