#pragma once

#include <QString>
#include <QStringList>

// Whether a name may become a category: it is stored in an entry whose fields are split at ":",
// it names a table of its own, and no two categories may share it. Names are compared as the
// database compares table names (SameCategoryName).
class CategoryNameCheck {
public:
    CategoryNameCheck() = default;
    // otherRows: the names of the manager's other rows; stored: the names of the saved
    // categories; ownOriginal: the saved name the edited row came from ("" for a new row),
    // which the row may keep or change the case of its letters A-Z in.
    CategoryNameCheck(QStringList otherRows, QStringList stored, QString ownOriginal);

    // The message that refuses the name, "" when it may be used. The name is taken as it
    // will be stored: without blanks at either end, after the category-name rule.
    QString problem(const QString& name) const;

    // The rules that need no list: empty, ":", a control character or an invisible format
    // character, a name the database keeps for itself, the category list's own table. A name
    // of blanks only is a name like any other here.
    static QString invalidName(const QString& name);

    static inline const QString kExists = QStringLiteral("Category already exists!");

private:
    QStringList otherRows_;
    QStringList stored_;
    QString ownOriginal_;
};
