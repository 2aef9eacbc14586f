#pragma once

#include <QDialog>
#include <QString>

#include "platform/widgets/SingleWindow.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class rEditArea;
class rEditField;

// The Settings window: the currency, tax rate, result limit, backups, wholesale price, automatic
// check-out, the company's name and information, the receipt logo and the lock password. It
// shows the settings when it opens and stores them only at an accepted OK, with two exceptions
// made at once: the backup file chosen with "..." and the payment types confirmed in their own
// window. A modal window shown without waiting for it; OK and Cancel close it, so each opening
// starts afresh from the current settings.
class PrefWin : public QDialog, public SingleWindow<PrefWin> {
    Q_OBJECT
public:
    // The value OK stores as the lock password: the one in force, or the one "Set Password..."
    // chose (a hash, or empty for no lock).
    QString tPassword;
    // The file chosen with "Logo...", installed by OK; empty when none was chosen.
    QString NewLogoFile;

    QGroupBox* GroupBox1;
    QLabel* StaticText1;
    rEditField* EditField1;
    QLabel* StaticText2;
    rEditField* EditField2;
    QLabel* StaticText3;
    QLabel* StaticText4;
    rEditField* EditField3;
    QCheckBox* CheckBox1;
    QLabel* StaticText7;
    QLineEdit* EditField6;
    QLabel* StaticText8;
    QToolButton* BevelButton1;
    QCheckBox* CheckBox2;
    QLabel* StaticText5;
    rEditField* EditField4;
    QFrame* Separator1;
    QLabel* StaticText6;
    QPushButton* PushButton6;
    rEditArea* EditField5;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QPushButton* PushButton2;
    QPushButton* PushButton1;
    QCheckBox* CheckBox3;

    void EditField1_Open();
    void EditField2_Open();
    void EditField3_Open();
    void CheckBox1_Open();
    void CheckBox1_Action();
    void EditField6_Open();
    // "...": the backup file, stored at once; Cancel brings back the default beside the program.
    void BevelButton1_Action();
    void CheckBox2_Open();
    void EditField4_Open();
    // "Logo...": the file that OK installs.
    void PushButton6_Action();
    void EditField5_LostFocus();
    void EditField5_GotFocus();
    void EditField5_Open();
    // "Set Password..."
    void PushButton4_Action();
    // "Payment Types..."
    void PushButton5_Action();
    // Cancel
    void PushButton2_Action();
    // OK: refuses a value that would break a sale or a backup, asks for the password, then
    // stores every setting, sets the backup timer, installs a new logo and closes.
    void PushButton1_Action();
    void CheckBox3_Open();
    void SetupBindings();
    void Event_Open();

    // Chooses `path` as the backup file, as the save dialog's answer does (empty: cancelled).
    // False when the file is one the backup must not replace; the choice then stays as it was.
    bool chooseBackupFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrefWin();
    friend class SingleWindow<PrefWin>;
};
