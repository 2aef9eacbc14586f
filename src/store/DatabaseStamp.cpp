#include "store/DatabaseStamp.h"

#include <QFile>

#include "platform/AppFolder.h"
#include "platform/BinaryStream.h"

QString DatabaseStamp::path() {
    return platform::AppFolder::filePath(QStringLiteral("dbupdatetime.bin"));
}

std::optional<double> DatabaseStamp::read() {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(8);
    if (bytes.size() < 8) return std::nullopt;
    return platform::BinaryReader(bytes).readDouble();
}

bool DatabaseStamp::write(double seconds) {
    // Written in place rather than replaced: other copies may hold the file open to read it,
    // and a longer file keeps whatever follows the stamp.
    QFile file(path());
    if (!file.open(QIODevice::ReadWrite)) return false;
    platform::BinaryWriter writer;
    writer.writeDouble(seconds);
    const bool written = file.write(writer.data()) == 8;
    return file.flush() && written;
}
