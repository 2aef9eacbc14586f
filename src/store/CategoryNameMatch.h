#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Which listed category a given name stands for. A name that is a listed name exactly (as the
// database compares table names, SameCategoryName) is that category, also where another listed
// name differs from it only in blanks at its ends: a store may hold both "Tools" and "Tools "
// from before names were trimmed, and each keeps its own items. Only a name listed nowhere
// exactly is taken by its form without blanks at its ends: the category named exactly so, else
// the first listed whose name without those blanks is so. A name of blanks alone is matched
// exactly or not at all. The import, the old-format conversion and the category manager find
// categories by this one rule.
class CategoryNameMatch {
public:
    CategoryNameMatch() = default;
    explicit CategoryNameMatch(const QStringList& names);

    // Lists `name` after the names listed so far. Of two names of one table the first is the
    // one found.
    void add(const QString& name);

    // The place in the list (the order of add) of the name `name` stands for; none when it
    // stands for no listed name.
    std::optional<qsizetype> find(const QString& name) const;

private:
    qsizetype count_ = 0;
    // CategoryNameKey of a listed name -> its place.
    QHash<QString, qsizetype> exact_;
    // CategoryNameKey of a listed name without blanks at its ends -> the first place of one.
    QHash<QString, qsizetype> trimmed_;
};
