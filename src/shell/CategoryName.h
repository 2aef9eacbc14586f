#pragma once

#include <QString>

// The category-name rule: a category's name becomes the name of its table by replacing each of
// / * & \ ? ^ - + % , # . with "_". Every other character stays, so the rule changes nothing in
// a name it made.
QString ConvertCategoryName(const QString& name);

// The rule applied to the name of a category entry ("name[:fee[:rate]]") only: the fee and the
// tax rate after the first ":" keep their points and signs.
QString ConvertCategoryEntryName(const QString& entry);
