/*
 * Turns category names into table names by replacing twelve punctuation characters with
 * underscores.
 */
#include "shell/CategoryName.h"

QString ConvertCategoryName(const QString& name) {
    static const QString replaced = QStringLiteral("/*&\\?^-+%,#.");
    QString out = name;
    for (QChar& c : out)
        if (replaced.contains(c)) c = u'_';
    return out;
}

QString ConvertCategoryEntryName(const QString& entry) {
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0) return ConvertCategoryName(entry);
    // For example, "Pens/Ink:1.50" becomes "Pens_Ink:1.50".
    return ConvertCategoryName(entry.left(colon)) + entry.mid(colon);
}
