#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// The Delete Category dialog: a category being removed still holds items, and the user picks
// the row of the manager's list they move to (the last row preselected) or keeps the category.
class chgCatWin : public QDialog {
    Q_OBJECT
public:
    // rowNames: the names of the manager's rows, in their order; pop-up row i is list row i.
    explicit chgCatWin(const QStringList& rowNames, QWidget* parent = nullptr);

    // True once OK was pressed; nothing sets it back.
    bool btnreturn = false;

    QLabel* Canvas1;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QComboBox* PopupMenu1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;

    void Canvas1_Paint();
    void PopupMenu1_Open(const QStringList& rowNames);
    void PushButton2_Action();
    void PushButton3_Action();

    // Puts the category's name in place of the first "^0" of the message.
    void setCategory(const QString& name);

    // Beeps and asks about one category in a fresh dialog: the chosen row, or none on Cancel.
    static std::optional<int> AskTarget(const QString& category, const QStringList& rowNames,
                                        QWidget* parent = nullptr);
};
