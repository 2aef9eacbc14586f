/*
 * Tests the inventory main window, reached through the Main::instance() singleton: its design
 * state at creation, closing and remaking it, the collapsible right pane with its widths and right
 * locks, where the focus goes, its four timers, and the category-list, record and stamp-watch
 * services it offers. init gives each test a fresh TempStore and sets Globals::categories to a
 * single empty entry. cleanup closes the program windows, waits for the backup thread, and only
 * then releases the store. Most tests reach the window's timer handlers and flags directly instead
 * of waiting for the timers, so each step can be checked by itself.
 */
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/widgets/EdgeLocks.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/StoreFile.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/windows/ProgramWindows.h"

using platform::Database;

namespace {

// Closes the main window the way the program does and lets it go, so the next test gets a
// fresh one.
QStringList scopeRows(const Main& main) {
    // Texts of the scope pop-up in row order. The first three rows are fixed ("All Categories",
    // "Product ID" and a blank separator), and the category names follow from row 3.
    QStringList rows;
    for (int i = 0; i < main.PopupMenu3->count(); ++i) rows << main.PopupMenu3->itemText(i);
    return rows;
}

// The right lock of every positioned control, by control index.
QList<bool> rightLocks(Main& main) {
    // Only controls that are widgets add an entry, so a position in this list matches the control
    // index only while every control before it is a widget.
    QList<bool> locks;
    for (int i = 0; i < main.ControlCount(); ++i)
        if (auto* control = qobject_cast<QWidget*>(main.Control(i)))
            locks << main.Locks().lockRight(control);
    return locks;
}

// Midpoint of a separator in its parent's coordinates; integer division rounds down, so x 420 with
// width 5 gives 422. The tests compare it with the window width to check that the divider sits
// centred on the right edge.
int centre(const QFrame* separator) { return separator->x() + separator->width() / 2; }

// Writes a raw row into the category list table and commits it; Globals::categories only changes
// once buildCategory or a reload reads the table. A failing QVERIFY here returns from this helper
// alone, and the calling test carries on after the failure is recorded.
void addCategory(const QString& entry) {
    QVERIFY(Globals::thedatabase->InsertRecord(ItemSchema::kCategoryList, {{"Name", entry}}));
    QVERIFY(Globals::thedatabase->Commit());
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // Temporary store for one test, made in init and released in cleanup once the windows are
    // closed.
    std::unique_ptr<TempStore> store_;

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        // As at start-up, the main window is made before the category list is read.
        Globals::categories = {QString()};
    }
    void cleanup() {
        // The windows go first and the backup thread is waited for before the store is released,
        // so no backup run is still using the store when it goes.
        closeProgramWindows();
        Backupthread::wait();
        store_.reset();
    }

    // Instance() builds the window without showing it: design size 729 x 420, minimum 700 x 400,
    // no selected row (Lindex -1), the three fixed scope rows with the first one chosen, eight
    // list columns, and the second separator and both text buffers hidden.
    void createdHiddenWithDesignFrameAndTimers() {
        Main& main = Main::instance();
        QVERIFY(!main.isVisible());
        QCOMPARE(main.size(), QSize(729, 420));
        QCOMPARE(main.minimumSize(), QSize(700, 400));
        QCOMPARE(main.Lindex, -1);
        QCOMPARE(scopeRows(main), QStringList({"All Categories", "Product ID", ""}));
        QCOMPARE(main.PopupMenu3->currentIndex(), 0);
        QCOMPARE(main.ListBox1->columnCount(), 8);
        QVERIFY(!main.Separator2->isVisibleTo(&main));
        QVERIFY(!main.EditField2->isVisibleTo(&main) && !main.EditField3->isVisibleTo(&main));

        // Timer1 is the 500 ms single-shot search delay, already running at creation; Timer2 is
        // the zero-interval single shot whose handler applies the loaded settings; Timer3 repeats
        // every 120000 ms to trigger backups; UpdateInventory polls the database stamp every 500
        // ms.
        const struct {
            QTimer* timer;
            bool active;
            bool singleShot;
            int interval;
        } timers[] = {{main.Timer1, true, true, 500},
                      {main.Timer2, false, true, 0},
                      {main.Timer3, true, false, 120000},
                      {main.UpdateInventory, true, false, 500}};
        for (const auto& t : timers) {
            QCOMPARE(t.timer->isActive(), t.active);
            QCOMPARE(t.timer->isSingleShot(), t.singleShot);
            QCOMPARE(t.timer->interval(), t.interval);
        }
    }

