#pragma once

#include <QSet>
#include <QString>

// The category-name rule: a category's name becomes the name of its table by replacing each of
// / * & \ ? ^ - + % , # . with "_". Every other character stays, so the rule changes nothing in
// a name it made.
QString ConvertCategoryName(const QString& name);

// The name a new category gets from what was typed, imported or read from an old file: blanks
// at either end are no part of it (a list shows "Tools " and "Tools" alike, and a spreadsheet
// pads its fields), then the category-name rule. Names already stored are never trimmed: their
// tables carry them as they are, and a name given exactly as one of them is that one
// (CategoryNameMatch).
QString NewCategoryName(const QString& name);

// The rule applied to the name of a category entry ("name[:fee[:rate]]") only: the fee and the
// tax rate after the first ":" keep their points and signs.
QString ConvertCategoryEntryName(const QString& entry);

// Whether two category names name one table. The database compares table names with only the
// letters A-Z folded to a-z and every other character exact, so "Tools" and "TOOLS" are one
// table while "Öl" and "öl" are two; every comparison of category names follows that rule, or
// a rename or a lookup could reach a table other than the one the database uses.
bool SameCategoryName(const QString& a, const QString& b);

// The name with A-Z folded to a-z and nothing else changed: two names have the same key exactly
// when SameCategoryName takes them as one, so it serves as the key of sets and maps.
QString CategoryNameKey(const QString& name);

// Whether an item row's Category value `category` says the row belongs to the table `table`:
// it names the table as the table's name is made from a category's. In a table whose name is
// blanks alone an empty Category does too, as an older conversion of old-format files wrote it.
bool CategorySaysTable(const QString& category, const QString& table);

// Whether the table `name` is met for the first time: its key is not in `met` yet, and is
// added. For lists where two entries can name one table, which is then taken once.
bool FirstMetTable(QSet<QString>& met, const QString& name);
