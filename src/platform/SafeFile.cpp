#include "platform/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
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

// A hidden temporary file beside the target holding every byte, ready to take the target's
// name; false (and no temporary file left) when it cannot be made so.
bool prepare(const QFileInfo& target, const QByteArray& bytes, QFile& temp,
             std::optional<QFileDevice::Permissions> permissions = std::nullopt) {
    if (!openHiddenTemp(target, temp)) return false;
    // A replaced file keeps who may read it, unless the writer says who may.
    if (permissions) {
        if (!temp.setPermissions(*permissions)) {
            temp.close();
            temp.remove();
            return false;
        }
    } else if (target.exists()) {
        temp.setPermissions(QFile::permissions(target.absoluteFilePath()));
    }
    if (fill(temp, bytes) && (!beforeReplaceHook() || beforeReplaceHook()(temp.fileName())))
        return true;
    temp.close();
    temp.remove();
    return false;
}

}  // namespace

std::optional<QByteArray> SafeFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

SafeFile::NewFile SafeFile::renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return SafeFile::NewFile::Written;
    if (errno == EEXIST) return SafeFile::NewFile::Taken;
    // A file system without that rename: a hard link takes a free name just as whole.
    if (errno != EINVAL && errno != ENOSYS) return SafeFile::NewFile::Failed;
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EEXIST ? SafeFile::NewFile::Taken : SafeFile::NewFile::Failed;
    ::unlink(source.constData());
    return SafeFile::NewFile::Written;
}

bool SafeFile::write(const QString& path, const QByteArray& bytes,
                     std::optional<QFileDevice::Permissions> permissions) {
    const QFileInfo target(path);
    QFile temp;
    if (!prepare(target, bytes, temp, permissions)) return false;
    // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) == 0)
        return true;
    temp.remove();
    return false;
}

SafeFile::NewFile SafeFile::writeNew(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QFile temp;
    if (!prepare(target, bytes, temp)) return NewFile::Failed;
    const NewFile outcome = renameNoReplace(temp.fileName(), target.absoluteFilePath());
    if (outcome != NewFile::Written) temp.remove();
    return outcome;
}

void SafeFile::setBeforeReplaceHookForTesting(BeforeReplaceHook hook) {
    beforeReplaceHook() = std::move(hook);
}

}  // namespace platform