    // Text typed into the first window must not survive. After close, exists() reports no window,
    // so `first` is not used again and instance() builds a new window with an empty search field.
    void closedWindowIsMadeAfresh() {
        Main* first = &Main::instance();
        first->EditField1->setText("kept?");
        first->close();
        QVERIFY(!Main::exists());
        QVERIFY(Main::instance().EditField1->text().isEmpty());
    }

    void userCannotCloseTheWindow() {
        Main& main = Main::instance();
        main.show();
        // As the window system asks when the user closes a window.
        QCloseEvent byUser;
        // A close event made by code is not spontaneous. Marking it spontaneous makes notify
        // deliver it as a close asked for by the user, which the window must ignore while staying
        // shown.
        QSpontaneKeyEvent::setSpontaneous(&byUser);
        qApp->notify(&main, &byUser);
        QVERIFY(!byUser.isAccepted());
        QVERIFY(Main::exists() && main.isVisible());
    }

    // The layout's font sizes count pixels, like its positions, whatever the screen's
    // resolution; in points (a third larger at 96 dpi) the list's headings and names are cut.
    void layoutFontSizesArePixels() {
        const Main& main = Main::instance();
        // QFontInfo gives the size of the font actually matched: 12 pixels for the list and its
        // header, 8 for the two buffers.
        QCOMPARE(QFontInfo(main.ListBox1->font()).pixelSize(), 12);
        QCOMPARE(QFontInfo(main.ListBox1->header()->font()).pixelSize(), 12);
        for (const QTextEdit* buffer : {main.EditField2, main.EditField3})
            QCOMPARE(QFontInfo(buffer->font()).pixelSize(), 8);
    }

    // The window is widened first by `widen` pixels; collapsing cuts the pane off at the
    // divider without moving or stretching anything, expanding uncovers it again.
    void collapseAndExpandMoveOnlyTheRightEdge_data() {
        // Design 729 collapses to 424, so the collapse cuts 305 pixels; widening by 171 gives 900,
        // which collapses to 595 = 424 + 171, so the widening stays on the list's side.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("widen");
        QTest::addColumn<int>("collapsedWidth");
        QTest::newRow("design size") << true << 0 << 424;
        QTest::newRow("widened to 900") << true << 171 << 595;
        QTest::newRow("hidden window") << false << 0 << 424;
    }
    void collapseAndExpandMoveOnlyTheRightEdge() {
        QFETCH(bool, shown);
        QFETCH(int, widen);
        QFETCH(int, collapsedWidth);
        Main& main = Main::instance();
        if (shown) main.show();
        main.resize(729 + widen, 420);
        // Brings a hidden window's controls to its size, as showing it would.
        QCOMPARE(main.ExpandedWidth(), 729 + widen);
        // Snapshots taken before the collapse; the collapse must leave every one of them
        // unchanged.
        const QList<bool> locksBefore = rightLocks(main);
        const QRect listBefore = main.ListBox1->geometry();
        const QRect paneBefore = main.StaticText9->geometry();

        // A checked triangle means collapsed. The minimum width drops to 395, the list and the
        // pane keep their geometry (the pane is cut off, not moved), the first separator ends up
        // centred on the new right edge, and no right lock is changed.
        main.DisclosureTriangle1->click();
        QVERIFY(main.DisclosureTriangle1->isChecked());
        QCOMPARE(main.width(), collapsedWidth);
        QCOMPARE(main.minimumWidth(), 395);
        QCOMPARE(main.ListBox1->geometry(), listBefore);
        QCOMPARE(main.StaticText9->geometry(), paneBefore);
        QCOMPARE(centre(main.Separator1), main.width());
        QVERIFY(main.isRight.isEmpty());
        QCOMPARE(rightLocks(main), locksBefore);

        // The second click restores the expanded width and the 700 minimum, and puts the second
        // separator back on the right edge.
        main.DisclosureTriangle1->click();
        QCOMPARE(main.width(), 729 + widen);
        QCOMPARE(main.minimumWidth(), 700);
        QCOMPARE(main.ListBox1->geometry(), listBefore);
        QCOMPARE(main.StaticText9->geometry(), paneBefore);
        QCOMPARE(centre(main.Separator2), main.width());
        QCOMPARE(main.ExpandedWidth(), main.width());
    }

