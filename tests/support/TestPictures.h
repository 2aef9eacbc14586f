#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// The bytes of a small picture of one colour in the given file format ("PNG", "JPEG").
inline QByteArray pictureBytes(const QColor& colour, const char* format = "PNG", int width = 4,
                               int height = 3) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
