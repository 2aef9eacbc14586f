/*
 * Tests the item pane of the main window: how a stored row becomes the pane's texts and picture,
 * how a typed stock count is read and written back, and how editing and removing the selected
 * items pass through the password and confirmation dialogs. Each test gets a fresh TempStore in
 * init. In cleanup the program's windows are closed and the backup thread is waited for before
 * that store is dropped. Most tests fill one "Tools" table through listShop, select rows by rowid
 * in the main window's list, and then read the table back with stock() to see which rows changed.
 * ModalAnswer answers the dialogs a step opens and records which ones were shown, and
 * AlertRecorder records beeps and messages.
 */
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QtTest>
#include <climits>
#include <functional>
#include <memory>

#include "inventory/ItemPane.h"
#include "inventory/Main.h"
#include "inventory/delWin.h"
#include "maintenance/ItemRecord.h"
#include "maintenance/editWin.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "settings/aPassword.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PasswordHash.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/TempStore.h"
#include "support/TestPictures.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

using platform::Database;

namespace {

// A 400 x 100 red JPEG. Its 4:1 shape lets the picture test see it shrunk to 240 x 60 and centred,
// with white bands above and below.
const QByteArray kWidePicture = pictureBytes(Qt::red, "JPEG", 400, 100);

// A shop with two items called "Hammer" in one table (rowids 1 and 2) and a "Saw" (rowid 3),
// listed in the main window.
Main& listShop(TempStore& store) {
    // The second argument is false here; ItemSearchTest passes the same flag as orderB.
    store.addCategory("Tools", false);
    const struct {
        const char* name;
        int quantity;
        QByteArray picture;
    } items[] = {{"Hammer", 3, kWidePicture}, {"Hammer", 8, {}}, {"Saw", -2, {}}};
    for (const auto& i : items) {
        ItemRecord item;
        item.name = i.name;
        item.category = "Tools";
        item.price = 9.5;
        item.quantity = i.quantity;
        item.image = i.picture;
        // The details are four parts joined by "::;::"; the first part, "info", is what the pane
        // shows as information.
        item.description = "info::;::4::;::2::;::0";
        store.storeItem("Tools", item);
    }
    Main& main = Main::instance();
    // Fills ListBox1 from the store, so the rows exist before a test selects them by rowid.
    main.UpdateResults();
    return main;
}

// Scans the list row by row for the one showing this rowid; returns -1 when no row shows it.
int rowOf(Main& main, qint64 rowid) {
    for (int row = 0; row < main.ListBox1->rowCount(); ++row)
        if (main.RowId(row) == rowid) return row;
    return -1;
}

void selectItems(Main& main, const QList<qint64>& rowids) {
    // Clearing the index first makes the selection exactly the given rowids, with nothing left
    // over from an earlier selection.
    main.ListBox1->setListIndex(-1);
    for (qint64 rowid : rowids) main.ListBox1->setSelected(rowOf(main, rowid), true);
}

// The stock of each item still in the table, by rowid.
QMap<qint64, int> stock() {
    // Reads the database rather than the window, so it shows what was actually written. A table
    // that cannot be selected gives an empty map, because the loop then never runs.
    QMap<qint64, int> counts;
    auto rows = Globals::thedatabase->SelectRows("Tools");
    for (; rows && !rows->eof(); rows->moveNext())
        counts.insert(rows->rowid(), rows->intValue("Quantity"));
    return counts;
}

// Its hash is stored to lock the shop; the same text is typed into the password dialog when that
// dialog must be passed.
const QString kSecret = QStringLiteral("s3cret");

}  // namespace

