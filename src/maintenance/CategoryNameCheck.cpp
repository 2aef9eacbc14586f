#include "maintenance/CategoryNameCheck.h"

#include <utility>

#include "store/CategoryName.h"
#include "store/CategoryNameMatch.h"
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

bool CategoryNameCheck::isOwnName(const QString& converted) const {
    return !ownOriginal_.isEmpty() && SameCategoryName(converted, ownOriginal_);
}

bool CategoryNameCheck::namesAnotherCategory(const QString& converted) const {
    // The row's own saved name comes first, so that its saved entry is found as its own.
    CategoryNameMatch names;
    const qsizetype own = ownOriginal_.isEmpty() ? 0 : 1;
    if (own) names.add(ownOriginal_);
    for (const QString& row : otherRows_) names.add(row);
    // A saved category keeps its name until the apply, even when its row was deleted or
    // renamed, so only the row's own saved name is free for it.
    for (const QString& saved : stored_) names.add(saved);
    const std::optional<qsizetype> found = names.find(converted);
    return found && *found >= own;
}

QString CategoryNameCheck::problem(const QString& typed) const {
    const QString converted = ConvertCategoryName(typed);
    if (isOwnName(converted)) return QString();
    if (namesAnotherCategory(converted)) return kExists;
    return invalidName(NewCategoryName(typed));
}

QString CategoryNameCheck::storedName(const QString& typed) const {
    const QString converted = ConvertCategoryName(typed);
    return isOwnName(converted) ? converted : NewCategoryName(typed);
}
