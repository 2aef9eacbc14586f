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
    // The same leaf with its page header and cell pointers kept and the cells they point to
    // partly overwritten with noise: a walk through it reads keys that are not the table's.
    LeafCells,
    // The first overflow page of the table (the start of its first long value, a picture say)
    // overwritten with noise, the link to the next overflow page included.
    Overflow,
};

Q_DECLARE_METATYPE(Damage)

// Damages the database at `path`; all but MiddlePages damage a page of `table`.
void damageInside(const QString& path, Damage damage, const QString& table);
