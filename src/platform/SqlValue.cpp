/*
 * Reads a database field held in a QVariant as text, integer, double or bytes. kindOf() sorts the
 * variant by its meta type into a storage class, and each converter switches on that class. Text
 * and blob values reach the numeric forms through toText() and Val(). Doubles reach the integer
 * forms through truncateToInt64(), so no cast overflows.
 */
#include "platform/SqlValue.h"

#include <cmath>
#include <limits>

#include "platform/Num.h"
#include "platform/TextEncoding.h"

namespace platform {

SqlValue::Kind SqlValue::kindOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return Kind::Null;
    switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return Kind::Integer;
        case QMetaType::Float:
        case QMetaType::Double:
            return Kind::Real;
        case QMetaType::QString:
            return Kind::Text;
        case QMetaType::QByteArray:
            return Kind::Blob;
        default:
            // Any other type Qt can turn into a QString counts as text; the rest are Unsupported
            // and read as empty, 0 or no bytes.
            return value.canConvert<QString>() ? Kind::Text : Kind::Unsupported;
    }
}

namespace {

qint64 truncateToInt64(double d) {
    // NaN has no integer value, so it reads as 0.
    if (std::isnan(d)) return 0;
    // 2^63 is exact as a double; anything at or beyond it would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    // Values at or past either end saturate. For example, 1e19 gives the qint64 maximum instead of
    // undefined cast behaviour.
    if (d >= limit) return std::numeric_limits<qint64>::max();
    if (d <= -limit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

}  // namespace

QString SqlValue::toText(const QVariant& value) {
    switch (kindOf(value)) {
        case Kind::Null:
        case Kind::Unsupported:
            return QString();
        case Kind::Integer:
            // A Bool goes through toLongLong(), so true reads as "1".
            return QString::number(value.toLongLong());
        case Kind::Real:
            return Str(value.toDouble());
        case Kind::Blob:
            return TextEncoding::decodeStoredUtf8(value.toByteArray());
        case Kind::Text:
            break;
    }
    return value.toString();
}

qint64 SqlValue::toInt64(const QVariant& value) {
    switch (kindOf(value)) {
        case Kind::Null:
        case Kind::Unsupported:
            return 0;
        case Kind::Integer:
            return value.toLongLong();
        case Kind::Real:
            return truncateToInt64(value.toDouble());
        case Kind::Text:
        case Kind::Blob:
            break;
    }
    // Text and blob values fall through to here. The number Val() reads from their text is
    // truncated toward zero, so 3.9 gives 3.
    return truncateToInt64(Val(toText(value)));
}

int SqlValue::toInt32(const QVariant& value) {
    const qint64 v = toInt64(value);
    // Clamped rather than wrapped: 3000000000 gives 2147483647.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double SqlValue::toDouble(const QVariant& value) {
    switch (kindOf(value)) {
        case Kind::Null:
        case Kind::Unsupported:
            return 0;
        case Kind::Integer:
            return static_cast<double>(value.toLongLong());
        case Kind::Real:
            return value.toDouble();
        case Kind::Text:
        case Kind::Blob:
            break;
    }
    return Val(toText(value));
}

QByteArray SqlValue::toBlob(const QVariant& value) {
    switch (kindOf(value)) {
        case Kind::Null:
        case Kind::Unsupported:
            return QByteArray();
        case Kind::Blob:
            return value.toByteArray();
        default:
            // Integers, reals and text take their toText() form as UTF-8, so the integer 42 gives
            // the bytes "42".
            return toText(value).toUtf8();
    }
}

}  // namespace platform