    // Widening the collapsed 424 window by 100 must carry into the expanded width: ExpandedWidth
    // reports 729 + 100 = 829, the list grows by the same 100, and the pane keeps its gap to the
    // first separator.
    void expandAfterWideningCollapsedWindowKeepsTheWidening() {
        Main& main = Main::instance();
        main.show();
        const int listWidth = main.ListBox1->width();
        const int paneGap = main.StaticText9->x() - centre(main.Separator1);

        main.DisclosureTriangle1->click();
        QCOMPARE(main.width(), 424);
        main.resize(main.width() + 100, main.height());
        QCOMPARE(main.ExpandedWidth(), 829);
        main.DisclosureTriangle1->click();

        QCOMPARE(main.width(), 829);
        QCOMPARE(main.ListBox1->width(), listWidth + 100);
        QCOMPARE(main.StaticText9->x() - centre(main.Separator1), paneGap);
        QCOMPARE(centre(main.Separator2), 829);
    }

    // A resize to 800 x 500 leaves the locks as they were, keeps the second separator on the right
    // edge, keeps PushButton1 at the same distance from the bottom, and keeps StaticText1 at its
    // top-left position.
    void userResizeLeavesLocksAndControlsInTheirRelations() {
        Main& main = Main::instance();
        main.show();
        const QList<bool> locks = rightLocks(main);
        const int buttonGap = main.height() - main.PushButton1->y();
        main.resize(800, 500);
        QCOMPARE(rightLocks(main), locks);
        QVERIFY(main.isRight.isEmpty());
        QCOMPARE(centre(main.Separator2), 800);
        QCOMPARE(main.height() - main.PushButton1->y(), buttonGap);
        QCOMPARE(main.StaticText1->pos(), QPoint(20, 9));
    }

    void opensWithTheFocusInTheSearchField() {
        Main& main = Main::instance();
        main.show();
        // Waiting for the window to become active matters here, because the application's focus
        // widget is only set once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(QApplication::focusWidget(), main.EditField1);
    }

    void clickOnTheBackgroundFocusesTheSearchField() {
        Main& main = Main::instance();
        main.show();
        main.PushButton1->setFocus();
        QWidget* area = main.centralWidget();
        // The test first checks that this point has no child, so the click lands on the central
        // widget's own background and moves the focus there from PushButton1.
        const QPoint empty(8, 200);
        QCOMPARE(area->childAt(empty), nullptr);
        QTest::mouseClick(area, Qt::LeftButton, {}, empty);
        QCOMPARE(main.focusWidget(), main.EditField1);
    }

    void collapseWaitsForTheLoadedSettings_data() {
        // Timer2_Action collapses the pane only when settings are loading and they ask for a
        // collapse; when no load is under way the stored request is ignored. isLoading is cleared
        // in all three cases.
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<bool>("changeTriangle");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("loaded, stored collapsed") << true << true << true;
        QTest::newRow("loaded, stored expanded") << true << false << false;
        QTest::newRow("not loading") << false << true << false;
    }
    void collapseWaitsForTheLoadedSettings() {
        QFETCH(bool, isLoading);
        QFETCH(bool, changeTriangle);
        QFETCH(bool, collapsed);
        Main& main = Main::instance();
        main.show();
        main.isLoading = isLoading;
        main.changeTriangle = changeTriangle;
        main.Timer2_Action();
        QVERIFY(!main.isLoading);
        QCOMPARE(main.DisclosureTriangle1->isChecked(), collapsed);
        QCOMPARE(main.width(), collapsed ? 424 : 729);
    }

    void backupTriggerSkipsWhileACopyRuns_data() {
        // A backup is made only when no copy is marked as running. Globals::databasechanged_bak
        // marks the database as changed since the last backup.
        QTest::addColumn<bool>("copying");
        QTest::addColumn<bool>("backupMade");
        QTest::newRow("idle") << false << true;
        QTest::newRow("copy under way") << true << false;
    }
    void backupTriggerSkipsWhileACopyRuns() {
        QFETCH(bool, copying);
        QFETCH(bool, backupMade);
        Globals::databasechanged_bak = true;
        // Set back right after the run, so later tests are not blocked as if a copy were still
        // going.
        Globals::copying = copying;
        Main::instance().Timer3_Action();
        Backupthread::wait();
        Globals::copying = false;
        QCOMPARE(QFileInfo::exists(ItemSchema::defaultBackupPath()), backupMade);
    }

