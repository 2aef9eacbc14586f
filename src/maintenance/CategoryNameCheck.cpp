#include "maintenance/CategoryNameCheck.h"

#include <utility>

#include "store/CategoryName.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"

namespace {

// Control characters, format characters such as U+FEFF or a zero-width space, and the line and
// paragraph separators U+2028 and U+2029: all are invisible or break the line, so two names
// that look alike could name two tables, a leading U+FEFF is taken for a byte-order mark by many
// readers of text, and a separator splits a list row or a record line in two.
bool hasInvisibleCharacter(const QString& name) {
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

CategoryNameCheck::CategoryNameCheck(QStringList otherRows, QStringList stored, QString ownOriginal)
    : otherRows_(std::move(otherRows)),
      stored_(std::move(stored)),
      ownOriginal_(std::move(ownOriginal)) {}

QString CategoryNameCheck::invalidName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a name for the category.");
    if (name.contains(u':')) return QStringLiteral("A category name cannot contain \":\".");
    if (hasInvisibleCharacter(name))
        return QStringLiteral("A category name cannot contain control characters.");
    if (CategoryNameKey(name).startsWith(QLatin1String("sqlite_")))
        return QStringLiteral("A category name cannot start with \"sqlite_\".");
    if (SameCategoryName(name, ItemSchema::kCategoryList))
        return QStringLiteral("\"%1\" is the name of the category list and cannot be used.")
            .arg(ItemSchema::kCategoryList);
    return QString();
}

QString CategoryNameCheck::problem(const QString& name) const {
    const QString converted = NewCategoryName(name);
    const QString invalid = invalidName(converted);
    if (!invalid.isEmpty()) return invalid;
    // A store may hold a name with a blank at an end from before names were trimmed; the new
    // name would look the same in every list.
    for (const QString& row : otherRows_)
        if (SameCategoryName(row.trimmed(), converted)) return kExists;
    // A saved category keeps its name until the apply, even when its row was deleted or
    // renamed, so only the row's own saved name is free for it.
    for (const QString& saved : stored_)
        if (SameCategoryName(saved.trimmed(), converted) &&
            !(!ownOriginal_.isEmpty() && SameCategoryName(saved, ownOriginal_)))
            return kExists;
    return QString();
}
