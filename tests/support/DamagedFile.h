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
    // The middle one of the leaf pages of a table, holding a run of its rows, overwritten with
    // noise: the rows before and after it still read.
    TableLeaf,
};

Q_DECLARE_METATYPE(Damage)

// Damages the database at `path`; TableRoot and TableLeaf damage a page of `table`.
void damageInside(const QString& path, Damage damage, const QString& table);
