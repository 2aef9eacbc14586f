#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace platform {

// The Mac text-encoding numbers that stored texts carry (base, variant, format).
struct EncodingTriple {
    qint32 base = 0;
    qint32 variant = 0;
    qint32 format = 0;
    bool operator==(const EncodingTriple&) const = default;
};

class TextEncoding {
public:
    static constexpr EncodingTriple kUtf8{0x0100, 0, 2};
    static constexpr EncodingTriple kAscii{0x0600, 0, 0};

    // Bytes of a text that names no encoding, or one we do not know: UTF-8 when they are
    // valid UTF-8, else Latin-1, so no byte is ever lost.
    static QString decodeUnknown(const QByteArray& bytes);
    // Bytes under a known triple (UTF-8, US-ASCII); any other triple decodes as decodeUnknown.
    static QString decode(const QByteArray& bytes, const EncodingTriple& triple);
    static bool isValidUtf8(const QByteArray& bytes);
    // Text read from bytes that are UTF-8 for the most part, as a file edited in more than one
    // program may be.
    struct MixedText {
        QString text;
        // Where the text holds a character read from a byte that is no part of valid UTF-8, in
        // order.
        QList<qsizetype> windows1252At;
        // Where it holds U+FFFD for a byte that Windows-1252 leaves undefined, in order.
        QList<qsizetype> undefinedAt;
        // Some UTF-8 sequence of more than one byte could not stand in Windows-1252 text (see
        // decodeUtf8OrWindows1252): the bytes are UTF-8 for the most part.
        bool utf8Text = false;
    };
    // Each valid UTF-8 sequence read as UTF-8 and each other byte as Windows-1252, the encoding
    // spreadsheets on Windows write: Latin-1 but for 0x80 to 0x9F, which hold "€", curly quotes,
    // dashes and "…". A sequence of UTF-8 could stand in Windows-1252 text when it is two bytes:
    // first a capital or "ß" other than "Â" and "Ã" (with which UTF-8 writes every Latin-1
    // letter), then a sign that is no letter ("É’", "ß™"), with no sequence right after it (as
    // UTF-8 writes a word of Greek or Cyrillic).
    static MixedText decodeUtf8OrWindows1252(QByteArrayView bytes);
    // Every byte as Windows-1252.
    static MixedText decodeWindows1252(QByteArrayView bytes);
    // UTF-8 that the database holds: every character is kept, a leading U+FEFF too. There it
    // is part of the stored text, not a byte-order mark as at the start of a file; dropping it
    // would turn a stored name into another name (a table name into a missing table).
    static QString decodeStoredUtf8(QByteArrayView bytes);
};

}  // namespace platform
