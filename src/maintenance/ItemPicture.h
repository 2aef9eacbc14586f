#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// An item's picture in the forms the item windows handle: a file the owner chose, the stored
// JPEG bytes, and the fitted frame that the store keeps.
class ItemPicture {
public:
    // The main window's picture canvas: every picture the item windows store has this size.
    static constexpr QSize kFrame{240, 156};
    // A picture file larger than this when decoded is refused rather than read.
    static constexpr int kAllocationLimitMB = 256;

    // The picture in a file read up to its bound (FileBounds); a null image, with the reason in
    // `error`, when the file cannot be read or holds no picture that can be read (not a
    // picture, damaged, too large).
    static QImage readFile(const QString& path, QString* error = nullptr);

    // The picture centred on white in a new frame of kFrame, shrunk to fit, never enlarged,
    // as JPEG bytes; empty for a null picture.
    static QByteArray fitted(const QImage& picture);

    static QByteArray toJpeg(const QImage& picture);
    // Stored bytes as a picture; null for empty bytes or bytes that hold no picture.
    static QImage decode(const QByteArray& bytes);
};
