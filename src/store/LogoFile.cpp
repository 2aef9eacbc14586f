#include "store/LogoFile.h"

#include <QFileInfo>

#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/Globals.h"

bool LogoFile::install(const QString& chosen, QString* why) {
    const QString logo = Globals::LogoFilePath();
    const QFileInfo source(chosen);
    if (!source.isFile()) return false;
    if (source.canonicalFilePath() == QFileInfo(logo).canonicalFilePath()) return true;
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Logo, chosen);
    if (!read.bytes) {
        if (why) *why = read.why;
        return false;
    }
    if (platform::SafeFile::write(logo, *read.bytes)) return true;
    if (why) *why = platform::SafeFile::lastError();
    return false;
}

LogoFile::Loaded LogoFile::load() {
    // Read as our files are: something put there that is no file is no logo, and never holds up
    // the start-up.
    const QString path = Globals::LogoFilePath();
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Logo, path);
    Loaded loaded;
    if (read.bytes)
        loaded.picture = QImage::fromData(*read.bytes);
    else if (QFileInfo(path).isFile())
        loaded.unreadable = read.why;
    return loaded;
}

QImage LogoFile::picture() { return load().picture; }
