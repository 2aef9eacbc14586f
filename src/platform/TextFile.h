#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The program's text files: UTF-8 without a byte-order mark, every line ended by CR.
// Readers drop every LF, so files with CR LF line ends read the same, and bytes that are not
// valid UTF-8 are taken as Latin-1.
class TextFile {
public:
    // The lines of a file: the pieces between CRs. A CR ends a line, so the empty piece after
    // the last CR is not a line: what writeLines wrote reads back as the same list, an empty
    // file as no line, and a file whose last line lacks its CR still gives that line.
    // None when the file cannot be read or holds more than `maxBytes` bytes (then never read).
    static std::optional<QStringList> readLines(const QString& path, qint64 maxBytes);

    // The whole text with every LF removed; none as for readLines.
    static std::optional<QString> readAll(const QString& path, qint64 maxBytes);

    // Writes each line followed by CR, replacing the file safely (SafeFile); false on failure,
    // with the old file left as it was.
    static bool writeLines(const QString& path, const QStringList& lines);
};

}  // namespace platform
