#pragma once

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <optional>

#include "platform/RecordSet.h"
#include "platform/widgets/SingleWindow.h"

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;
class cListbox;
class rEditField;

namespace platform {
class EdgeLocks;
}

// The program's main window: the search controls and the result list on the left, the selected
// item's detail pane on the right, the item buttons below, the four timers and two hidden print
// buffers. It is made hidden and lives for the whole run; the user never closes it (only the
// quit and the database rebuild do), and the next access after a close makes a fresh one.
class Main : public QMainWindow, public SingleWindow<Main> {
    Q_OBJECT
public:
    // The next change of the search text does not restart the search delay.
    bool dontupdate = false;
    // The stored picture of the item in the detail pane, at its stored size.
    QImage ItemPic;
    // The record of the item in the detail pane.
    std::optional<platform::RecordSet> CurrentRecord;
    // The result row last shown in the detail pane; -1 when none was.
    int Lindex = -1;
    // The search text, as typed, at the last refresh.
    QString lastLookup;
    // While the pane collapses or expands: each control's right lock, by control index.
    QList<bool> isRight;
    // The stored settings ask for the pane collapsed once loading is over.
    bool changeTriangle = false;
    // The settings have just been loaded.
    bool isLoading = false;
    // The scope pop-up is being refilled by code: its change runs no search.
    bool autochanged = false;
    // The backdrop of Canvas1: ItemPic fitted to the canvas, or none.
    QImage Canvas1Backdrop;

    // Controls, in creation order.
    QLabel* StaticText1;
    QComboBox* PopupMenu1;
    rEditField* EditField1;
    QLabel* StaticText15;
    QComboBox* PopupMenu2;
    QLabel* StaticText13;
    QComboBox* PopupMenu3;
    QLabel* StaticText3;
    cListbox* ListBox1;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QLabel* StaticText5;
    QLabel* StaticText9;
    QLabel* StaticText6;
    QLabel* StaticText10;
    QLabel* StaticText8;
    rEditField* EditField5;
    QLabel* StaticText18;
    QLabel* StaticText19;
    QLabel* StaticText12;
    QLabel* StaticText14;
    QLabel* StaticText2;
    QLabel* StaticText4;
    QFrame* ImageWell1;
    QWidget* Canvas1;
    QLabel* StaticText7;
    QLabel* StaticText11;
    QFrame* Separator1;
    QTimer* Timer1;
    QTextEdit* EditField2;
    QToolButton* DisclosureTriangle1;
    QFrame* Separator2;
    QTimer* Timer2;
    QTextEdit* EditField3;
    QTimer* Timer3;
    QTimer* UpdateInventory;

    // The window's controls by index, timers included.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    QObject* Control(int index) const { return controls_.value(index); }
    platform::EdgeLocks& Locks() const { return *locks_; }

    // Control events.
    void PopupMenu1_Change();
    void EditField1_Open();
    void EditField1_TextChange();
    bool EditField1_KeyDown(const QString& key);
    void PopupMenu2_Change();
    void PopupMenu3_Open();
    void PopupMenu3_Change();
    void ListBox1_DoubleClick();
    bool ListBox1_KeyDown(const QString& key);
    bool ListBox1_CompareRows(int row1, int row2, int column, int& result);
    void ListBox1_Change();
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void EditField5_LostFocus();
    bool EditField5_KeyDown(const QString& key);
    void Canvas1_Paint(QPainter& g);
    void Timer1_Action();
    void DisclosureTriangle1_Action();
    void Timer2_Action();
    void Timer3_Action();
    void UpdateInventory_Action();

    void SetupBindings();
    void AddMenuHandlers();

    // Window events.
    void Event_Resized();
    bool Event_MouseDown(int x, int y);
    void Event_EnableMenuItems();
    void Event_Open();

    // Menu handlers; each returns False so the command goes on along the chain.
    bool FileNewItem_Action();
    bool FileEditItem_Action();
    bool FileDeleteItem_Action();
    bool WindowShopCart_Action();
    bool WindowTransaction_Action();
    bool FileViewSales_Action();
    bool FilePrint_Action();
    bool FileCheckOut_Action();
    bool FileExport_Action();
    bool FileImport_Action();
    bool FileExportSelected_Action();

