#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// One search of the category tables: the condition built from the typed words, the match mode,
// the joiner and the scope, and the select that runs it on one table. The words are bound as
// values, so a quote or a column's name typed by the user is only text, while "%" and "_" typed
// in a word still act as wildcards; the table name is quoted.
class SearchQuery {
public:
    // The rows of the match-mode pop-up.
    enum Mode {
        BeginsWith,
        EndsWith,
        Contains,
        IsEqualTo,
        DoesNotBeginWith,
        DoesNotEndWith,
        DoesNotContain,
        IsNotEqualTo
    };
    // The columns of select(), in order.
    enum Column { RowId, Name, Category, Quantity, Description, Price, Id };

    // `byProductId` is the scope "Product ID": only the product ID (kept in upper case) is
    // tested. Otherwise the name (kept in lower case in Searchterms) is, and with a positive
    // mode the product ID as well, as an alternative. In a mode outside the eight no word
    // matches.
    SearchQuery(const QString& text, int mode, bool joinWithOr, bool byProductId);

    // The pieces of the text between blanks; a run of blanks separates like one.
    static QStringList words(const QString& text);

    bool hasWords() const { return hasWords_; }
    // The condition with a "?" for each of values(), in order.
    const QString& condition() const { return condition_; }
    const QVariantList& values() const { return values_; }

    // Selects from `table` the rowid and the columns the result list shows (Column order) of
    // the rows that meet the condition and have a name, at most `limit` of them (0 or less: all).
    QString select(const QString& table) const;
    QVariantList selectValues(int limit) const;

private:
    void appendWords(const QString& column, const QStringList& words, int mode, bool joinWithOr);

    bool hasWords_ = false;
    QString condition_;
    QVariantList values_;
};
