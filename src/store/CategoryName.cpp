/*
 * Turns a category's name into its table's name and compares names as table names. The comparison,
 * the key, the table test and the first-met set all use one fold: only A-Z become a-z, and every
 * other code unit stays as it is.
 */
#include "store/CategoryName.h"

namespace {

// Only ASCII capitals change. Any other UTF-16 code unit passes through unchanged, including
// non-ASCII capitals and surrogate halves.
char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

QString ConvertCategoryName(const QString& name) {
    static const QString replaced = QStringLiteral("/*&\\?^-+%,#.");
    QString out = name;
    for (QChar& c : out)
        if (replaced.contains(c)) c = u'_';
    return out;
}

QString NewCategoryName(const QString& name) { return ConvertCategoryName(name.trimmed()); }

QString ConvertCategoryEntryName(const QString& entry) {
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0) return ConvertCategoryName(entry);
    // The name part is converted and everything from the first colon on is kept as it is. For
    // example, "a.b:1.5" gives "a_b:1.5".
    return ConvertCategoryName(entry.left(colon)) + entry.mid(colon);
}

bool SameCategoryName(const QString& a, const QString& b) {
    // The fold never changes how many code units a name has, so names of different sizes can never
    // name one table.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode())) return false;
    return true;
}

QString CategoryNameKey(const QString& name) {
    QString key = name;
    for (QChar& c : key) c = QChar(foldAscii(c.unicode()));
    return key;
}

bool CategorySaysTable(const QString& category, const QString& table) {
    return CategoryNameKey(ConvertCategoryName(category)) == CategoryNameKey(table) ||
           (category.isEmpty() && table.trimmed().isEmpty());
}

bool FirstMetTable(QSet<QString>& met, const QString& name) {
    const QString key = CategoryNameKey(name);
    if (met.contains(key)) return false;
    met.insert(key);
    return true;
}
