#pragma once

#include <QByteArray>
#include <functional>

#include "support/ShimFiles.h"

// For its lifetime, SQLite's files go through a shim that asks `read` before each read and
// `write` before each write of a file, by the file's name, the offset and the size: SQLITE_OK
// lets the call go on to the real file, any other code is what the call returns instead. A
// hook left empty lets every call through. One shim at a time.
class SqliteFileShim {
public:
    using Hook = std::function<int(const QByteArray& name, qint64 offset, int size)>;
    SqliteFileShim(Hook read, Hook write);
    ~SqliteFileShim();
    SqliteFileShim(const SqliteFileShim&) = delete;
    SqliteFileShim& operator=(const SqliteFileShim&) = delete;

private:
    ShimFiles shim_;
};
