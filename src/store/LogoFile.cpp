#include "store/LogoFile.h"

#include <QFileInfo>

#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/FileKindText.h"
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
    if (read.bytes) {
        loaded.picture = QImage::fromData(*read.bytes);
        return loaded;
    }
    // A logo the owner chose, now out of reach (a link to a drive not there, something put in
    // its place), is told as a file that cannot be read is: receipts would lose it unseen.
    switch (platform::SafeFile::kindOf(path)) {
        case platform::SafeFile::Kind::Nothing:
            break;
        case platform::SafeFile::Kind::File:
        case platform::SafeFile::Kind::Unreachable:
            loaded.unreadable = read.why;
            break;
        default:
            loaded.unreadable = FileKindText::of(path);
            break;
    }
    return loaded;
}

QImage LogoFile::picture() { return load().picture; }
