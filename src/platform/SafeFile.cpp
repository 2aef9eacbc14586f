#include "platform/SafeFile.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

namespace platform {

namespace {

SafeFile::BeforeReplaceHook& beforeReplaceHook() {
    static SafeFile::BeforeReplaceHook hook;
    return hook;
}

// Creates a new hidden file beside the target; a name already taken is tried again with
// other random letters, any other failure (no folder, no right to write) ends the attempt.
bool openHiddenTemp(const QFileInfo& target, QFile& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        temp.setFileName(target.absolutePath() + "/." + target.fileName() + "." + suffix);
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        if (!temp.exists()) return false;
    }
    return false;
}

bool fill(QFile& temp, const QByteArray& bytes) {
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return false;
    // The bytes must be on the disk before the rename makes them the file's content.
    if (::fsync(temp.handle()) != 0) return false;
    temp.close();
    return temp.error() == QFileDevice::NoError;
}

}  // namespace

bool SafeFile::write(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QFile temp;
    if (!openHiddenTemp(target, temp)) return false;
    // A replaced file keeps who may read it.
    if (target.exists()) temp.setPermissions(QFile::permissions(path));

    bool ok = fill(temp, bytes);
    if (ok && beforeReplaceHook()) ok = beforeReplaceHook()(temp.fileName());
    // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
    if (ok)
        ok = std::rename(QFile::encodeName(temp.fileName()).constData(),
                         QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    if (!ok) {
        temp.close();
        temp.remove();
    }
    return ok;
}

void SafeFile::setBeforeReplaceHookForTesting(BeforeReplaceHook hook) {
    beforeReplaceHook() = std::move(hook);
}

}  // namespace platform
