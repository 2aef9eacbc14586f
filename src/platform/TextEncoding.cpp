#include "platform/TextEncoding.h"

#include <QStringDecoder>

namespace platform {

bool TextEncoding::isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString TextEncoding::decodeUnknown(const QByteArray& bytes) {
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

std::optional<QString> TextEncoding::decodeWindows1252(QByteArrayView bytes) {
    // The characters of 0x80 to 0x9F; 0 marks a byte the encoding leaves undefined.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 || byte >= 0xA0) {
            *out++ = byte;
            continue;
        }
        const char16_t u = kHigh[byte - 0x80];
        if (u == 0) return std::nullopt;
        *out++ = u;
    }
    return text;
}

QString TextEncoding::decodeStoredUtf8(QByteArrayView bytes) {
    // The plain decoding drops a leading byte-order mark; only a text that starts with one
    // needs the decoder that keeps it.
    if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString TextEncoding::decode(const QByteArray& bytes, const EncodingTriple& triple) {
    if (triple == kUtf8 && isValidUtf8(bytes)) return QString::fromUtf8(bytes);
    if (triple == kAscii) {
        bool ascii = true;
        for (char c : bytes)
            if (static_cast<unsigned char>(c) > 127) ascii = false;
        if (ascii) return QString::fromLatin1(bytes);
    }
    return decodeUnknown(bytes);
}

}  // namespace platform
