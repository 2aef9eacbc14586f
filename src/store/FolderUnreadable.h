#pragma once

#include <QString>

// Why a folder the program lists could not be listed, in the words the user is told: a list
// that cannot be read is told, never shown as an empty one.
class FolderUnreadable {
public:
    // Why opening the folder at `path` for listing failed with the system's `systemError`: what
    // stands in its place ("a file", "a named pipe", "a link to "…", which is not there", "a
    // link that loops"), else the system's reason ("Permission denied"). Empty when nothing at
    // all bears the name: a folder not made yet holds nothing to list.
    static QString why(const QString& path, int systemError);
    // The same for a folder listed by other means: empty when it opens for listing.
    static QString of(const QString& path);
};
