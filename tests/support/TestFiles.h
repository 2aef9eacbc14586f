#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

// Whole-file reads and writes, and folder listings, for test fixtures.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A named pipe at `path`: opened to be read, it waits for a writer that never comes.
inline void makePipe(const QString& path) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// A file of `size` bytes that takes no room on the disk (every byte 0 but the first line).
inline void makeSparseFile(const QString& path, qint64 size, const QByteArray& start = {}) {
    writeFile(path, start);
    QVERIFY(QFile::resize(path, size));
}

// The file's bytes, or empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names of the files in `folder`, hidden ones too, sorted by name.
inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