    // The search: fills ListBox1 with the items that match the words of `text` in the match
    // mode `mode` (a row of PopupMenu1), joined and scoped as PopupMenu2 and PopupMenu3 say, at
    // most Globals::limitResults of them, then sorts the list and counts its rows in
    // StaticText3. The separator, no scope, or one category whose table cannot be read leave
    // the rows as they were.
    void Lookup(const QString& text, int mode);
    // Where the item of a result row was found: its category table and its rowid there, so
    // that an action on the row reaches that very item even when two items of a table share a
    // name. "" and 0 for a row that does not exist.
    QString RowTable(int row) const;
    qint64 RowId(int row) const;
    // The item of a result row read afresh from its table by rowid, so that it can be updated
    // or deleted; none when the row does not exist or the select fails. Empty when the item is
    // gone from the table.
    std::optional<platform::RecordSet> RowRecord(int row) const;
    // The item a result row lists, standing on its row; none when it is gone from its table,
    // now bears another name or cannot be read.
    std::optional<platform::RecordSet> listedItem(int row) const;
    // Fills the detail pane with the item of the selected row (the topmost when several are),
    // read afresh by its table and rowid; clears the pane when the item cannot be read or is
    // gone. Without a selected row nothing changes. `name` is that row's name cell.
    void showRecord(const QString& name);
    // Runs the search again, keeping the list's scroll position and its selection by position.
    void UpdateResults();
    // Rebuilds the scope pop-up from Globals::categories, keeping its selected row index as far
    // as the rows reach, then reports the change to PopupMenu3_Change.
    void updateCategory();
    // Opens the selected row's item (by its table and rowid) in the Edit Item window and
    // refreshes the results afterwards; the argument is not read. An item that cannot be read
    // or is gone opens nothing.
    void EditItem(int row);
    // The rows of a category table with that item name; none when the select fails.
    std::optional<platform::RecordSet> getRecord(const QString& name, const QString& table);
    // Reloads Globals::categories from the category list; beeps and says so when it cannot,
    // with the system's reason when the file could not be read, and keeps the list it had.
    // False when it could not.
    bool buildCategory();
    // Collapses (triangle set) or expands the detail pane by moving the right edge.
    void doTriangle();
    // The whole category entry of that name (as SameCategoryName compares), "" when none.
    QString FindCategoryData(const QString& name);
    // Whether Globals::categories holds a category of that name (as SameCategoryName compares).
    bool CategoryExists(const QString& name);
    // Commits the item database and writes the database stamp; true when the commit landed (a
    // failed one was rolled back and told to the user).
    bool UpdateDatabase();

    // The width of the window with the detail pane shown: the centre of Separator2.
    int ExpandedWidth();
    // Sets the backup trigger: every `seconds` while `on`, off otherwise. A period of 0 or less
    // (or none at all) keeps the design period.
    void SetBackupTimer(bool on, double seconds);
    static constexpr int kBackupDesignPeriodMs = 120000;
    // After the opening: a moment later, reads every page of the item database in the
    // background, when the opening connected it, and has a damage found there, then or by a
    // later backup, answered by databaseDamaged. A backup that could not be made is told from
    // now on.
    void startWholeFileCheck();
    // The live database was found damaged inside: the user is told at once, also over an open
    // dialog; the database stays open and in use.
    void databaseDamaged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Main();
    friend class SingleWindow<Main>;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    // Brings the central area and the locked controls up to the window's size now, also while
    // the window is hidden and gets no resize events.
    void syncLayout();
    // The category list's entries in table order; none when the select fails.
    std::optional<QStringList> readCategoryList();
    // Gives each row that both the old and the refilled list have the old row's selected state.
    void restoreSelection(const QList<bool>& wasSelected);
    // Empties the detail pane and forgets its record and picture.
    void clearPane();
    // After a stock count that was not saved: the pane shows the count stored for `item`, or
    // empties when the item is gone.
    void showStoredStock(const platform::RecordSet& item);
    // The element of Globals::categories with that name, -1 when none.
    int categoryIndex(const QString& name) const;

    // A refresh of the result list is under way.
    bool refreshing_ = false;
    QList<QObject*> controls_;
    platform::EdgeLocks* locks_ = nullptr;
};
