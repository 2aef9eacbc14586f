#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// The storage class a value takes in the database, and the conversions of a field's value into
// the forms the program reads (text, integer, double, bytes). The conversions never fail: a
// missing or NULL value reads as "", 0 or no bytes, a text as its leading number.
class SqlValue {
public:
    enum class Kind { Null, Integer, Real, Text, Blob, Unsupported };

    static Kind kindOf(const QVariant& value);

    static QString toText(const QVariant& value);
    static qint64 toInt64(const QVariant& value);
    static int toInt32(const QVariant& value);  // clamped into the 32-bit range
    static double toDouble(const QVariant& value);
    static QByteArray toBlob(const QVariant& value);
};

}  // namespace platform
