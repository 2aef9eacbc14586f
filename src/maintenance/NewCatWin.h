#pragma once

#include <QDialog>

#include "maintenance/CategoryNameCheck.h"

class QLabel;
class QPushButton;
class rEditField;

// The New Category dialog: a category's name, fixed fee and tax rate in percent. The caller
// runs it modally, reads btnreturn and the three fields, then lets it go. Edit Category is the
// same dialog with other presets (EditCatWin).
class NewCatWin : public QDialog {
    Q_OBJECT
public:
    explicit NewCatWin(QWidget* parent = nullptr);

    // True once New (or OK) accepted the name; nothing sets it back.
    bool btnreturn = false;

    QLabel* StaticText1;
    rEditField* EditField1;
    QLabel* StaticText2;
    QLabel* StaticText5;
    rEditField* EditField3;
    QLabel* StaticText3;
    rEditField* EditField2;
    QLabel* StaticText4;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    // The names the accepted name must not clash with; without it only the rules that need no
    // list apply.
    void setNameCheck(const CategoryNameCheck& check) { nameCheck_ = check; }

    // True consumes the typed key: a ":" would split the stored entry.
    bool EditField1_KeyDown(const QString& key);
    void StaticText5_Open();
    void PushButton2_Action();
    void PushButton1_Action();

protected:
    NewCatWin(const QString& title, const QString& acceptCaption, const QString& fee,
              QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CategoryNameCheck nameCheck_;
};
