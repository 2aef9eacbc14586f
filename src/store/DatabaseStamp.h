#pragma once

#include <QString>
#include <optional>

// "dbupdatetime.bin" in the application's folder: the time (total seconds) of the last commit of
// the item database by any running copy, as one big-endian double at offset 0. Every running
// copy watches it; nothing else in the file is read.
class DatabaseStamp {
public:
    static QString path();

    // The stamp, or none when the file is missing, cannot be read or is shorter than 8 bytes.
    static std::optional<double> read();

    // Writes the 8 bytes at offset 0, creating the file when it is missing and never shortening
    // it. False when the file can be neither opened nor created.
    static bool write(double seconds);
};
