#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

#include "platform/widgets/FieldCommit.h"
#include "platform/widgets/SingleWindow.h"
#include "records/SalesTotalsList.h"

class QComboBox;
class QLabel;
class QPushButton;
class cListbox;
class rEditField;

// The "Sales" window: the totals of past days or months, one row per totals file, with the net
// profit of the folder (or of the rows chosen) above the list. The user re-dates a period by
// typing into its Date cell, deletes periods behind the password gate and prints the list.
// Each row keeps the name its file had when the list was filled, and every action names the
// file by it. View Sales runs the window modally; closing it disposes of it.
class SalesWin : public QDialog, public SingleWindow<SalesWin> {
    Q_OBJECT
public:
    // Controls, in creation order.
    QLabel* StaticText1;
    QComboBox* PopupMenu1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    cListbox* ListBox1;
    QLabel* StaticText4;
    rEditField* EditField1;
    QPushButton* PushButton3;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    // The state of a Date cell edit: whether its text changed since the edit began, and the
    // stored name of the row's file.
    bool DateChanged = false;
    QString LastName;

    void PopupMenu1_Open();
    void PopupMenu1_Change();
    void ListBox1_CellGotFocus(int row, int column);
    // Re-dates the row's file to the date typed, when it changed and reads as a date in the
    // order the cell shows it (a text that does not beeps); then refills the list and puts the
    // scroll position and row index back.
    void ListBox1_CellLostFocus(int row, int column);
    void ListBox1_CellTextChange(int row, int column);
    void ListBox1_Change();
    void EditField1_Open();
    void EditField1_LostFocus();
    // Return, line feed and Enter hand the focus to the window, which commits the count.
    bool EditField1_KeyDown(const QString& key);
    // Deletes the selected periods' files behind the password gate; a row whose file would not
    // go stays, and the user is told.
    void PushButton3_Action();
    // Prints the list and the total label as shown through the print dialog, with the stored
    // page setup.
    void PushButton2_Action();
    void PushButton1_Action();
    void SetupBindings();
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    bool Event_MouseDown(int x, int y);
    bool FileClose_Action();

    // Refills the list from the folder of the period chosen, sorted as the list is, trimmed to
    // the Show Last text; the total label then holds the net profit of the rows listed.
    void updatelist();
    // The total label from the listed rows (Net Profit cells), or the selected ones when two or
    // more are.
    void calculate();

    SalesTotalsList::Period period() const;
    // The stored file name of a row.
    QString rowName(int row) const;

    // For tests: where the report goes instead of a printer (a PDF file).
    static inline QString outputFileForTesting;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    SalesWin();
    friend class SingleWindow<SalesWin>;

    // The periods as last read; each row's tag is its index here.
    QList<SalesPeriod> periods_;
    // Commits the Show Last field; let go with the window's own members, before the window
    // itself is taken down.
    std::unique_ptr<platform::FieldCommit> showLast_;
};
