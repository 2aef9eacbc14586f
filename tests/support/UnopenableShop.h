#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

// Overwrites `length` bytes at `offset` of the file at `path` with noise that is the same at
// every run.
void overwriteWithNoise(const QString& path, qint64 offset, qint64 length);

struct ShopShape;

// A shop at `path` whose header SQLite does not take, over pages that a salvage reads its items
// from: a small one of a few hundred rows, or one of `shape`.
void writeUnopenableShop(const QString& path);
void writeUnopenableShop(const QString& path, const ShopShape& shape);

// Every row of every table of `db`, each value of it (a picture by its hash), table by table in
// name order, and the category list's entries.
QStringList storeDump(platform::Database& db);
