#pragma once

#include <QMetaType>
#include <QString>

// Damage inside a closed database file, where only a read of every page finds it: the first
// page, the file's length and its header stay as they were.
enum class Damage {
    // The root page of a table overwritten with noise.
    TableRoot,
    // A run of pages in the middle of the file zeroed.
    MiddlePages,
};

Q_DECLARE_METATYPE(Damage)

// Damages the database at `path`; TableRoot damages the root page of `table`.
void damageInside(const QString& path, Damage damage, const QString& table);
