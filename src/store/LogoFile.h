#pragma once

#include <QImage>
#include <QString>

// The receipt logo: the file "logo" in the data folder, a byte copy of the file the owner chose
// in the Settings window. Any file is taken; one that does not open as a picture prints no logo.
class LogoFile {
public:
    // Replaces the logo with a copy of `chosen` in one step: until the copy is whole the old
    // logo stays, and a copy that fails keeps it. Choosing the logo file itself keeps it as it
    // is. False when the chosen file is gone or the copy failed.
    static bool install(const QString& chosen);

    // The logo file as a picture, a null image when it is missing, no regular file or no
    // picture.
    static QImage picture();
};