class ItemPaneTest : public QObject {
    Q_OBJECT
private:
    // Recreated in init for each test, so no test sees another's rows.
    std::unique_ptr<TempStore> store_;

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        // Every expected price text below, such as "$1,234.50", assumes this currency sign.
        Globals::Currency = "$";
    }
    void cleanup() {
        // The windows are closed and the backup thread is waited for before the store goes, so
        // nothing still uses the store's files.
        closeProgramWindows();
        Backupthread::wait();
        store_.reset();
    }

    void paneTextsFollowTheStoredItem_data() {
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("information");

        // Retail shows the stored price with thousands grouped. Wholesale shows the second details
        // part instead, 800 -> "$800.00". The third part, 3.2, is the cost either way, and the
        // first part is the information.
        QTest::newRow("retail price") << false << 1234.5 << 7 << "Claw::;::800::;::3.2::;::9"
                                      << "$1,234.50"
                                      << "7"
                                      << "$3.20"
                                      << "Claw";
        QTest::newRow("wholesale price") << true << 1234.5 << 7 << "Claw::;::800::;::3.2::;::9"
                                         << "$800.00"
                                         << "7"
                                         << "$3.20"
                                         << "Claw";
        // The second part is empty, so the wholesale price shows as "$.00". The third part "x" is
        // no number, so the cost is "$.00" too. Amounts under a dollar carry no leading zero.
        QTest::newRow("wholesale part empty") << true << 5.0 << 0 << "a::;::::;::x"
                                              << "$.00"
                                              << "0"
                                              << "$.00"
                                              << "a";
        // With no separators the whole text, line break included, is the information, and the cost
        // falls to zero.
        QTest::newRow("negative stock, details without parts")
            << false << 0.5 << -2 << "line 1\nline 2"
            << "$.50"
            << "-2"
            << "$.00"
            << "line 1\nline 2";
    }
    void paneTextsFollowTheStoredItem() {
        QFETCH(bool, wholesale);
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(QString, details);
        // A separate database file with an order-B table, so fromRecord is checked against that
        // column layout rather than the shop's.
        Database db;
        QVERIFY(db.CreateDatabaseFile(store_->file("pane.rsd")));
        QVERIFY(db.SQLExecute(ItemSchema::createTableOrderB("Tools")));
        ItemRecord item;
        item.name = "Hammer";
        item.id = "h-1";
        item.category = "Tools";
        item.price = price;
        item.quantity = quantity;
        item.description = details;
        QVERIFY(ItemStore::insertItem(db, "Tools", item));
        std::optional<platform::RecordSet> row = db.SelectRows("Tools");
        QVERIFY(row && !row->eof());

        // The record set still points at the single inserted row.
        const ItemPane pane = ItemPane::fromRecord(*row, wholesale);
        QCOMPARE(pane.name, QString("Hammer"));
        QCOMPARE(pane.category, QString("Tools"));
        // The stored ID "h-1" is shown upper-cased.
        QCOMPARE(pane.id, QString("H-1"));
        QTEST(pane.price, "shownPrice");
        QTEST(pane.stock, "stock");
        QTEST(pane.cost, "cost");
        QTEST(pane.information, "information");
        // No picture was stored, so the pane's picture stays null.
        QVERIFY(pane.picture.isNull());
    }

    void stockChangeReadsTheTypedCount_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<int>("count");
        // A value comes back only when the text reads fully as a whole 32-bit count that differs
        // from the stored one. "7.9" is refused whether the stored count is 0 or 7, so it is
        // neither rounded nor truncated; "2147483647" passes and "99999999999" does not.
        QTest::newRow("same number") << 5 << "5" << false << 0;
        QTest::newRow("negative") << 7 << "-3" << true << -3;
        QTest::newRow("fraction refused") << 0 << "7.9" << false << 0;
        QTest::newRow("fraction of the stored count") << 7 << "7.9" << false << 0;
        QTest::newRow("grouped thousands") << 7 << "1,000" << true << 1000;
        QTest::newRow("the largest count") << 1 << "2147483647" << true << INT_MAX;
        QTest::newRow("letters after it are refused") << 5 << "6 boxes" << false << 0;
        QTest::newRow("beyond 32 bits is refused") << 1 << "99999999999" << false << 0;
        QTest::newRow("empty is refused") << 3 << "" << false << 0;
    }
    void stockChangeReadsTheTypedCount() {
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(bool, changes);
        QFETCH(int, count);
        // An empty optional covers both unreadable text and an unchanged count, so a caller writes
        // only on a real change.
        const std::optional<int> change = ItemPane::stockChange(stored, typed);
        QCOMPARE(change.has_value(), changes);
        if (changes) QCOMPARE(*change, count);
    }

    // Typed over the pane's stock in German, a count reads as written there ("1.000" is a
    // thousand); one that reads no other way beeps, says why and leaves the stored count.
    void paneStockReadsAsWrittenInGerman_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("refused");
        // Row 2 holds 8, so every refused row expects 8 to remain. "7,0" passes because its
        // fraction is zero, while "1,234.5", written the English way, is refused.
        QTest::newRow("a thousand") << "1.000" << 1000 << false;
        QTest::newRow("two thousand") << "2.000" << 2000 << false;
        QTest::newRow("decimal comma, no fraction") << "7,0" << 7 << false;
        QTest::newRow("fraction") << "2,7" << 8 << true;
        QTest::newRow("grouped, with a fraction") << "1.234,5" << 8 << true;
        QTest::newRow("letters after the count") << "8 boxes" << 8 << true;
        QTest::newRow("English form") << "1,234.5" << 8 << true;
        QTest::newRow("beyond 32 bits") << "3.000.000.000" << 8 << true;
    }
    void paneStockReadsAsWrittenInGerman() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(bool, refused);
        // The German default locale is set through this object for the rest of the test.
        const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        Main& main = listShop(*store_);
        selectItems(main, {2});
        AlertRecorder alerts;
        main.EditField5->setText(typed);
        // Calling the lost-focus handler directly is what makes the pane take the typed text.
        main.EditField5_LostFocus();
        // Only row 2 may change; rows 1 and 3 keep the counts listShop gave them.
        QCOMPARE(stock(), (QMap<qint64, int>{{1, 3}, {2, stored}, {3, -2}}));
        QCOMPARE(alerts.messages(), refused ? QStringList{ItemPane::kStockRefusal} : QStringList{});
        QCOMPARE(alerts.beeps(), refused ? 1 : 0);
        // A refused entry puts the stored 8 back into the field.
        if (refused) QCOMPARE(main.EditField5->text(), QString("8"));
    }

    void deleteDialogAnswersReturnAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Return deletes") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter deletes") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false;
    }
    void deleteDialogAnswersReturnAndEscape() {
        QFETCH(int, key);
        // The key press on the dialog that Confirm opens is what ends it; Return and Enter must
        // both count as yes.
        ModalAnswer answer([key](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key(key)); });
        QTEST(delWin::Confirm(), "confirmed");
        // Exactly one dialog, the confirmation, was shown.
        QCOMPARE(answer.shown, QStringList({"Delete Items"}));
    }

    // Each selected row removes the very item it lists, after the password and the
    // confirmation; a refusal at either step removes nothing.
    void removalTakesTheSelectedItems_data() {
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QList<qint64>>("left");

        // Rows 1 and 2 are both "Hammer", so the rows left over show which of the two was removed,
        // not just that a Hammer went.
        const QStringList confirmation{"Delete Items"};
        QTest::newRow("second of two of one name")
            << QList<qint64>{2} << false << true << confirmation << QList<qint64>{1, 3};
        QTest::newRow("first of two of one name")
            << QList<qint64>{1} << false << true << confirmation << QList<qint64>{2, 3};
        QTest::newRow("every row")
            << QList<qint64>{1, 2, 3} << false << true << confirmation << QList<qint64>{};
        QTest::newRow("Cancel") << QList<qint64>{2} << false << false << confirmation
                                << QList<qint64>{1, 2, 3};
        // With a password set, the Authentication dialog comes first. It gets no password here, so
        // the confirmation never shows and all three rows stay.
        QTest::newRow("password refused")
            << QList<qint64>{2} << true << true << QStringList{"Authentication"}
            << QList<qint64>{1, 2, 3};
    }
    void removalTakesTheSelectedItems() {
        QFETCH(QList<qint64>, selected);
        QFETCH(bool, locked);
        QFETCH(bool, confirm);
        QFETCH(QList<qint64>, left);
        Main& main = listShop(*store_);
        // Storing a hash in thePassword locks the shop, so the action asks for the password first.
        if (locked) Globals::thePassword = PasswordHash::hash(kSecret);
        selectItems(main, selected);

        // Clicks the delete button only on the confirmation dialog and only when the row asks for
        // it. Any other dialog, the password one included, gets no answer.
        ModalAnswer answer([confirm](QDialog* dialog) {
            auto* confirmation = qobject_cast<delWin*>(dialog);
            if (confirmation && confirm) confirmation->PushButton1->click();
        });
        // The removal button's handler, called directly.
        main.PushButton2_Action();

        QTEST(answer.shown, "dialogs");
        QCOMPARE(stock().keys(), left);
        // No transaction may be left open, however the removal ended.
        QVERIFY(!Globals::thedatabase->inTransaction());
        // The list is refreshed to show just the rows left.
        QCOMPARE(main.ListBox1->rowCount(), left.size());
        // Whatever is selected afterwards is what the pane shows.
        const int current = main.ListBox1->listIndex();
        if (current >= 0) {
            QVERIFY(main.CurrentRecord);
            QCOMPARE(main.CurrentRecord->rowid(), main.RowId(current));
        }
    }

    // The count reaches the shown item's own row, never its namesake, and only past the gate.
    void stockEditWritesTheShownRowOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("field");

        // Unlocked, no dialog appears and 5 is written. Locked, the unanswered password dialog
        // leaves 8 both in the table and in the field.
        QTest::newRow("new count") << "5" << false << QStringList{} << 5 << "5";
        QTest::newRow("password refused")
            << "5" << true << QStringList{"Authentication"} << 8 << "8";
    }
    void stockEditWritesTheShownRowOnly() {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(int, stored);
        Main& main = listShop(*store_);
        if (locked) Globals::thePassword = PasswordHash::hash(kSecret);
        selectItems(main, {2});
        // The field shows 8, the stock of row 2, not the 3 of its namesake row 1, so the pane
        // holds row 2.
        QCOMPARE(main.EditField5->text(), QString("8"));

        // Answers nothing but records which dialogs come up.
        ModalAnswer answer([](QDialog*) {});
        main.EditField5->setText(typed);
        main.EditField5_LostFocus();

        QTEST(answer.shown, "dialogs");
        QCOMPARE(stock(), (QMap<qint64, int>{{1, 3}, {2, stored}, {3, -2}}));
        QVERIFY(!Globals::thedatabase->inTransaction());
        QTEST(main.EditField5->text(), "field");
        // After the write the pane still shows row 2.
        QCOMPARE(main.CurrentRecord->rowid(), 2);
    }

    // A count the database refuses, or one for an item another copy removed meanwhile, is told,
    // and the pane shows what is stored: the item's own count, or, once the item is gone, the
    // count of whichever item the refreshed list selects.
    void aStockCountNotSavedIsToldAndTheStoredOneShown_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QMap<qint64, int>>("after");
        // A trigger that aborts every update makes the write fail with "refused". The alert then
        // quotes that text, and row 2 keeps 8.
        QTest::newRow("write refused") << "CREATE TRIGGER refuse BEFORE UPDATE ON \"Tools\" BEGIN "
                                          "SELECT RAISE(ABORT, 'refused'); END"
                                       << "refused" << QMap<qint64, int>{{1, 3}, {2, 8}, {3, -2}};
        // Row 2 is gone before the pane writes; the alert gives "The row no longer exists." and
        // rows 1 and 3 stay as they were.
        QTest::newRow("item removed")
            << "DELETE FROM \"Tools\" WHERE rowid = 2"
            << "The row no longer exists." << QMap<qint64, int>{{1, 3}, {3, -2}};
    }
    void aStockCountNotSavedIsToldAndTheStoredOneShown() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        using Stock = QMap<qint64, int>;
        QFETCH(Stock, after);
        Main& main = listShop(*store_);
        selectItems(main, {2});
        // Changed and committed on the shared connection before the pane writes, standing in for
        // another running copy.
        QVERIFY(Globals::thedatabase->SQLExecute(meanwhile));
        QVERIFY(Globals::thedatabase->Commit());
        AlertRecorder alerts;

        main.EditField5->setText("40");
        main.EditField5_LostFocus();

        // One beep followed by one message, in that order, and no other alerts.
        QCOMPARE(alerts.events,
                 QStringList({"beep", "message: The stock count could not be saved: " + reason}));
        QVERIFY(!Globals::thedatabase->inTransaction());
        QCOMPARE(stock(), after);
        QVERIFY(main.CurrentRecord);
        // If row 2 survived, the pane still shows it; otherwise it shows whatever row the list now
        // selects. Either way the field holds that row's stored count.
        QCOMPARE(main.CurrentRecord->rowid() == 2, after.contains(2));
        QCOMPARE(main.EditField5->text(),
                 QString::number(after.value(main.CurrentRecord->rowid())));
    }

    // While a dialog of the removal or of the stock edit is up, another running copy adds an
    // item and the refresh carries the selection over by position onto another item: the
    // change still reaches the item chosen before the dialog, and only that one.
    void refreshDuringTheQuestionLeavesOtherItemsAlone_data() {
        QTest::addColumn<bool>("removal");
        QTest::addColumn<QMap<qint64, int>>("after");
        // Axe becomes rowid 4 with quantity 0. The removal takes the Saw (3), and the stock edit
        // sets the Saw to 5. In both rows, Hammers 1 and 2 keep 3 and 8 even though the list's
        // selection moved.
        QTest::newRow("removal confirmed") << true << QMap<qint64, int>{{1, 3}, {2, 8}, {4, 0}};
        QTest::newRow("stock count, password given")
            << false << QMap<qint64, int>{{1, 3}, {2, 8}, {3, 5}, {4, 0}};
    }
    void refreshDuringTheQuestionLeavesOtherItemsAlone() {
        QFETCH(bool, removal);
        Main& main = listShop(*store_);
        // The stock edit asks only when locked; the removal is left open to ask one question.
        if (!removal) Globals::thePassword = PasswordHash::hash(kSecret);
        selectItems(main, {3});
        // The Saw's list position before the dialog; after the refresh inside the dialog, this
        // position shows another item.
        const int savedRow = main.ListBox1->listIndex();

        // Inside the dialog the test adds Axe, commits and refreshes the list. It checks that the
        // saved position no longer lists the Saw, so the test passes only if the change follows
        // the item chosen before the dialog. It then confirms the removal or types the password.
        ModalAnswer answer([&main, savedRow](QDialog* dialog) {
            ItemRecord axe;
            axe.name = "Axe";
            axe.category = "Tools";
            QVERIFY(ItemStore::insertItem(*Globals::thedatabase, "Tools", axe));
            QVERIFY(Globals::thedatabase->Commit());
            main.UpdateResults();
            QVERIFY(main.ListBox1->cell(savedRow, 0) != QString("Saw"));
            if (auto* confirmation = qobject_cast<delWin*>(dialog)) {
                confirmation->PushButton1->click();
            } else if (auto* password = qobject_cast<aPassword*>(dialog)) {
                password->EditField1->setText(kSecret);
                password->PushButton1->click();
            }
        });
        if (removal) {
            main.PushButton2_Action();
        } else {
            main.EditField5->setText("5");
            main.EditField5_LostFocus();
        }
        // Ensures the dialog actually came up, so the refresh inside it really happened.
        QVERIFY(answer.seen);
        QTEST(stock(), "after");
    }

    void paneShowsTheSelectedItemWithItsPicture() {
        Main& main = listShop(*store_);
        selectItems(main, {3});
        QCOMPARE(main.StaticText9->text(), QString("Saw"));
        QCOMPARE(main.EditField5->text(), QString("-2"));
        // The Saw has no picture, so the image and the backdrop both stay null.
        QVERIFY(main.ItemPic.isNull() && main.Canvas1Backdrop.isNull());

        selectItems(main, {1});
        // The picture keeps its stored 400 x 100 size, while the backdrop takes the 240 x 156
        // canvas size.
        QCOMPARE(main.ItemPic.size(), QSize(400, 100));
        QCOMPARE(main.Canvas1Backdrop.size(), QSize(240, 156));
        QImage drawn(240, 156, QImage::Format_RGB32);
        // Black to start, so a pixel the paint leaves untouched cannot pass as white.
        drawn.fill(Qt::black);
        {
            QPainter g(&drawn);
            main.Canvas1_Paint(g);
        }
        // Shrunk to 240 x 60 and centred on white.
        QCOMPARE(QColor(drawn.pixel(120, 20)), QColor(Qt::white));
        // Scaling 400 x 100 to a width of 240 gives 60 rows, centred from 48 to 108 on the
        // 156-high canvas. Row 78 is inside that band and row 20 above it; JPEG only comes near
        // pure red, hence ranges.
        QVERIFY(qRed(drawn.pixel(120, 78)) > 200 && qGreen(drawn.pixel(120, 78)) < 60);

        // With no row selected the pane keeps what it shows.
        main.ListBox1->setListIndex(-1);
        QCOMPARE(main.StaticText9->text(), QString("Hammer"));
        QVERIFY(main.CurrentRecord);
    }

    void informationShowsItsStoredLineBreaks_data() {
        QTest::addColumn<QString>("lineEnd");
        // Each stored line end, CR, LF or CR LF, must become one "\n", so the doubled break still
        // gives exactly one empty line.
        QTest::newRow("CR, as the item windows store it") << "\r";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR LF, one break each") << "\r\n";
    }
    void informationShowsItsStoredLineBreaks() {
        QFETCH(QString, lineEnd);
        Main& main = listShop(*store_);
        const QString information = "Claw" + lineEnd + "Steel" + lineEnd + lineEnd + "Oak";
        // Written straight into row 3 with the four detail parts appended, so only the information
        // part carries the line breaks.
        QVERIFY(
            Globals::thedatabase->SQLExecute("UPDATE \"Tools\" SET Description = ? WHERE rowid = 3",
                                             {information + "::;::4::;::2::;::0"}));
        selectItems(main, {3});
        QCOMPARE(main.StaticText11->text(), QString("Claw\nSteel\n\nOak"));
        // Plain text, so the information is shown as stored and never read as rich text.
        QCOMPARE(main.StaticText11->textFormat(), Qt::PlainText);
    }

    // The listed item was removed by another running copy and its rowid given to a new item:
    // the pane empties, and neither the stock field, the edit nor the removal touch the newcomer.
    void itemGoneMeanwhileIsLeftAlone() {
        Main& main = listShop(*store_);
        selectItems(main, {2});
        // Row 2 is deleted and a different item takes rowid 2 before the commit, so the rowid
        // alone now leads to Chisel.
        QVERIFY(Globals::thedatabase->SQLExecute("DELETE FROM \"Tools\" WHERE rowid = 2"));
        QVERIFY(Globals::thedatabase->SQLExecute(
            "INSERT INTO \"Tools\" (rowid, Name, Quantity) VALUES (2, 'Chisel', 1)"));
        QVERIFY(Globals::thedatabase->Commit());

        // Asking the pane to show the listed row again must empty it, since the row behind it is
        // no longer the listed item.
        main.showRecord(main.ListBox1->text());
        QVERIFY(!main.CurrentRecord);
        QVERIFY(main.StaticText9->text().isEmpty() && main.EditField5->text().isEmpty());
        QVERIFY(main.Canvas1Backdrop.isNull());

        // A typed count, the edit button and a confirmed removal then each act on the emptied
        // pane; none may touch Chisel's count of 1 or the other rows.
        main.EditField5->setText("40");
        main.EditField5_LostFocus();
        ModalAnswer noEditor([](QDialog*) {});
        main.PushButton3_Action();
        // No edit window opens for the missing item.
        QVERIFY(noEditor.shown.isEmpty());
        ModalAnswer confirm([](QDialog* dialog) {
            if (auto* confirmation = qobject_cast<delWin*>(dialog))
                confirmation->PushButton1->click();
        });
        main.PushButton2_Action();
        QCOMPARE(stock(), (QMap<qint64, int>{{1, 3}, {2, 1}, {3, -2}}));
    }

    void editOpensTheSelectedRowsItem() {
        Main& main = listShop(*store_);
        selectItems(main, {2});
        qint64 opened = 0;
        ModalAnswer answer([&opened](QDialog* dialog) {
            // Takes the rowid of the record the edit window was opened on; it must be row 2 and
            // not the first Hammer.
            if (auto* window = qobject_cast<editWin*>(dialog)) opened = window->RS->rowid();
        });
        main.PushButton3_Action();
        QCOMPARE(answer.shown, QStringList({"Edit Item"}));
        QCOMPARE(opened, 2);
    }
};

// QTEST_MAIN makes the application and runs each private slot as a test; the moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(ItemPaneTest)

#include "ItemPaneTest.moc"
