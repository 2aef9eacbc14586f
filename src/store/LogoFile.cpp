#include "store/LogoFile.h"

#include <QFileInfo>

#include "platform/SafeFile.h"
#include "store/Globals.h"

bool LogoFile::install(const QString& chosen) {
    const QString logo = Globals::LogoFilePath();
    const QFileInfo source(chosen);
    if (!source.isFile()) return false;
    if (source.canonicalFilePath() == QFileInfo(logo).canonicalFilePath()) return true;
    const std::optional<QByteArray> bytes = platform::SafeFile::read(chosen);
    return bytes && platform::SafeFile::write(logo, *bytes);
}

QImage LogoFile::picture() {
    // Read as our files are: something put there that is no file is no logo, and never holds up
    // the start-up.
    const std::optional<QByteArray> bytes = platform::SafeFile::read(Globals::LogoFilePath());
    return bytes ? QImage::fromData(*bytes) : QImage();
}
