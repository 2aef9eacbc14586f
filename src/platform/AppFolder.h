#pragma once

#include <QDir>
#include <QString>

namespace platform {

// The folder that holds every file the program keeps: the executable's folder, or the
// per-user data folder when that one is not writable. Tests point it at a temporary folder.
class AppFolder {
public:
    static QDir dir();
    static QString path();
    static QString filePath(const QString& name);
    static void setPath(const QString& path);

private:
    static QString& current();
};

}  // namespace platform
