#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The folder that holds every file the program keeps: the executable's folder, or the per-user
// data folder for an executable whose folder cannot be written and holds none of the program's
// files. A folder that holds them but cannot be written stays the folder, and says so
// (notWritable): another folder would be another, empty shop. Tests point it at a temporary
// folder.
class AppFolder {
public:
    static QDir dir();
    static QString path();
    static QString filePath(const QString& name);
    static void setPath(const QString& path);

    struct Choice {
        QString folder;
        // The folder holds the program's files but cannot be written.
        bool notWritable = false;
    };
    static void setPath(const Choice& choice);
    // The folder for an executable in `exeDir`, with `userDir` as the per-user data folder
    // (made when it is chosen).
    static Choice choose(const QString& exeDir, const QString& userDir);
    // True when the folder in use holds the program's files but cannot be written.
    static bool notWritable();

    // The names of the files and folders the program keeps there, any of which marks a folder
    // as holding them; set before the folder is first asked for.
    static void setStoreNames(const QStringList& names);

    // Whether the program may write the file or folder at `path`: the system's answer, or the
    // test's.
    static bool isWritable(const QString& path);
    using WritableCheck = std::function<bool(const QString& path)>;
    // Empty restores the system's answer.
    static void setWritableCheckForTesting(WritableCheck check);

private:
    static Choice& current();
};

}  // namespace platform