    void backupTimerFollowsTheSettings_data() {
        // Seconds become milliseconds: 240 gives 240000 and 1.5 gives 1500. Off stops the timer
        // but still sets the interval. Zero, negative, NaN and 0.0004 s (0.4 ms, below one
        // millisecond) keep the 120000 design interval, and 1e12 s is clamped to INT_MAX
        // milliseconds.
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("interval");
        QTest::newRow("default interval") << true << 240.0 << 240000;
        QTest::newRow("fraction of a second") << true << 1.5 << 1500;
        QTest::newRow("off") << false << 240.0 << 240000;
        QTest::newRow("zero keeps design") << true << 0.0 << 120000;
        QTest::newRow("negative keeps design") << true << -30.0 << 120000;
        QTest::newRow("below a millisecond keeps design") << true << 0.0004 << 120000;
        QTest::newRow("not a number keeps design") << true << qQNaN() << 120000;
        QTest::newRow("beyond a timer's range") << true << 1e12 << INT_MAX;
    }
    void backupTimerFollowsTheSettings() {
        QFETCH(bool, on);
        QFETCH(double, seconds);
        QFETCH(int, interval);
        Main& main = Main::instance();
        main.SetBackupTimer(on, seconds);
        QCOMPARE(main.Timer3->isActive(), on);
        QCOMPARE(main.Timer3->interval(), interval);
    }

    // Damage inside the live file passes the opening and is found by the check after it. The
    // file stays open and in use: every change committed before and after the finding is in it,
    // nothing is set aside, the good backup stays byte for byte, and the user is told once, with
    // a beep, also when a backup run finds the damage again.
    void damageFoundAfterTheOpeningKeepsEveryCommit_data() {
        // The backup sentence is part of the expected message only when a good backup exists.
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<QString>("message");
        const QString damaged = "message: The item database is damaged inside.";
        const QString repair =
            " Choose File > Rebuild Database to write every row that can still be read into a "
            "fresh file.";
        QTest::newRow("with a backup")
            << true << damaged + " The last good backup is kept as it is." + repair;
        QTest::newRow("without a backup") << false << damaged + repair;
    }
    void damageFoundAfterTheOpeningKeepsEveryCommit() {
        QFETCH(bool, withBackup);
        QFETCH(QString, message);
        // A table of many pages, so that one in its middle can be damaged.
        store_->addCategory("Stock");
        for (int i = 0; i < 1000; ++i) QVERIFY(store_->addItem("Stock", QString("Item %1").arg(i)));
        QVERIFY(store_->db().Commit());
        const QString backup = ItemSchema::defaultBackupPath();
        if (withBackup) {
            Globals::databasechanged_bak = true;
            // With a backup: one run copies the still healthy live file, and its bytes are kept to
            // compare at the end.
            QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Copied);
        }
        const QByteArray backupBytes = withBackup ? readFile(backup) : QByteArray();
        // The healthy file passes the check before it is damaged.
        QCOMPARE(Backupthread::checkOnce(), Backupthread::Outcome::Checked);
        // The database is closed before one page of the Stock table is damaged inside the file,
        // and then opened again. Opening raises no alert.
        QVERIFY(store_->db().Close());
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Stock");
        AlertRecorder alerts;
        ItemDatabase::open();
        QVERIFY(alerts.events.isEmpty());

        // Adds a category and commits an item into the "None" table. A failing QVERIFY returns
        // from the lambda only.
        auto commitChange = [this](const QString& category, const QString& item) {
            store_->addCategory(category);
            QVERIFY(store_->addItem("None", item) > 0);
            QVERIFY(store_->db().Commit());
        };
        commitChange("Before the finding", "Saved before");
        Main& main = Main::instance();
        // QTRY_VERIFY keeps the event loop running until the check's alert comes in, or until its
        // timeout runs out.
        main.startWholeFileCheck();
        QTRY_VERIFY(!alerts.events.isEmpty());
        QCOMPARE(Backupthread::wait(), Backupthread::Outcome::Failed);
        commitChange("After the finding", "Saved after");
        Globals::databasechanged_bak = true;
        // A second backup run meets the damage again and fails. processEvents then delivers any
        // alert it queued, so the check for a single alert below also covers this run.
        QCOMPARE(Backupthread::runOnce(), Backupthread::Outcome::Failed);
        QCoreApplication::processEvents();

