#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

// A closed item database at `path`, made as a first start makes it, whose category list holds
// "None" and `category`.
void makeStoreFile(const QString& path, const QString& category);

// The entries of the category list of `db`, in the order they were added.
QStringList categoryList(platform::Database& db);
