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

namespace {

// The character of a byte in Windows-1252; 0 for the five bytes it leaves undefined.
char16_t windows1252(unsigned char byte) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return byte < 0x80 || byte >= 0xA0 ? char16_t(byte) : kHigh[byte - 0x80];
}

// The length of the valid UTF-8 sequence of more than one byte at `at` and its code point; 0
// when none starts there. Overlong forms, surrogates and code points past U+10FFFF are not
// valid.
int utf8Sequence(QByteArrayView bytes, qsizetype at, char32_t& code) {
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    // The range the second byte must fall in; the later ones are 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// Whether the valid UTF-8 sequence of `length` bytes at `at` could be two characters of
// Windows-1252 text.
bool couldBeWindows1252(QByteArrayView bytes, qsizetype at, int length) {
    if (length != 2) return false;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const char16_t second = windows1252(static_cast<unsigned char>(bytes[at + 1]));
    char32_t next = 0;
    return lead >= 0xC4 && second != 0 && !QChar(second).isLetter() &&
           !(at + 2 < bytes.size() && utf8Sequence(bytes, at + 2, next) > 0);
}

// A byte from 0x80 up as Windows-1252; `named` where the text is read as UTF-8 otherwise.
void appendWindows1252(TextEncoding::MixedText& mixed, unsigned char byte, bool named) {
    const char16_t windows = windows1252(byte);
    if (!windows)
        mixed.undefinedAt.append(mixed.text.size());
    else if (named)
        mixed.windows1252At.append(mixed.text.size());
    mixed.text += windows ? QChar(windows) : QChar(QChar::ReplacementCharacter);
}

}  // namespace

TextEncoding::MixedText TextEncoding::decodeWindows1252(QByteArrayView bytes) {
    MixedText mixed;
    mixed.text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            mixed.text += QChar(byte);
        else
            appendWindows1252(mixed, byte, false);
    }
    return mixed;
}

TextEncoding::MixedText TextEncoding::decodeUtf8OrWindows1252(QByteArrayView bytes) {
    MixedText mixed;
    QString& text = mixed.text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            text += QChar(byte);
            ++at;
            continue;
        }
        char32_t code = 0;
        if (const int length = utf8Sequence(bytes, at, code)) {
            if (!couldBeWindows1252(bytes, at, length)) mixed.utf8Text = true;
            if (code > 0xFFFF) {
                text += QChar(QChar::highSurrogate(code));
                text += QChar(QChar::lowSurrogate(code));
            } else {
                text += QChar(char16_t(code));
            }
            at += length;
            continue;
        }
        appendWindows1252(mixed, byte, true);
        ++at;
    }
    return mixed;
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
