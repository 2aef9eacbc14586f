#pragma once

#include <QString>

// How the user is told what one of the program's names leads to when that is no file it can
// use: the same words wherever such a name is refused.
class FileKindText {
public:
    // "a folder", "a named pipe", "a socket", "a device", "a link to "…", which is not there"
    // or "a link that loops"; empty for a regular file, a free name, or a name that cannot be
    // looked up.
    static QString of(const QString& path);
};
