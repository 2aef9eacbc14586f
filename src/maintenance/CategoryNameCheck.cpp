#include "maintenance/CategoryNameCheck.h"

#include <utility>

#include "shell/CategoryName.h"
#include "shell/ItemDatabase.h"

CategoryNameCheck::CategoryNameCheck(QStringList otherRows, QStringList stored, QString ownOriginal)
    : otherRows_(std::move(otherRows)),
      stored_(std::move(stored)),
      ownOriginal_(std::move(ownOriginal)) {}

bool CategoryNameCheck::sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString CategoryNameCheck::invalidName(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("Please enter a name for the category.");
    if (name.contains(u':')) return QStringLiteral("A category name cannot contain \":\".");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A category name cannot contain control characters.");
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return QStringLiteral("A category name cannot start with \"sqlite_\".");
    if (sameName(name, ItemDatabase::kCategoryList))
        return QStringLiteral("\"%1\" is the name of the category list and cannot be used.")
            .arg(ItemDatabase::kCategoryList);
    return QString();
}

QString CategoryNameCheck::problem(const QString& name) const {
    const QString converted = ConvertCategoryName(name);
    const QString invalid = invalidName(converted);
    if (!invalid.isEmpty()) return invalid;
    for (const QString& row : otherRows_)
        if (sameName(row, converted)) return kExists;
    // A saved category keeps its name until the apply, even when its row was deleted or
    // renamed, so only the row's own saved name is free for it.
    for (const QString& saved : stored_)
        if (sameName(saved, converted) &&
            !(!ownOriginal_.isEmpty() && sameName(saved, ownOriginal_)))
            return kExists;
    return QString();
}
