#include "maintenance/ItemPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "store/ImageMethods.h"

QImage ItemPicture::readFile(const QString& path, QString* error) {
    QImageReader reader(path);
    reader.setAllocationLimit(kAllocationLimitMB);
    // A photo taken on its side is stored the way it is meant to be seen.
    reader.setAutoTransform(true);
    QImage picture;
    if (!reader.read(&picture)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a picture that can be read (%2).")
                         .arg(QFileInfo(path).fileName(), reader.errorString());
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
