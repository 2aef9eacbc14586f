#pragma once

#include <QPlainTextEdit>

#include "shell/rEditField.h"

// The multi-line form of rEditField, for fields that hold several lines (an item's
// information, a sale's record). It serves the Edit menu as rEditField does. Its lines end
// with CR, as the program's texts do, whichever line ends were given to it.
class rEditArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit rEditArea(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    bool EditSelectAll_Action();

    rEditField::EditAbilities editAbilities() const;
};
