/*
 * Reads the program's text files through SafeFile. readAll decodes the bounded bytes, drops a
 * leading U+FEFF and removes every LF. readLines splits that text on CR, and writeLines writes
 * each line as UTF-8 ended by CR.
 */
#include "platform/TextFile.h"

#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

namespace platform {

std::optional<QString> TextFile::readAll(const QString& path, qint64 maxBytes) {
    const std::optional<QByteArray> bytes = SafeFile::readBounded(path, maxBytes);
    if (!bytes) return std::nullopt;
    QString text = TextEncoding::decodeUnknown(*bytes);
    // A file saved by another editor may open with a byte-order mark; it is no part of line 1.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.remove(QChar('\n'));
    return text;
}

std::optional<QStringList> TextFile::readLines(const QString& path, qint64 maxBytes) {
    const std::optional<QString> text = readAll(path, maxBytes);
    if (!text) return std::nullopt;
    QStringList lines = text->split(QChar('\r'));
    // "a\rb\r" splits into a, b and an empty piece, which is dropped; an empty file's single empty
    // piece is dropped too.
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool TextFile::writeLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\r';
    }
    return SafeFile::write(path, bytes);
}

}  // namespace platform
