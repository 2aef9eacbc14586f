#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty application folder for one test; the previous folder is restored afterwards.
class TempAppFolder {
public:
    TempAppFolder();
    ~TempAppFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};
