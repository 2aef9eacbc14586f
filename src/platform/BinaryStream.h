#pragma once

#include <QByteArray>
#include <QDataStream>

namespace platform {

// Big-endian writer: numbers most significant byte first, a Boolean as one byte.
class BinaryWriter {
public:
    BinaryWriter();
    void writeInt16(qint16 v);
    void writeInt32(qint32 v);
    void writeDouble(double v);
    void writeBool(bool v);
    void writeUInt8(quint8 v);
    void writeBytes(const QByteArray& bytes);
    const QByteArray& data() const { return buffer_; }

private:
    QByteArray buffer_;
    QDataStream stream_;
};

// Big-endian reader. A read past the end yields 0 / empty and sets failed(); later reads
// keep failing, so a caller can read a whole layout and then ask how far it got.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data);
    qint16 readInt16();
    qint32 readInt32();
    double readDouble();
    bool readBool();  // any non-zero byte is True
    quint8 readUInt8();
    QByteArray readBytes(int count);
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    qsizetype position() const { return pos_; }

private:
    bool take(qsizetype count, const char** out);
    QByteArray data_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};

}  // namespace platform
