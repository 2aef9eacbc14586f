/*
 * Picks the folder that holds the program's files and remembers it in a function-local Choice.
 * path() makes the choice on the first call made while that folder is empty; dir, filePath and
 * notWritable then reuse it until setPath replaces it. The store names and the writable check that
 * choose relies on are statics, set beforehand.
 */
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace platform {

namespace {

QStringList& storeNames() {
    static QStringList names;
    return names;
}

AppFolder::WritableCheck& writableCheck() {
    static AppFolder::WritableCheck check;
    return check;
}

bool holdsStore(const QDir& folder) {
    const QStringList& names = storeNames();
    // With no store names set, any_of over the empty list is false, so an unwritable executable
    // folder is never kept.
    return std::any_of(names.cbegin(), names.cend(), [&folder](const QString& name) {
        return QFileInfo::exists(folder.filePath(name));
    });
}

}  // namespace

AppFolder::Choice& AppFolder::current() {
    static Choice choice;
    return choice;
}

AppFolder::Choice AppFolder::choose(const QString& exeDir, const QString& userDir) {
    if (!exeDir.isEmpty()) {
        // A writable executable folder is chosen outright. An unwritable one is kept, flagged
        // notWritable, only if it already holds one of the store names.
        if (isWritable(exeDir)) return {exeDir, false};
        if (holdsStore(QDir(exeDir))) return {exeDir, true};
    }
    QDir().mkpath(userDir);
    return {userDir, false};
}

QString AppFolder::path() {
    Choice& choice = current();
    if (choice.folder.isEmpty())
        choice = choose(QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return choice.folder;
}

bool AppFolder::notWritable() {
    // path() is called for its effect of making the choice, so the flag reflects the folder
    // actually in use.
    path();
    return current().notWritable;
}

QDir AppFolder::dir() { return QDir(path()); }

QString AppFolder::filePath(const QString& name) { return dir().filePath(name); }

void AppFolder::setPath(const QString& path) { current() = {path, false}; }

void AppFolder::setPath(const Choice& choice) { current() = choice; }

void AppFolder::setStoreNames(const QStringList& names) { storeNames() = names; }

bool AppFolder::isWritable(const QString& path) {
    if (writableCheck()) return writableCheck()(path);
    return QFileInfo(path).isWritable();
}

void AppFolder::setWritableCheckForTesting(WritableCheck check) {
    writableCheck() = std::move(check);
}

}  // namespace platform
