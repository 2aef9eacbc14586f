#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The form of a file of the program's own that shows itself whole: a first line
// "<head><count> <checksum>" ended by a CR, the checksum being the SHA-256, in hexadecimal, of
// every byte after that line, then those bytes. What the count counts (lines, bytes) is the
// file's own to say; a file cut anywhere or with any byte changed does not open sound.
class SealedText {
public:
    static QByteArray seal(const QByteArray& head, qint64 count, const QByteArray& body);

    struct Opened {
        qint64 count = 0;
        QByteArray body;
        // Whether the body is the one the checksum was made of.
        bool sound = false;
    };
    // The count and body of `bytes`, which start with `head`; none when the first line does not
    // read as such (no line end, not a count and a checksum).
    static std::optional<Opened> open(const QByteArray& bytes, const QByteArray& head);
    // The body of a file whose count is the number of its CR-ended lines; none when it is not
    // whole, with why said of the file, to follow its name or "it": "is empty: it was cut", "is
    // not whole: it was cut…" (lines fewer than counted, or the last one unended), "is not as it
    // was written: a byte of its first line changed" (the first line unread, or a count its
    // sound lines do not meet), "…: a byte of it changed" (as many lines, another checksum).
    static std::optional<QByteArray> openLines(const QByteArray& bytes, const QByteArray& head,
                                               QString* why);
};
