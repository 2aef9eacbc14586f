#include "store/PendingSalvage.h"

#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/SafeFile.h"
#include "store/FileBounds.h"

namespace {

QString notePath() { return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase-salvage")); }

}  // namespace

bool PendingSalvage::note(const QString& kept) {
    return platform::SafeFile::write(notePath(), QFileInfo(kept).fileName().toUtf8() + '\r');
}

QString PendingSalvage::noted() {
    if (!QFileInfo::exists(notePath())) return QString();
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::PendingSalvage, notePath());
    if (!read.bytes || !read.bytes->endsWith('\r')) return QString();
    const QString name = QString::fromUtf8(read.bytes->chopped(1));
    // Only a name of the folder itself: the note never leads the salvage elsewhere.
    if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return QString();
    const QString path = platform::AppFolder::filePath(name);
    return platform::SafeFile::kindOf(path) == platform::SafeFile::Kind::File ? path : QString();
}

void PendingSalvage::clear() {
    if (QFileInfo::exists(notePath()) || QFileInfo(notePath()).isSymLink())
        platform::SafeFile::remove(notePath());
}
