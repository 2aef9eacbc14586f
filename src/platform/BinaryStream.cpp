/*
 * Writes and reads big-endian values. The writer's QDataStream appends to its own buffer. The
 * reader walks a byte array through take, which hands out a pointer to the next bytes and advances
 * the position.
 */
#include "platform/BinaryStream.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace platform {

BinaryWriter::BinaryWriter() : stream_(&buffer_, QIODevice::WriteOnly) {
    stream_.setByteOrder(QDataStream::BigEndian);
    // This keeps doubles at eight bytes, which is the width readDouble takes.
    stream_.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

void BinaryWriter::writeInt16(qint16 v) { stream_ << v; }
void BinaryWriter::writeInt32(qint32 v) { stream_ << v; }
void BinaryWriter::writeDouble(double v) { stream_ << v; }
void BinaryWriter::writeBool(bool v) { stream_ << static_cast<quint8>(v ? 1 : 0); }
void BinaryWriter::writeUInt8(quint8 v) { stream_ << v; }
void BinaryWriter::writeBytes(const QByteArray& bytes) {
    stream_.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
}

BinaryReader::BinaryReader(const QByteArray& data) : data_(data) {}

bool BinaryReader::take(qsizetype count, const char** out) {
    // Once a read falls short, the position jumps to the end and failed_ stays set. Every later
    // read, even one that would fit, then returns 0 or empty; a negative count fails the same way.
    if (failed_ || count < 0 || data_.size() - pos_ < count) {
        failed_ = true;
        pos_ = data_.size();
        return false;
    }
    *out = data_.constData() + pos_;
    pos_ += count;
    return true;
}

qint16 BinaryReader::readInt16() {
    const char* p;
    return take(2, &p) ? qFromBigEndian<qint16>(p) : 0;
}

qint32 BinaryReader::readInt32() {
    const char* p;
    return take(4, &p) ? qFromBigEndian<qint32>(p) : 0;
}

double BinaryReader::readDouble() {
    const char* p;
    if (!take(8, &p)) return 0;
    // The eight bytes are read as an integer and their bits copied into the double:
    // 0x3FF0000000000000 gives 1.0.
    const quint64 bits = qFromBigEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

quint8 BinaryReader::readUInt8() {
    const char* p;
    return take(1, &p) ? static_cast<quint8>(*p) : 0;
}

bool BinaryReader::readBool() { return readUInt8() != 0; }

QByteArray BinaryReader::readBytes(int count) {
    const char* p;
    return take(count, &p) ? QByteArray(p, count) : QByteArray();
}

}  // namespace platform
