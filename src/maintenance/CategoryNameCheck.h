#pragma once

#include <QString>
#include <QStringList>

// Whether a name may become a category: it is stored in an entry whose fields are split at ":",
// it names a table of its own, and no two categories may share it. Names are compared as the
// database compares table names (SameCategoryName) and matched as CategoryNameMatch matches
// them: a name that is the edited row's own exactly is that row's, even where another row's
// name differs from it only in blanks at its ends.
class CategoryNameCheck {
public:
    CategoryNameCheck() = default;
    // otherRows: the names of the manager's other rows; stored: the names of the saved
    // categories; ownOriginal: the saved name the edited row came from ("" for a new row),
    // which the row may keep or change the case of its letters A-Z in. (A row's name that is
    // not its saved one was checked, without blanks at its ends, when it was given.)
    CategoryNameCheck(QStringList otherRows, QStringList stored, QString ownOriginal);

    // The message that refuses the typed name, "" when it may be used. The row's own name is
    // not checked again, so that its fee or rate can change under it. Any other name must not
    // stand for another category (CategoryNameMatch): a name that differs from another only in
    // blanks at its ends would look the same in every list.
    QString problem(const QString& typed) const;

    // The name the row gets for the typed one, after the category-name rule: the row's own
    // name as typed, or else a new name without blanks at either end.
    QString storedName(const QString& typed) const;

    // The rules that need no list: empty, ":", a control character or an invisible format
    // character, a name the database keeps for itself, the category list's own table. A name
    // of blanks only is a name like any other here.
    static QString invalidName(const QString& name);

    static inline const QString kExists = QStringLiteral("Category already exists!");

private:
    // Whether the name is the row's saved one exactly.
    bool isOwnName(const QString& converted) const;
    // Whether the name stands for another category than the row's (CategoryNameMatch).
    bool namesAnotherCategory(const QString& converted) const;

    QStringList otherRows_;
    QStringList stored_;
    QString ownOriginal_;
};
