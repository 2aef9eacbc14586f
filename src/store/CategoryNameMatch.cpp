/*
 * Keeps two hashes from a folded key to the first place listed under it. One holds the names as
 * listed and the other holds them without blanks at their ends. find tries the name as given, then
 * its trimmed form in each hash.
 */
#include "store/CategoryNameMatch.h"

#include "store/CategoryName.h"

CategoryNameMatch::CategoryNameMatch(const QStringList& names) {
    for (const QString& name : names) add(name);
}

void CategoryNameMatch::add(const QString& name) {
    // Every added name takes the next place, even when its key is already held, so places always
    // follow the order of add.
    const qsizetype place = count_++;
    const auto keep = [place](QHash<QString, qsizetype>& places, const QString& key) {
        if (!places.contains(key)) places.insert(key, place);
    };
    keep(exact_, CategoryNameKey(name));
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) keep(trimmed_, CategoryNameKey(trimmed));
}

std::optional<qsizetype> CategoryNameMatch::find(const QString& name) const {
    if (const auto found = exact_.constFind(CategoryNameKey(name)); found != exact_.constEnd())
        return *found;
    const QString key = CategoryNameKey(name.trimmed());
    if (key.isEmpty()) return std::nullopt;
    // Suppose only "Tools " is listed. find("Tools") misses exact_ by its own form and by its
    // trimmed form, then trimmed_ gives place 0.
    if (const auto found = exact_.constFind(key); found != exact_.constEnd()) return *found;
    if (const auto found = trimmed_.constFind(key); found != trimmed_.constEnd()) return *found;
    return std::nullopt;
}
