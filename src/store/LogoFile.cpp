#include "store/LogoFile.h"

#include <QFile>
#include <QFileInfo>

#include "platform/SafeFile.h"
#include "store/Globals.h"

bool LogoFile::install(const QString& chosen) {
    const QString logo = Globals::LogoFilePath();
    const QFileInfo source(chosen);
    if (!source.isFile()) return false;
    if (source.canonicalFilePath() == QFileInfo(logo).canonicalFilePath()) return true;
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    return platform::SafeFile::write(logo, bytes);
}

QImage LogoFile::picture() { return QImage(Globals::LogoFilePath()); }
