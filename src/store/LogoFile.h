#pragma once

#include <QImage>
#include <QString>

// The receipt logo: the file "logo" in the data folder, a byte copy of the file the owner chose
// in the Settings window. Any file is taken; one that does not open as a picture prints no logo.
// Both the logo and a chosen file are read up to their bound (FileBounds).
class LogoFile {
public:
    // Replaces the logo with a copy of `chosen` in one step: until the copy is whole the old
    // logo stays, and a copy that fails keeps it. Choosing the logo file itself keeps it as it
    // is. False when the chosen file is gone, cannot be read, is past the bound, or the copy
    // failed; `why` then says why, as the system words it (empty for a chosen file gone).
    static bool install(const QString& chosen, QString* why = nullptr);

    struct Loaded {
        // Null when the file is missing, no regular file, cannot be read or holds no picture.
        QImage picture;
        // Why the logo could not be read: past its bound, the system's reason (no right to read
        // it, a read error), or what stands in its place (FileKindText: a folder, a pipe, a
        // link to nothing or one that loops). Empty when it was read, when none is there, and
        // when the file holds no picture.
        QString unreadable;
    };
    static Loaded load();
    // The logo file as a picture: load()'s.
    static QImage picture();
};
