#include "maintenance/ItemPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "store/FileBounds.h"
#include "store/ImageMethods.h"

QImage ItemPicture::readFile(const QString& path, QString* error) {
    // Read as our own files are: a pipe chosen is never waited on, a huge file never read whole.
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Picture, path);
    QBuffer buffer;
    if (read.bytes) buffer.setData(*read.bytes);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMB);
    // A photo taken on its side is stored the way it is meant to be seen.
    reader.setAutoTransform(true);
    QImage picture;
    if (!read.bytes || !reader.read(&picture)) {
        if (error)
            *error =
                QStringLiteral("\"%1\" is not a picture that can be read (%2).")
                    .arg(QFileInfo(path).fileName(), read.bytes ? reader.errorString() : read.why);
        return {};
    }
    return picture;
}

QByteArray ItemPicture::fitted(const QImage& picture) {
    if (picture.isNull()) return {};
    return toJpeg(ImageMethods::ResizeFitImage(picture, kFrame.width(), kFrame.height()));
}

QByteArray ItemPicture::toJpeg(const QImage& picture) {
    QByteArray bytes;
    if (picture.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(90);
    if (!writer.write(picture)) return {};
    return bytes;
}

QImage ItemPicture::decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMB);
    return reader.read();
}
