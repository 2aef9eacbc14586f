#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/widgets/FieldCommit.h"
#include "platform/widgets/SingleWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class cListbox;
class rEditArea;
class rEditField;

namespace platform {
class EdgeLocks;
}

// The "Transaction History" window: the sales recorded in "Transactions", newest first, and the
// details of the current one beside them. Each row holds the date label and, in a hidden cell,
// the name of the sale's record file. The list is filled when the window is made and refilled
// only by its own controls and by re-dating; it does not watch the folder. A double click on a
// sale gives it another date and time.
class TransWin : public QWidget, public SingleWindow<TransWin> {
    Q_OBJECT
public:
    // Controls, in creation order.
    cListbox* ListBox1;
    QCheckBox* CheckBox1;
    QLabel* StaticText1;
    rEditField* EditField2;
    cListbox* ListBox2;
    QLabel* StaticText3;
    QLabel* StaticText6;
    QLabel* StaticText4;
    QLabel* StaticText7;
    QLabel* StaticText5;
    QLabel* StaticText8;
    QLabel* StaticText2;
    QLabel* StaticText9;
    QLabel* StaticText10;
    QLabel* StaticText11;
    QLabel* StaticText16;
    QLabel* StaticText17;
    QLabel* StaticText12;
    QLabel* StaticText13;
    QLabel* StaticText14;
    QLabel* StaticText15;
    QPushButton* PushButton4;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton1;
    // The reprint text of the current sale and its record as loaded, both hidden; their text()
    // ends every line with CR.
    rEditArea* EditField1;
    rEditArea* EditField3;

    platform::EdgeLocks& Locks() const { return *locks_; }

    // Re-dates the current sale: fills the dialog, runs it, renames the record when the texts
    // name a time, refills the list and puts the scroll position and row index back.
    void ListBox1_DoubleClick();
    void ListBox1_Open();
    // Shows the current sale; a record file that is gone clears the details and disables Print.
    void ListBox1_Change();
    void CheckBox1_Open();
    void CheckBox1_Action();
    void EditField2_LostFocus();
    // Return, line feed and Enter hand the focus to the window, which commits the count.
    bool EditField2_KeyDown(const QString& key);
    void PushButton1_Action();
    // Undoes the selected sales, from the bottom of the list up, behind the password gate; the
    // rows of the sales taken back go, the run stops at a sale that cannot be.
    void PushButton4_Action();
    // Removes the selected sales' records from the history, from the bottom of the list up,
    // behind the password gate: their stock and totals stay as they are. The run stops at a
    // record that cannot be removed, told with why.
    void PushButton2_Action();
    // Prints the current sale once more through the print dialog: the reprint text the details
    // left, as a receipt; an invoice (invoices on and a logo loaded) takes its columns from the
    // record and its date from the record's name.
    void PushButton3_Action();
    void SetupBindings();
    void AddMenuHandlers();
    bool Event_MouseDown(int x, int y);
    void Event_EnableMenuItems();
    bool FileClose_Action();

    // Empties and refills the list from the folder, then selects its first row.
    void updateList();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TransWin();
    friend class SingleWindow<TransWin>;

    void clearDetails();
    // The record names of the selected rows, from the last row up, each with its row.
    QList<QPair<int, QString>> selectedFromBottom() const;
    // Removes the rows whose record is named in `names`, from the last row up.
    void removeRows(const QList<QPair<int, QString>>& rows, const QStringList& names);

    platform::EdgeLocks* locks_ = nullptr;
    // Commits the Show Last field; let go with the window's own members, before the window
    // itself is taken down.
    std::unique_ptr<platform::FieldCommit> showLast_;
};
