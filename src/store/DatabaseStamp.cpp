#include "store/DatabaseStamp.h"

#include <QFile>

#include "platform/AppFolder.h"
#include "platform/BinaryStream.h"
#include "platform/SafeFile.h"

QString DatabaseStamp::path() {
    return platform::AppFolder::filePath(QStringLiteral("dbupdatetime.bin"));
}

std::optional<double> DatabaseStamp::read() {
    const std::optional<platform::SafeFile::Part> stamp = platform::SafeFile::readUpTo(path(), 8);
    if (!stamp || stamp->bytes.size() < 8) return std::nullopt;
    return platform::BinaryReader(stamp->bytes).readDouble();
}

bool DatabaseStamp::write(double seconds) {
    // Written in place rather than replaced: other copies may hold the file open to read it,
    // and a longer file keeps whatever follows the stamp.
    if (platform::SafeFile::isOtherThanFile(path())) return false;
    QFile file(path());
    if (!file.open(QIODevice::ReadWrite)) return false;
    platform::BinaryWriter writer;
    writer.writeDouble(seconds);
    const bool written = file.write(writer.data()) == 8;
    return file.flush() && written;
}
