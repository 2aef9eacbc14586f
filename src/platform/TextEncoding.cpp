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
