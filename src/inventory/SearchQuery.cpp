#include "inventory/SearchQuery.h"

#include "platform/Database.h"

namespace {

const QString kNameColumn = QStringLiteral("Searchterms");
const QString kIdColumn = QStringLiteral("ID");

}  // namespace

SearchQuery::SearchQuery(const QString& text, int mode, bool joinWithOr, bool byProductId) {
    const QString column = byProductId ? kIdColumn : kNameColumn;
    const QStringList folded = words(byProductId ? text.toUpper() : text.toLower());
    hasWords_ = !folded.isEmpty();
    if (!hasWords_) {
        // Every row with something in the column.
        condition_ = column + QStringLiteral(" LIKE ?");
        values_.append(QStringLiteral("%%"));
        return;
    }
    appendWords(column, folded, mode, joinWithOr);
    // An item is found by its product ID as well; a negative mode asks about the name alone.
    if (!byProductId && mode >= BeginsWith && mode <= IsEqualTo) {
        // No parentheses: AND binds tighter than OR, so with AND all words match the name, or
        // all match the product ID.
        condition_ += QStringLiteral(" OR ");
        appendWords(kIdColumn, words(text.toUpper()), mode, joinWithOr);
    }
}

QStringList SearchQuery::words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void SearchQuery::appendWords(const QString& column, const QStringList& words, int mode,
                              bool joinWithOr) {
    const QString joiner = joinWithOr ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0) condition_ += joiner;
        const QString& word = words[i];
        const QString any = QStringLiteral("%");
        switch (mode) {
            case BeginsWith:
                condition_ += column + QStringLiteral(" LIKE ?");
                values_.append(word + any);
                break;
            case EndsWith:
                condition_ += column + QStringLiteral(" LIKE ?");
                values_.append(any + word);
                break;
            case Contains:
                condition_ += column + QStringLiteral(" LIKE ?");
                values_.append(any + word + any);
                break;
            case IsEqualTo:
                condition_ += column + QStringLiteral(" = ?");
                values_.append(word);
                break;
            case DoesNotBeginWith:
                condition_ += column + QStringLiteral(" NOT LIKE ?");
                values_.append(word + any);
                break;
            case DoesNotEndWith:
                condition_ += column + QStringLiteral(" NOT LIKE ?");
                values_.append(any + word);
                break;
            case DoesNotContain:
                condition_ += column + QStringLiteral(" NOT LIKE ?");
                values_.append(any + word + any);
                break;
            case IsNotEqualTo:
                condition_ += column + QStringLiteral(" <> ?");
                values_.append(word);
                break;
            default:
                condition_ += QStringLiteral("0");
                break;
        }
    }
}

QString SearchQuery::select(const QString& table) const {
    // An item without a name is never listed, so it must not use up the limit either.
    return QStringLiteral("SELECT rowid, Name, Category, Quantity, Description, Price, ID FROM ") +
           platform::Database::QuoteIdentifier(table) + QStringLiteral(" WHERE (") + condition_ +
           QStringLiteral(") AND length(Name) > 0 LIMIT ?");
}

QVariantList SearchQuery::selectValues(int limit) const {
    // SQLite reads a negative limit as none.
    return values_ + QVariantList{limit > 0 ? limit : -1};
}
