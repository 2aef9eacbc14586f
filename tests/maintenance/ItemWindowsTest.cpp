/*
 * Qt Test suite that drives the New Item and Edit Item windows through the item form they share,
 * against a temporary store that is rebuilt for every test. Each test opens a window through its
 * singleton, fills fields, the category popup, the clipboard or a picture file, presses buttons or
 * keys, and then checks three things: the widgets, the beeps and messages that AlertRecorder
 * caught, and the rows in the category tables. The order matters. init builds the store and the
 * global category list before any window opens, and cleanup closes every item window and flushes
 * deferred deletes before the store is dropped. Most checks are table-driven, with a _data slot
 * feeding rows to the test of the same name.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "inventory/Main.h"
#include "maintenance/ItemPicture.h"
#include "maintenance/editWin.h"
#include "maintenance/newWin.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
#include "store/PasswordHash.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/TempStore.h"
#include "support/windows/ModalAnswer.h"

using platform::Database;

namespace {

// Runs the pending DeferredDelete events, so a window scheduled for deletion when it closed is
// really gone before newWin::exists() or editWin::exists() is checked; without this the singletons
// would still report a window.
void dropClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// An opaque black picture of the given size, used as chosen, pasted or stored item pictures; RGB32
// has no alpha, so fitting it onto white leaves a clean dark rectangle.
QImage blackPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    return picture;
}

// Loose thresholds on the gray level (0 to 255), so JPEG noise near pure white or black still
// counts as white or black.
bool isWhite(QRgb pixel) { return qGray(pixel) > 240; }
bool isBlack(QRgb pixel) { return qGray(pixel) < 15; }

// The bounding box of the dark pixels of a picture.
QRect darkArea(const QImage& picture) {
    // A default QRect is null, and uniting with a null rect yields the other, so the box grows
    // from the first dark pixel on; a picture with no pixel under gray 128 gives back a null rect.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// Test object whose private slots Qt Test runs one by one, with init before and cleanup after
// each.
class ItemWindowsTest : public QObject {
    Q_OBJECT
private:
    // Recreated in init and destroyed in cleanup, so every test sees an empty store with only the
    // two category tables made there.
    std::unique_ptr<TempStore> store_;

    // The shared database of the program; the temporary store fills it, and the tests read rows
    // back from it directly.
    Database& db() { return *Globals::thedatabase; }

    // A window of the kind named, shown and in front, with focus on nothing in particular.
    ItemFormWin* open(const QString& kind) {
        // Both windows are singletons behind the common ItemFormWin base; any kind other than
        // "new" opens the edit window.
        ItemFormWin* window = kind == "new" ? static_cast<ItemFormWin*>(&newWin::instance())
                                            : static_cast<ItemFormWin*>(&editWin::instance());
        window->show();
        window->activateWindow();
        return window;
    }
    // Waits until the window is really active; tests that send key events need this, since keys go
    // to the focused widget of the active window.
    bool inFront(QWidget* window) { return QTest::qWaitForWindowActive(window); }

    // Every row of a table, ordered by rowid. Callers dereference the optional at once, so the
    // table must exist.
    std::optional<platform::RecordSet> rows(const QString& table) {
        return db().SelectRows(table, {}, {}, QStringLiteral("rowid"));
    }
    // A fixed sample item. The description packs information, wholesale price, item cost and unit
    // sales into one string, which editWindowWorksOnTheChosenRow reads back field by field.
    ItemRecord rake(int quantity, const QByteArray& picture = {}) {
        ItemRecord item;
        item.name = "Rake";
        item.category = "Tools";
        item.id = "r-1";
        item.price = 12.5;
        item.quantity = quantity;
        item.image = picture;
        item.description = ItemRecord::composeDetails("Wide\rsteel", "9.50", "7.25", "3");
        return item;
    }

private slots:
    // Created once for the whole run, before any item window opens.
    void initTestCase() { Menu::instance(); }

    void init() {
        store_ = std::make_unique<TempStore>();
        // Only Tools and Garden get tables here; "None" must also be writable, since saves in
        // category 0 land in rows("None").
        store_->addCategory("Tools:0:", false);
        store_->addCategory("Garden:1.5:0.05");
        QVERIFY(db().Commit());
        // "Lost" is listed but has no table: a save into it fails.
        Globals::categories = {"", "None", "Tools:0:", "Garden:1.5:0.05", "Lost"};
        Globals::Currency = "€";
        // Clears any text or picture left by the last paste test, because the paste handling
        // reacts to what the clipboard holds.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        // Closes every item window left open by a test, whether it was saved, refused or never
        // touched.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<ItemFormWin*>(window)) window->close();
        dropClosedWindows();
        // Both singletons must be gone after closing, so the next test gets a fresh window and no
        // state carries over.
        QVERIFY(!newWin::exists());
        QVERIFY(!editWin::exists());
        // Dropped last, after the windows that might still write to it are destroyed.
        store_.reset();
    }

    // The two windows share one form and differ only in title, save button text and whether three
    // widgets carry tooltips.
    void windowsOpenWithTheirDesignTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("newItemTags");
        QTest::newRow("New Item") << "new"
                                  << "New Item"
                                  << "New" << true;
        QTest::newRow("Edit Item") << "edit"
                                   << "Edit Item"
                                   << "OK" << false;
    }
    void windowsOpenWithTheirDesignTexts() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, save);
        QFETCH(bool, newItemTags);
        ItemFormWin* w = open(kind);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->PushButton1->text(), save);
        QVERIFY(w->PushButton1->isDefault());
        // Window size and the preview canvas size (167 by 114) are fixed by the form, not by the
        // contents.
        QCOMPARE(w->size(), QSize(497, 330));
        QCOMPARE(!w->StaticText7->toolTip().isEmpty(), newItemTags);
        QCOMPARE(!w->EditField3->toolTip().isEmpty(), newItemTags);
        QCOMPARE(!w->Canvas1->toolTip().isEmpty(), newItemTags);

        // Names only, an entry without ":" taken whole, the first row chosen.
        QStringList rows;
        // The popup shows the part of each entry before the first ":"; entries without a colon
        // appear whole.
        for (int i = 0; i < w->PopupMenu1->count(); ++i) rows << w->PopupMenu1->itemText(i);
        QCOMPARE(rows, (QStringList{"None", "Tools", "Garden", "Lost"}));
        QCOMPARE(w->PopupMenu1->currentIndex(), 0);
        for (QLabel* currency : {w->StaticText8, w->StaticText10, w->StaticText11})
            QCOMPARE(currency->text(), QString("€"));
        // An untouched form reads "0" in every price and sales field and "1" in inventory, and
        // this must match a default ItemForm, so the two do not drift apart.
        const ItemForm shown = w->form();
        const ItemForm initial;
        QCOMPARE((QStringList{shown.name, shown.productId, shown.retailPrice, shown.wholesalePrice,
                              shown.itemCost, shown.unitSales, shown.information, shown.inventory}),
                 (QStringList{"", "", "0", "0", "0", "0", "", "1"}));
        QCOMPARE(shown.retailPrice, initial.retailPrice);
        QVERIFY(w->image.isEmpty());
        QCOMPARE(w->Canvas1->size(), QSize(167, 114));
    }

    void emptyCategoryListGivesAnEmptyPopupAndARefusedSave() {
        // Only the blank entry is left, so the popup has no rows and no category can be picked.
        Globals::categories = {""};
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        QCOMPARE(w->PopupMenu1->count(), 0);
        w->EditField1->setText("Rake");
        w->PushButton1->click();
        // The refusal keeps the window open and raises exactly one message.
        QVERIFY(w->isVisible());
        QCOMPARE(alerts.messages().size(), 1);
    }

    // The product ID field turns each ":" into "-" and puts the cursor just after what was
    // inserted, with no selection left.
    void productIdRuleKeepsThePlace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cursor");
        QTest::newRow("typed") << "" << 0 << 0 << "12:34" << false << "12-34" << 5;
        // The selection covers "YY" at index 2; the five pasted characters replace it, so the
        // cursor ends at 2 + 5 = 7.
        QTest::newRow("pasted over a selection")
            << "xxYYzz" << 2 << 2 << "A:B:C" << true << "xxA-B-Czz" << 7;
        // The cursor sits between "a" and "b"; the ":" becomes "-" and the cursor moves to 2.
        QTest::newRow("typed in the middle") << "ab" << 1 << 0 << ":" << false << "a-b" << 2;
    }
    void productIdRuleKeepsThePlace() {
        QFETCH(QString, before);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, shown);
        QFETCH(int, cursor);
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        w->rEditField1->setFocus();
        w->rEditField1->setText(before);
        // A zero length means a plain cursor position, not an empty selection.
        if (selectLength)
            w->rEditField1->setSelection(selectFrom, selectLength);
        else
            w->rEditField1->setCursorPosition(selectFrom);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            // Ctrl+V goes through the field's own paste path, so the rule is checked for pasted
            // text as well as typed text.
            QTest::keyClick(w->rEditField1, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(w->rEditField1, typed);
        }
        QCOMPARE(w->rEditField1->text(), shown);
        QCOMPARE(w->rEditField1->cursorPosition(), cursor);
        QVERIFY(!w->rEditField1->hasSelectedText());
    }

    // What is typed into the New Item window reaches the row, and the window goes.
    void newItemSavesWhatWasTyped_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<int>("storedStock");
        QTest::addColumn<QString>("table");
        // Product IDs are stored upper-cased with ":" turned to "-", so "ab:1" becomes "AB-1"; a
        // stock of "2.0" is accepted as the whole number 2.
        QTest::newRow("colon in the ID") << "ab:1"
                                         << "3" << 1 << "AB-1" << 3 << "Tools";
        QTest::newRow("stock with a zero fraction") << ""
                                                    << "2.0" << 1 << "" << 2 << "Tools";
        QTest::newRow("negative stock, other category") << "x"
                                                        << "-4" << 2 << "X" << -4 << "Garden";
    }
    void newItemSavesWhatWasTyped() {
        QFETCH(QString, id);
        QFETCH(QString, stock);
        QFETCH(int, category);
        QFETCH(QString, storedId);
        QFETCH(int, storedStock);
        QFETCH(QString, table);
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        QTest::keyClicks(w->EditField1, "Leaf Rake");
        QTest::keyClicks(w->rEditField1, id);
        w->PopupMenu1->setCurrentIndex(category);
        // The field starts at "1", so it is cleared before typing; otherwise the keys would add to
        // that text.
        w->EditField4->clear();
        QTest::keyClicks(w->EditField4, stock);
        w->EditField3->setFocus();
        QTest::keyClicks(w->EditField3, "first");
        // Return inside the information field adds a "\r" line break instead of saving, as the
        // stored description "first\rsecond" shows.
        QTest::keyClick(w->EditField3, Qt::Key_Return);
        QTest::keyClicks(w->EditField3, "second");
        // The picture file is written on the fly into the store's folder; the lambda runs at once,
        // and only its path is handed to choosePictureFile.
        w->choosePictureFile([this] {
            const QString path = store_->file("small.png");
            blackPicture(100, 50).save(path);
            return path;
        }());
        // Kept before the click, because the stored bytes must equal what the window held, not a
        // fresh encoding.
        const QByteArray picture = w->image;
        w->PushButton1->click();

        QVERIFY(alerts.events.isEmpty());
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        dropClosedWindows();
        QVERIFY(!newWin::exists());
        // The save must end its transaction, whether it commits or rolls back.
        QVERIFY(!db().inTransaction());
        const auto set = rows(table);
        QCOMPARE(set->recordCount(), 1);
        const ItemRecord item = ItemRecord::fromRecordSet(*set);
        QCOMPARE(item.name, QString("Leaf Rake"));
        QCOMPARE(item.id, storedId);
        QCOMPARE(item.quantity, storedStock);
        QCOMPARE(item.category, table);
        // Wholesale, cost and sales were left untouched, so each reaches the description as "0"
        // after the "::;::" separators.
        QCOMPARE(item.description, QString("first\rsecond::;::0::;::0::;::0"));
        QCOMPARE(item.image, picture);
    }

    // In Arabic (Egypt) the New Item window reads the locale's own digits and decimal sign.
    void newItemReadsTheLocalesOwnDigits() {
        // The locale in force for the window's number parsing while this object lives.
        const DefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        w->EditField1->setText("Lamp");
        w->PopupMenu1->setCurrentIndex(1);
        // Price, stock and wholesale are typed in the locale's own digits and decimal sign; the
        // checks below expect them stored as 12.5, 10 and "9.25".
        w->EditField2->setText(QString::fromUtf8("١٢٫٥٠"));
        w->EditField4->setText(QString::fromUtf8("١٠"));
        w->rEditField2->setText(QString::fromUtf8("٩٫٢٥"));
        w->PushButton1->click();
        QVERIFY(alerts.events.isEmpty());
        const auto set = rows("Tools");
        QCOMPARE(set->recordCount(), 1);
        const ItemRecord item = ItemRecord::fromRecordSet(*set);
        QCOMPARE(item.price, 12.5);
        QCOMPARE(item.quantity, 10);
        QCOMPARE(item.description, QString("::;::9.25::;::0::;::0"));
    }

    // A number typed with a point or comma that is neither of the locale's signs, alone before
    // three digits, may mean a thousand as well as one: the save is refused with a beep and
    // both readings, and nothing is stored. Where the sign reads one way, the item is saved.
    void numberThatReadsTwoWaysIsRefusedWithBothReadings_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("wholesale");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("told");
        // Each row's message puts a sentence on the two readings in front of the message for the
        // field concerned.
        const QString priceMust =
            "The retail price must be a number, such as 12.50. Please change it and save again.";
        QTest::newRow("French price") << "fr_FR"
                                      << "1.000"
                                      << "0"
                                      << "1"
                                      << "\"1.000\" reads two ways: as 1 or as 1000. " + priceMust;
        QTest::newRow("Polish wholesale price")
            << "pl_PL"
            << "5"
            << "1.000"
            << "1"
            << "\"1.000\" reads two ways: as 1 or as 1000. The wholesale price must be a number, "
               "such as 12.50. Please change it and save again.";
        // In de_CH a comma is neither the decimal sign nor the group sign, so "1,250" reads as
        // 1.25 or as 1250.
        QTest::newRow("Swiss German price")
            << "de_CH"
            << "1,250"
            << "0"
            << "1"
            << "\"1,250\" reads two ways: as 1.25 or as 1250. " + priceMust;
        // The stock message gives the 32-bit int range, the allowed range for inventory.
        QTest::newRow("Austrian stock")
            << "de_AT"
            << "5"
            << "0"
            << "2.000"
            << "\"2.000\" reads two ways: as 2 or as 2000. The inventory must be a whole number "
               "from -2147483648 to 2147483647. Please change it and save again.";
        // "0.5" and "1.25" do not have exactly three digits after the point, so each reads only
        // one way and the save goes through.
        QTest::newRow("French point that reads one way") << "fr_FR"
                                                         << "0.5"
                                                         << "1.25"
                                                         << "1"
                                                         << "";
    }
    void numberThatReadsTwoWaysIsRefusedWithBothReadings() {
        QFETCH(QString, locale);
        QFETCH(QString, price);
        QFETCH(QString, wholesale);
        QFETCH(QString, stock);
        QFETCH(QString, told);
        const DefaultLocale typedIn{QLocale(locale)};
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        w->EditField1->setText("Lamp");
        w->PopupMenu1->setCurrentIndex(1);
        w->EditField2->setText(price);
        w->rEditField2->setText(wholesale);
        w->EditField4->setText(stock);
        w->PushButton1->click();
        // An empty message marks the row where the save must succeed; it checks the stored values
        // and returns early.
        if (told.isEmpty()) {
            QVERIFY(alerts.events.isEmpty());
            const ItemRecord item = ItemRecord::fromRecordSet(*rows("Tools"));
            QCOMPARE(item.price, 0.5);
            QCOMPARE(item.description, QString("::;::1.25::;::0::;::0"));
            return;
        }
        // A beep and then one message, and the window stays open with nothing written.
        QCOMPARE(alerts.events, (QStringList{"beep", "message: " + told}));
        QVERIFY(w->isVisible());
        QCOMPARE(rows("Tools")->recordCount(), 0);
    }

    // A save that does not land leaves the window open with everything in it.
    void refusedSaveKeepsTheWindowAsItWas_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("information");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("messages");
        // The messages column counts alerts: an empty name only beeps, while a "::;::" in the
        // information (the description separator), a missing table and a move into one each add
        // one message. Password rows expect a modal dialog instead of a beep.
        QTest::newRow("new: empty name") << "new"
                                         << ""
                                         << "" << 1 << false << 0;
        QTest::newRow("new: separator") << "new"
                                        << "Rake"
                                        << "a::;::b" << 1 << false << 1;
        QTest::newRow("new: password refused") << "new"
                                               << "Rake"
                                               << "" << 1 << true << 0;
        QTest::newRow("new: table missing") << "new"
                                            << "Rake"
                                            << "" << 3 << false << 1;
        QTest::newRow("edit: empty name") << "edit"
                                          << ""
                                          << "" << 1 << false << 0;
        QTest::newRow("edit: separator") << "edit"
                                         << "Rake"
                                         << "::;::" << 1 << false << 1;
        QTest::newRow("edit: password refused") << "edit"
                                                << "Rake"
                                                << "" << 1 << true << 0;
        QTest::newRow("edit: move to a missing table") << "edit"
                                                       << "Rake"
                                                       << "" << 3 << false << 1;
    }
    void refusedSaveKeepsTheWindowAsItWas() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, information);
        QFETCH(int, category);
        QFETCH(bool, password);
        QFETCH(int, messages);
        // A picture already fitted the way a save would store it, so comparing stored bytes shows
        // whether a refused save touched the row.
        const QByteArray picture = ItemPicture::fitted(blackPicture(50, 50));
        const qint64 rowid = store_->storeItem("Tools", rake(4, picture));
        // With a password set, the save asks for it in a modal dialog; ModalAnswer answers that
        // dialog and records that it was seen.
        if (password) Globals::thePassword = PasswordHash::hash("s3cret");
        ItemFormWin* w = open(kind);
        // The edit window needs a row loaded; the new window starts blank, and both then get the
        // same field values.
        if (kind == "edit")
            editWin::instance().load(*ItemStore::selectByRowid(db(), "Tools", rowid));
        w->EditField1->setText(name);
        w->EditField3->setText(information);
        w->PopupMenu1->setCurrentIndex(category);
        w->image = picture;
        // A snapshot of the form, compared after the refused save to prove that nothing in the
        // window changed.
        const ItemForm before = w->form();

        AlertRecorder alerts;
        ModalAnswer cancel;
        w->PushButton1->click();
        QCOMPARE(cancel.seen, password);
        QCOMPARE(alerts.messages().size(), messages);
        // Every refusal except the password rows beeps exactly once.
        QCOMPARE(alerts.beeps(), password ? 0 : 1);
        QVERIFY(w->isVisible());
        dropClosedWindows();
        // The refused window is not scheduled for deletion: it still exists after deferred deletes
        // are flushed.
        QVERIFY(kind == "new" ? newWin::exists() : editWin::exists());
        const ItemForm after = w->form();
        QCOMPARE((QStringList{after.name, after.category, after.information, after.inventory}),
                 (QStringList{before.name, before.category, before.information, before.inventory}));
        QCOMPARE(after.picture, before.picture);
        QVERIFY(!db().inTransaction());
        // The one row stored at the start is still the only row, and its picture bytes are
        // unchanged.
        QCOMPARE(rows("Tools")->recordCount(), 1);
        QCOMPARE(ItemRecord::fromRecordSet(*rows("Tools")).image, picture);
    }

    void returnFollowsTheInformationField() {
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        w->EditField1->setText("Rake");
        w->EditField3->setFocus();
        // While the information field has focus, the save button stops being the default, so
        // Return stays in the field.
        QVERIFY(!w->PushButton1->isDefault());
        QTest::keyClicks(w->EditField3, "a");
        QTest::keyClick(w->EditField3, Qt::Key_Return);
        QTest::keyClicks(w->EditField3, "b");
        QCOMPARE(w->EditField3->text(), QString("a\rb"));
        QVERIFY(w->isVisible());

        // Tabbing out keeps the text and gives the default back to the save button.
        QTest::keyClick(w->EditField3, Qt::Key_Tab);
        QVERIFY(!w->EditField3->hasFocus());
        QCOMPARE(w->EditField3->text(), QString("a\rb"));
        QVERIFY(w->PushButton1->isDefault());

        w->EditField3->setFocus();
        // A click on an empty part near the bottom of the 497 by 330 window takes focus from the
        // field without moving it anywhere else.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(250, 320));
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QVERIFY(w->PushButton1->isDefault());
        // With no widget focused, Return reaches the default button and saves into category 0,
        // "None".
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QCOMPARE(rows("None")->recordCount(), 1);
        QVERIFY(alerts.events.isEmpty());
    }

    void escapeCancelsWithoutStoring() {
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        w->EditField1->setText("Rake");
        // Escape closes the window as a cancel: nothing is stored and the window is destroyed.
        QTest::keyClick(w->EditField1, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        dropClosedWindows();
        QVERIFY(!newWin::exists());
        QCOMPARE(rows("None")->recordCount(), 0);
        // The next use starts from a fresh window.
        QVERIFY(open("new")->EditField1->text().isEmpty());
    }

    // A chosen picture is stored at the main window's picture size, centred on white, shrunk to
    // fit and never enlarged; the preview shows what a save would store.
    void chosenPictureIsFittedAndPreviewed_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("drawn");
        // The rows are worked for a 240 by 156 frame. A 100 by 50 picture is not scaled and sits
        // at ((240-100)/2, (156-50)/2) = (70, 53). A 480 by 156 picture is halved to 240 by 78 at
        // top (156-78)/2 = 39. A 156 by 312 picture is halved to 78 by 156 at left (240-78)/2 =
        // 81.
        QTest::newRow("smaller: unscaled in the middle")
            << QSize(100, 50) << QRect(70, 53, 100, 50);
        QTest::newRow("wider: shrunk") << QSize(480, 156) << QRect(0, 39, 240, 78);
        QTest::newRow("taller: shrunk") << QSize(156, 312) << QRect(81, 0, 78, 156);
    }
    void chosenPictureIsFittedAndPreviewed() {
        QFETCH(QSize, size);
        QFETCH(QRect, drawn);
        ItemFormWin* w = open("new");
        const QString path = store_->file("picture.png");
        QVERIFY(blackPicture(size.width(), size.height()).save(path));
        QVERIFY(w->choosePictureFile(path));

        const QImage stored = ItemPicture::decode(w->image);
        QCOMPARE(stored.size(), ItemPicture::kFrame);
        // The stored frame must match the main window's picture canvas, so the saved picture fits
        // there without further scaling.
        QCOMPARE(stored.size(), Main::instance().Canvas1->size());
        // JPEG blurs the edges by a pixel or so; the inside and the outside are plain.
        const QRect dark = darkArea(stored);
        // The dark box may be off by one pixel at each edge, which is why the width and height
        // allow two; on failure the box found is printed.
        QVERIFY2(qAbs(dark.left() - drawn.left()) <= 1 && qAbs(dark.top() - drawn.top()) <= 1 &&
                     qAbs(dark.width() - drawn.width()) <= 2 &&
                     qAbs(dark.height() - drawn.height()) <= 2,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(dark.x())
                                .arg(dark.y())
                                .arg(dark.width())
                                .arg(dark.height())));
        QVERIFY(isBlack(stored.pixel(drawn.center())));
        // The edge checks run only when there is a margin of more than two pixels, because a
        // picture that fills that side leaves no white to test.
        if (drawn.top() > 2) QVERIFY(isWhite(stored.pixel(drawn.center().x(), 1)));
        if (drawn.left() > 2) QVERIFY(isWhite(stored.pixel(1, drawn.center().y())));

        const QPixmap preview = w->Canvas1->pixmap();
        QCOMPARE(preview.size(), QSize(167, 114));
        // The preview is scaled to the canvas, so its centre pixel (83, 57) falls inside the black
        // picture in every row.
        QVERIFY(isBlack(preview.toImage().pixel(83, 57)));
    }

    void fileThatIsNoPictureIsRefused() {
        AlertRecorder alerts;
        ItemFormWin* w = open("new");
        const QString good = store_->file("good.png");
        QVERIFY(blackPicture(20, 20).save(good));
        QVERIFY(w->choosePictureFile(good));
        const QByteArray before = w->image;
        const QString bad = store_->file("list.png");
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Plain text under a .png name, so the refusal has to come from decoding the content,
            // not from the file name.
            file.write("Rake,Tools,12.5\r");
        }
        QVERIFY(!w->choosePictureFile(bad));
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        // The message names the refused file, and the picture and preview chosen before stay as
        // they were.
        QVERIFY(alerts.messages().first().contains("list.png"));
        QCOMPARE(w->image, before);
        QVERIFY(!w->Canvas1->pixmap().isNull());
    }

    void cancelledFileDialogChangesNothing() {
        ItemFormWin* w = open("new");
        const QString path = store_->file("good.png");
        QVERIFY(blackPicture(20, 20).save(path));
        QVERIFY(w->choosePictureFile(path));
        const QByteArray before = w->image;
        ModalAnswer cancel;
        // The picture button opens a file dialog; ModalAnswer records its class name and answers
        // it, so no file is chosen and the picture stays.
        w->BevelButton1->click();
        QCOMPARE(cancel.kind, QString("QFileDialog"));
        QCOMPARE(w->image, before);
        QVERIFY(!w->Canvas1->pixmap().isNull());
    }

    void removeClearsThePictureAndThePreview() {
        ItemFormWin* w = open("new");
        const QString path = store_->file("good.png");
        QVERIFY(blackPicture(20, 20).save(path));
        QVERIFY(w->choosePictureFile(path));
        // The remove button empties the picture bytes and the preview.
        w->BevelButton2->click();
        QVERIFY(w->image.isEmpty());
        QVERIFY(w->Canvas1->pixmap().isNull());
    }

    // Paste with a picture on the clipboard makes it the item's picture, from the keyboard
    // too while a text field has the focus; text on the clipboard still pastes into the field.
    void pasteTakesAPictureFromTheClipboard_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("field");
        QTest::newRow("picture") << true << "" << true << "";
        QTest::newRow("text") << false << "abc" << false << "abc";
        QTest::newRow("picture and text: the field takes the text")
            << true << "abc" << false << "abc";
        QTest::newRow("empty clipboard") << false << "" << false << "";
    }
    void pasteTakesAPictureFromTheClipboard() {
        QFETCH(bool, picture);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, field);
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        // No delete follows, because the clipboard takes ownership of the mime data passed to
        // setMimeData.
        auto* data = new QMimeData;
        if (picture) data->setImageData(blackPicture(480, 156));
        if (!text.isEmpty()) data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);

        w->EditField1->setFocus();
        // With both text and a picture on the clipboard, the text field takes the text and the
        // picture is not taken.
        QTest::keyClick(w->EditField1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->EditField1->text(), field);
        QCOMPARE(!w->image.isEmpty(), taken);
        if (taken) {
            // A pasted picture goes through the same fitting as a chosen file, so it is stored at
            // the frame size.
            QCOMPARE(ItemPicture::decode(w->image).size(), ItemPicture::kFrame);
            QVERIFY(!w->Canvas1->pixmap().isNull());
        }

        // The window's own Paste command takes any picture there is.
        w->image.clear();
        // Calling the window's paste handler directly is expected to return false and to take
        // whatever picture the clipboard holds, whatever text is there.
        QVERIFY(!w->EditPaste_Action());
        QCOMPARE(!w->image.isEmpty(), picture);
    }

    void pasteIsEnabledOnlyWhileTheClipboardHoldsAPicture_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<bool>("onButton");
        QTest::newRow("picture") << true << "" << true << true;
        QTest::newRow("picture and text") << true << "abc" << true << true;
        // The focused text field enables Paste for text itself; the window does not undo that.
        QTest::newRow("text only") << false << "abc" << true << false;
        QTest::newRow("nothing") << false << "" << false << false;
    }
    void pasteIsEnabledOnlyWhileTheClipboardHoldsAPicture() {
        QFETCH(bool, picture);
        QFETCH(QString, text);
        QFETCH(bool, inTextField);
        QFETCH(bool, onButton);
        ItemFormWin* w = open("edit");
        QVERIFY(inFront(w));
        auto* data = new QMimeData;
        if (picture) data->setImageData(blackPicture(10, 10));
        if (!text.isEmpty()) data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        QAction* paste = MenuItem("EditPaste");
        QVERIFY(paste);
        const struct {
            QWidget* focus;
            bool enabled;
        } cases[] = {
            {w->EditField1, inTextField}, {w->EditField3, inTextField}, {w->PushButton2, onButton}};
        for (const auto& c : cases) {
            c.focus->setFocus();
            // Set to the opposite of the expected state first, so the check proves that
            // updateItems set it, not that it was left that way.
            paste->setEnabled(!c.enabled);
            platform::MenuRegistry::instance().updateItems();
            QCOMPARE(paste->isEnabled(), c.enabled);
        }
    }

    void pasteCommandPastesTextIntoTheFieldElseTakesThePicture_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("taken");
        QTest::newRow("picture") << true << ""
                                 << "" << true;
        QTest::newRow("text") << false << "abc"
                              << "abc" << false;
        QTest::newRow("picture and text") << true << "abc"
                                          << "abc" << false;
    }
    void pasteCommandPastesTextIntoTheFieldElseTakesThePicture() {
        QFETCH(bool, picture);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(bool, taken);
        ItemFormWin* w = open("new");
        QVERIFY(inFront(w));
        auto* data = new QMimeData;
        if (picture) data->setImageData(blackPicture(480, 156));
        if (!text.isEmpty()) data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);

        w->EditField1->setFocus();
        // Confirms that the field really has focus, since the menu action decides between the
        // field and the picture by the focused widget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->EditField1));
        platform::MenuRegistry::instance().updateItems();
        QAction* paste = MenuItem("EditPaste");
        QVERIFY(paste->isEnabled());
        // Triggering the menu action, as opposed to the key, pastes text when there is text and
        // takes the picture only when there is none.
        paste->trigger();
        QCOMPARE(w->EditField1->text(), field);
        QCOMPARE(!w->image.isEmpty(), taken);
    }

    // The edit window shows the row it was given, found by table and rowid, and OK writes that
    // row alone, with the picture bytes as they were.
    void editWindowWorksOnTheChosenRow() {
        AlertRecorder alerts;
        // Bytes that are a JPEG followed by "extra": the edit window must keep and save them byte
        // for byte, without decoding and re-encoding.
        const QByteArray picture = ItemPicture::toJpeg(blackPicture(240, 156)) + "extra";
        const qint64 first = store_->storeItem("Tools", rake(1));
        const qint64 second = store_->storeItem("Tools", rake(2, picture));
        editWin& w = static_cast<editWin&>(*open("edit"));
        w.load(*ItemStore::selectByRowid(db(), "Tools", second));

        QCOMPARE(w.EditField1->text(), QString("Rake"));
        QCOMPARE(w.PopupMenu1->currentText(), QString("Tools"));
        // The stored id "r-1" shows as "R-1", so the ID rule applies to loaded text too.
        QCOMPARE(w.rEditField1->text(), QString("R-1"));
        QCOMPARE(w.EditField2->text(), QString("12.5"));
        QCOMPARE(w.EditField4->text(), QString("2"));
        // Information, wholesale, cost and sales are split back out of the one description string
        // that rake() composed.
        QCOMPARE(w.EditField3->text(), QString("Wide\rsteel"));
        QCOMPARE(w.rEditField2->text(), QString("9.50"));
        QCOMPARE(w.rEditField3->text(), QString("7.25"));
        QCOMPARE(w.rEditField4->text(), QString("3"));
        QCOMPARE(w.image, picture);
        QVERIFY(!w.Canvas1->pixmap().isNull());

        w.EditField4->setText("20");
        w.PushButton1->click();
        QVERIFY(alerts.events.isEmpty());
        QVERIFY(!w.isVisible());
        dropClosedWindows();
        QVERIFY(!editWin::exists());
        const auto edited = ItemStore::selectByRowid(db(), "Tools", second);
        QCOMPARE(ItemRecord::fromRecordSet(*edited).quantity, 20);
        QCOMPARE(ItemRecord::fromRecordSet(*edited).image, picture);
        // Only the loaded row is written; the other row in the same table keeps its quantity.
        QCOMPARE(
            ItemRecord::fromRecordSet(*ItemStore::selectByRowid(db(), "Tools", first)).quantity, 1);
    }

    void editWindowOpensOnTheFirstCategoryWhenNoneMatches_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        // "GARDEN" matches the Garden entry at index 2 with letter case ignored, while an unknown
        // name falls back to index 0.
        QTest::newRow("letter case aside") << "GARDEN" << 2;
        QTest::newRow("unknown category") << "Sheds" << 0;
    }
    void editWindowOpensOnTheFirstCategoryWhenNoneMatches() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        ItemRecord item = rake(1);
        item.category = stored;
        // The row lives in the Tools table, but the popup is set from the item's category field.
        const qint64 rowid = store_->storeItem("Tools", item);
        editWin& w = static_cast<editWin&>(*open("edit"));
        w.load(*ItemStore::selectByRowid(db(), "Tools", rowid));
        QCOMPARE(w.PopupMenu1->currentIndex(), shown);
    }

    // "Öl" and "öl" are two categories, as they are two tables: the item's own is shown.
    void editWindowTellsLetterCaseBeyondAsciiApart() {
        // Two entries that differ only in the case of a non-ASCII letter, each with its own table.
        Globals::categories = {"", "None", QStringLiteral("\u00f6l:0:"),
                               QStringLiteral("\u00d6l:0:")};
        ItemRecord item = rake(1);
        item.category = QStringLiteral("\u00f6l");
        const qint64 rowid = store_->storeItem("Tools", item);
        editWin& w = static_cast<editWin&>(*open("edit"));
        w.load(*ItemStore::selectByRowid(db(), "Tools", rowid));
        QCOMPARE(w.PopupMenu1->currentText(), QStringLiteral("\u00f6l"));
    }

    void removeThenCancelLeavesTheItem() {
        const QByteArray picture = ItemPicture::fitted(blackPicture(30, 30));
        const qint64 rowid = store_->storeItem("Tools", rake(1, picture));
        editWin& w = static_cast<editWin&>(*open("edit"));
        w.load(*ItemStore::selectByRowid(db(), "Tools", rowid));
        // The picture is removed in the window only; Cancel then closes it without writing, and
        // the stored bytes stay as they were.
        w.BevelButton2->click();
        w.PushButton2->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(ItemRecord::fromRecordSet(*ItemStore::selectByRowid(db(), "Tools", rowid)).image,
                 picture);
    }

    void editMovesTheItemWithItsPicture() {
        const QByteArray picture = ItemPicture::toJpeg(blackPicture(240, 156)) + "extra";
        const qint64 rowid = store_->storeItem("Tools", rake(1, picture));
        editWin& w = static_cast<editWin&>(*open("edit"));
        w.load(*ItemStore::selectByRowid(db(), "Tools", rowid));
        // Index 2 is Garden: OK moves the row from the Tools table to the Garden table, category
        // and picture bytes included.
        w.PopupMenu1->setCurrentIndex(2);
        w.PushButton1->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(rows("Tools")->recordCount(), 0);
        const ItemRecord moved = ItemRecord::fromRecordSet(*rows("Garden"));
        QCOMPARE(moved.category, QString("Garden"));
        QCOMPARE(moved.image, picture);
    }

    void editWindowWithoutARowClosesWithoutWriting() {
        // No row has been loaded, so OK closes the window and writes nothing, not even into
        // "None".
        ItemFormWin* w = open("edit");
        w->EditField1->setText("Rake");
        w->PushButton1->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(rows("None")->recordCount(), 0);
    }
};

// Builds the QApplication the widgets need and runs the slots; the moc include follows because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ItemWindowsTest)
#include "ItemWindowsTest.moc"