        QCOMPARE(alerts.events, QStringList({"beep", message}));
        QVERIFY(Globals::thedatabase->isConnected());
        // Nothing is set aside next to the live file: only the live file, plus the backup when one
        // was made.
        QCOMPARE(filesIn(store_->path()),
                 withBackup ? QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd"})
                            : QStringList({"ItemsDatabase.rsd"}));
        QCOMPARE(readFile(backup), backupBytes);
        // A separate connection reads the live file to prove that both commits reached it.
        Database live;
        QVERIFY(live.Connect(ItemSchema::livePath()));
        QCOMPARE(categoryList(live),
                 QStringList({"None", "Stock", "Before the finding", "After the finding"}));
        auto items = live.SQLSelect("SELECT Name FROM \"None\" ORDER BY rowid");
        QVERIFY(items && items->recordCount() == 2);
        QCOMPARE(items->stringValue("Name"), QString("Saved before"));
        items->moveNext();
        QCOMPARE(items->stringValue("Name"), QString("Saved after"));
        // Clears the damage handler so later tests do not inherit it.
        Backupthread::setDamageHandler({});
    }

    void categoryListServices() {
        AlertRecorder alerts;
        addCategory("Food:2:0.05");
        addCategory("Toys:1.5:0.08");
        Main& main = Main::instance();
        // buildCategory reads the table into Globals::categories: first an empty entry, then
        // "None" and the rows in table order.
        main.buildCategory();
        QCOMPARE(Globals::categories, QStringList({"", "None", "Food:2:0.05", "Toys:1.5:0.08"}));

        // The scope shows each category's text before its first colon, for example "Food:2:0.05"
        // as "Food". Row 4 (Food), chosen between two rebuilds, is kept by the second one.
        main.updateCategory();
        main.PopupMenu3->setCurrentIndex(4);
        main.updateCategory();
        QCOMPARE(scopeRows(main),
                 QStringList({"All Categories", "Product ID", "", "None", "Food", "Toys"}));
        QCOMPARE(main.PopupMenu3->currentIndex(), 4);

        // Names must match whole, with ASCII case ignored; the prefix "Fo" gives an empty string.
        QCOMPARE(main.FindCategoryData("food"), QString("Food:2:0.05"));
        QCOMPARE(main.FindCategoryData("Fo"), QString());
        QVERIFY(main.CategoryExists("NONE"));
        QVERIFY(!main.CategoryExists("Tools"));
        QVERIFY(alerts.events.isEmpty());

        // A removed category moves the index onto what now stands there, or onto the last row.
        Globals::categories = QStringList{"", "None"};
        main.updateCategory();
        // With only "None" left, the rows end at 3, so the old index 4 falls back to the last row.
        QCOMPARE(main.PopupMenu3->currentIndex(), 3);
    }

    // Categories are found as the database finds their tables: A-Z and a-z alike, every other
    // letter as it is.
    void categoryLookupTellsLetterCaseBeyondAsciiApart() {
        Globals::categories = {"", "None", QStringLiteral("\u00d6l:1:"),
                               QStringLiteral("\u00f6l:2:"), QStringLiteral("\u00c4pfel:3:")};
        Main& main = Main::instance();
        // Of Öl and öl, each is found only by its own first letter, while the following L matches
        // in either case.
        QCOMPARE(main.FindCategoryData(QStringLiteral("\u00f6l")), QStringLiteral("\u00f6l:2:"));
        QCOMPARE(main.FindCategoryData(QStringLiteral("\u00d6L")), QStringLiteral("\u00d6l:1:"));
        QVERIFY(main.CategoryExists(QStringLiteral("\u00c4PFEL")));
        QVERIFY(!main.CategoryExists(QStringLiteral("\u00e4pfel")));
    }

    void unreadableCategoryListIsReportedAndKept() {
        AlertRecorder alerts;
        // A new, unconnected Database replaces the global one, so reading the list fails. The old
        // categories stay, and the user gets one beep and one message.
        Globals::thedatabase = std::make_shared<platform::Database>();
        Globals::categories = QStringList{"", "Kept"};
        Main::instance().buildCategory();
        QCOMPARE(Globals::categories, QStringList({"", "Kept"}));
        QCOMPARE(alerts.events, QStringList({"beep", "message: Error reading category list!"}));
    }

    void getRecordSelectsTheItemByName() {
        QVERIFY(Globals::thedatabase->InsertRecord("None", {{"Name", "Hammer"}, {"Price", 9.5}}));
        Main& main = Main::instance();
        // A name with no match gives an empty record set; a missing table gives no set at all.
        std::optional<platform::RecordSet> found = main.getRecord("Hammer", "None");
        QVERIFY(found && found->recordCount() == 1);
        QCOMPARE(found->doubleValue("Price"), 9.5);
        QCOMPARE(main.getRecord("Saw", "None")->recordCount(), 0);
        QVERIFY(!main.getRecord("Hammer", "No such table"));
    }

    // Another writer's stamp is written straight into the file; the window's own commit goes
    // through UpdateDatabase.
    void stampWatchReloadsOnlyForNewerStamps_data() {
        // Only a stamp newer than the window's last update reloads, and only when the category
        // list can be read. The window's own commit leaves nothing to reload.
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("listReadable");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("newer stamp by another copy") << "newer" << true << true;
        QTest::newRow("equal stamp") << "equal" << true << false;
        QTest::newRow("older stamp") << "older" << true << false;
        QTest::newRow("no stamp file") << "none" << true << false;
        QTest::newRow("own commit") << "own" << true << false;
        QTest::newRow("newer stamp, list unreadable") << "newer" << false << false;
    }
    void stampWatchReloadsOnlyForNewerStamps() {
        QFETCH(QString, stamp);
        QFETCH(bool, listReadable);
        QFETCH(bool, reloads);
        Main& main = Main::instance();
        main.buildCategory();
        main.updateCategory();
        // The window's last known stamp is 1000. Timer1 is stopped, so afterwards its state shows
        // whether the reload started the search delay.
        ItemStore::setLastUpdate(1000);
        main.Timer1->stop();

        // Food is only in the table; Globals::categories learns of it only through a reload.
        addCategory("Food");
        if (stamp == "newer") DatabaseStamp::write(1000.5);
        if (stamp == "equal") DatabaseStamp::write(1000);
        if (stamp == "older") DatabaseStamp::write(999);
        if (stamp == "own") main.UpdateDatabase();
        // Taken after the window's own commit, which may move the last update on.
        const double lastupdate = ItemStore::lastUpdate();
        // Closing the connection makes the list unreadable; the reload is then skipped and the
        // last update does not move.
        if (!listReadable) Globals::thedatabase->Close();

        main.UpdateInventory_Action();
        QVERIFY(!main.autochanged);
        const QStringList expected =
            reloads ? QStringList{"", "None", "Food"} : QStringList{"", "None"};
        QCOMPARE(Globals::categories, expected);
        // mid(3) skips the fixed scope rows and mid(1) skips the leading empty entry.
        QCOMPARE(scopeRows(main).mid(3), expected.mid(1));
        QCOMPARE(main.Timer1->isActive(), reloads);
        // A reload takes the newer stamp, 1000.5, as the last update.
        QCOMPARE(ItemStore::lastUpdate(), reloads ? 1000.5 : lastupdate);
    }

    // A reload keeps the chosen scope row (3) and the typed text. It runs no search itself;
    // Timer1_Action later searches with the text and stops the timer.
    void reloadKeepsTheScopeQuietAndItsRow() {
        Main& main = Main::instance();
        main.buildCategory();
        main.updateCategory();
        main.PopupMenu3->setCurrentIndex(3);
        main.EditField1->setText("typed");
        main.lastLookup = "before";
        ItemStore::setLastUpdate(1000);
        addCategory("Food");
        DatabaseStamp::write(2000);

        main.UpdateInventory_Action();
        QCOMPARE(main.PopupMenu3->currentIndex(), 3);
        // The reload itself runs no search; the delay it arms does.
        QCOMPARE(main.lastLookup, QString("before"));
        main.Timer1_Action();
        QCOMPARE(main.lastLookup, QString("typed"));
        QVERIFY(!main.Timer1->isActive());
    }

    void searchTextChangesRestartTheDelayUnlessTheWindowMadeThem() {
        Main& main = Main::instance();
        main.Timer1->stop();
        // dontupdate lets one change of the text pass without starting the delay, and that change
        // clears it, so the next change starts Timer1.
        main.dontupdate = true;
        main.EditField1->setText("restored");
        QVERIFY(!main.Timer1->isActive());
        QVERIFY(!main.dontupdate);
        main.EditField1->setText("typed");
        QVERIFY(main.Timer1->isActive());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
