/*
 * Tests how ItemSave::saveNew and ItemSave::saveEdit turn an ItemForm into rows of a category
 * table, and how they refuse a form. Each test builds a form, runs a save with a commit callback
 * that counts its calls, then reads the tables back through the same global database the save
 * used. init gives every test a fresh TempStore with the Tools and Garden categories, a zeroed
 * last-update stamp and a zero commit count. AlertRecorder captures the beeps, messages and
 * questions a save raises, and PasswordAnswer stands in for the user at the password gate. The
 * last tests cover loading a stored row into a form and reading, refusing and fitting picture
 * files.
 */
#include <QBuffer>
#include <QImageWriter>
#include <QtTest>
#include <functional>

#include "maintenance/ItemForm.h"
#include "maintenance/ItemPicture.h"
#include "maintenance/ItemSave.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PasswordHash.h"
#include "store/PasswordPrompt.h"
#include "support/AlertRecorder.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using platform::Database;
using Outcome = ItemSave::Outcome;

namespace {

// The password gate's prompt for one use: the user types `typed` (empty: gives up).
class PasswordAnswer {
public:
    // Installs a prompt that records that it was asked and passes only when `typed` is non-empty
    // and verifies against the hash in Globals::thePassword. The lambda captures `this`, so the
    // object must outlive every save that may reach the prompt.
    explicit PasswordAnswer(const QString& typed) {
        PasswordPrompt::install([this, typed] {
            asked = true;
            return !typed.isEmpty() && PasswordHash::verify(Globals::thePassword, typed);
        });
    }
    // Installing an empty function removes the prompt, so no later save can call a lambda that
    // points at this destroyed object.
    ~PasswordAnswer() { PasswordPrompt::install({}); }
    // Set by the prompt, so a test can tell whether the gate asked for a password at all, not only
    // whether the save went through.
    bool asked = false;
};

// JPEG bytes that a fresh encoding of the same picture would not reproduce, so a save that
// re-encodes the picture shows.
QByteArray storedJpeg() {
    // The quality setting and the appended tail make these bytes unlike any default re-encoding.
    // Comparing the stored blob byte for byte therefore shows whether a save passed the picture
    // through unchanged.
    QImage picture(240, 156, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(23);
    writer.write(picture);
    return bytes + QByteArray("trailing bytes a decoder ignores");
}

// Only the name and category are set, and every other field keeps ItemForm's initial text. The
// "defaults" rows below check what those initial texts become once stored.
ItemForm namedForm(const QString& name, const QString& category = QStringLiteral("Tools")) {
    ItemForm form;
    form.name = name;
    form.category = category;
    return form;
}

}  // namespace

class ItemSaveTest : public QObject {
    Q_OBJECT
private:
    // Created anew in init and destroyed in cleanup, so no rows or tables carry over from one test
    // to the next.
    std::unique_ptr<TempStore> store_;
    // Counts calls of commit_. A refused save must leave it at 0, and a completed one raises it to
    // exactly 1.
    int commits_ = 0;
    // Passed to every save as its commit step. It counts the call, then returns whatever
    // ItemStore::CommitWithStamp returns.
    ItemSave::Commit commit_ = [this] {
        ++commits_;
        return ItemStore::CommitWithStamp();
    };

    // The database the saves under test are handed, so reads here see exactly what the saves
    // wrote.
    Database& db() { return *Globals::thedatabase; }

    // Orders by rowid, so the first record is the earliest insert. The optional is empty when the
    // select fails, for example on a table that does not exist.
    std::optional<platform::RecordSet> rows(const QString& table) {
        return db().SelectRows(table, {}, {}, QStringLiteral("rowid"));
    }
    // Returns -1 when the select fails, so a missing table cannot pass for an empty one.
    int count(const QString& table) {
        const auto set = rows(table);
        return set ? set->recordCount() : -1;
    }
    // The item that already exists in a test: ID "ID-1", price 12.5, stock 4, and details with
    // information "Red\rlarge", wholesale 9, cost 7.25 and unit sales 3. A stock of 4 read back
    // later proves the row was not rewritten.
    ItemRecord stored(const QString& name, const QString& table) {
        ItemRecord item;
        item.name = name;
        item.category = table;
        item.id = "ID-1";
        item.price = 12.5;
        item.quantity = 4;
        item.description = ItemRecord::composeDetails("Red\rlarge", "9", "7.25", "3");
        return item;
    }
    // Selects one row by rowid. The result stands for the row a window loaded and is passed to
    // saveEdit as it stands.
    std::optional<platform::RecordSet> byRowid(const QString& table, qint64 rowid) {
        return ItemStore::selectByRowid(db(), table, rowid);
    }

private slots:
    // US English makes "," the group separator and "." the decimal point, which the default data
    // rows rely on. Tests that need another locale set it after this runs, and the next init
    // restores it.
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store_ = std::make_unique<TempStore>();
        store_->addCategory("Tools", false);
        store_->addCategory("Garden");
        // Commits the setup, so every test starts outside a transaction; the tests check that none
        // is left open after a save.
        QVERIFY(db().Commit());
        ItemStore::setLastUpdate(0);
        commits_ = 0;
    }
    void cleanup() { store_.reset(); }

    // Each row changes the named form field from the new window's initial texts; the row is then
    // read back column by column.
    void newItemIsStoredAsTyped_data() {
        // An empty field means the form is saved with its initial texts. Otherwise the named field
        // is set to the typed text, and the named column is compared with the expected value.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");

        // With only the name set, the stored row has price 0.0, stock 1 and an empty ID. The
        // details hold the empty information followed by three zeros, joined by the details
        // separator.
        QTest::newRow("defaults: price 0") << ""
                                           << ""
                                           << "Price" << QVariant(0.0);
        QTest::newRow("defaults: stock 1") << ""
                                           << ""
                                           << "Quantity" << QVariant(1);
        QTest::newRow("defaults: no ID") << ""
                                         << ""
                                         << "ID" << QVariant("");
        QTest::newRow("defaults: details") << ""
                                           << ""
                                           << "Description" << QVariant("::;::0::;::0::;::0");
        // Search terms come from the name in lower case: "Hand Saw" is stored as "hand saw".
        QTest::newRow("defaults: search terms") << ""
                                                << ""
                                                << "Searchterms" << QVariant("hand saw");
        QTest::newRow("lower-case product ID") << "productId"
                                               << "ab-12x"
                                               << "ID" << QVariant("AB-12X");
        // The typed text is first passed through the field's own rule. The expected value shows
        // both colons as dashes and the letter in upper case, so "12:3a:" ends as "12-3A-".
        QTest::newRow("ID with the field's rule applied")
            << "productId" << ItemForm::productIdText("12:3a:") << "ID" << QVariant("12-3A-");
        QTest::newRow("name as typed, blanks kept") << "name"
                                                    << "  Big Saw "
                                                    << "Name" << QVariant("  Big Saw ");
        // A name of three blanks is not treated as empty: the save succeeds and the blanks become
        // the search terms unchanged.
        QTest::newRow("name of blanks is a name") << "name"
                                                  << "   "
                                                  << "Searchterms" << QVariant("   ");
        QTest::newRow("negative stock") << "inventory"
                                        << "-3"
                                        << "Quantity" << QVariant(-3);
        // Under the US locale, "1,234" reads as one thousand two hundred thirty-four, not as 1 cut
        // at the comma.
        QTest::newRow("grouped price") << "retailPrice"
                                       << "1,234"
                                       << "Price" << QVariant(1234.0);
        // The stored Price column is a double, but a details part is text. It is stored in plain
        // form without grouping and keeps the typed decimals, so "1,234.50" becomes "1234.50" and
        // not "1234.5".
        QTest::newRow("grouped wholesale price, plain")
            << "wholesalePrice"
            << "1,234.50"
            << "Description" << QVariant("::;::1234.50::;::0::;::0");
        // An empty item cost stays empty between its separators, while the untouched wholesale and
        // unit sales parts hold "0".
        QTest::newRow("empty item cost stays empty")
            << "itemCost"
            << ""
            << "Description" << QVariant("::;::0::;::::;::0");
        // Carriage returns in the information are kept as typed, ahead of the first separator.
        QTest::newRow("multi-line information")
            << "information"
            << "first\rsecond\r"
            << "Description" << QVariant("first\rsecond\r::;::0::;::0::;::0");
    }
    // Runs one data row through the shared checker below.
    void newItemIsStoredAsTyped() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        checkNewItemStores(field, typed, column, stored);
    }

    // Where the system writes a decimal comma, a number typed with one is that number: never cut
    // at the comma, and the details keep it in the plain form every reader takes.
    void newItemReadsTheSystemsDecimalComma_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        // With German settings, "12,50" is 12.5, "1.234,56" is 1234.56 and "1.000" is a stock of
        // 1000. The details store "." as the decimal point, so "7,25" is stored as "7.25".
        QTest::newRow("price") << "retailPrice"
                               << "12,50"
                               << "Price" << QVariant(12.5);
        QTest::newRow("price in the plain form") << "retailPrice"
                                                 << "12.5"
                                                 << "Price" << QVariant(12.5);
        QTest::newRow("grouped price") << "retailPrice"
                                       << "1.234,56"
                                       << "Price" << QVariant(1234.56);
        // A fraction of zero is still a whole number, so "3,0" is accepted as a stock of 3. The
        // refusal rows show that "7.9" is not.
        QTest::newRow("stock with a zero fraction") << "inventory"
                                                    << "3,0"
                                                    << "Quantity" << QVariant(3);
        QTest::newRow("wholesale price") << "wholesalePrice"
                                         << "12,50"
                                         << "Description" << QVariant("::;::12.50::;::0::;::0");
        QTest::newRow("item cost") << "itemCost"
                                   << "7,25"
                                   << "Description" << QVariant("::;::0::;::7.25::;::0");
        QTest::newRow("unit sales") << "unitSales"
                                    << "1.234,5"
                                    << "Description" << QVariant("::;::0::;::0::;::1234.5");
        QTest::newRow("grouped stock") << "inventory"
                                       << "1.000"
                                       << "Quantity" << QVariant(1000);
    }
    void newItemReadsTheSystemsDecimalComma() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        // Set after init's US default, so only this test reads with German separators.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        checkNewItemStores(field, typed, column, stored);
    }

    // A number that reads no other way is refused by its field with a message, and nothing is
    // written: never cut at a separator, never kept as a text that reads as another number.
    void numbersThatReadNoOtherWayAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("problem");
        // Each row gives the typed text and the Problem its field must report, stored as an int
        // because the data column is int.
        const int price = int(ItemForm::Problem::RetailPrice);
        const int wholesale = int(ItemForm::Problem::WholesalePrice);
        const int cost = int(ItemForm::Problem::ItemCost);
        const int units = int(ItemForm::Problem::UnitSales);
        const int stock = int(ItemForm::Problem::Inventory);
        QTest::newRow("price with trailing text") << "retailPrice"
                                                  << "4.5 each" << price;
        QTest::newRow("price with a currency sign") << "retailPrice"
                                                    << "$4" << price;
        // These rows run under the US locale, so the German form "1.234,50" is refused rather than
        // read as another number.
        QTest::newRow("price in German form") << "retailPrice"
                                              << "1.234,50" << price;
        QTest::newRow("wholesale with a decimal comma") << "wholesalePrice"
                                                        << "1,5" << wholesale;
        QTest::newRow("wholesale with a currency sign") << "wholesalePrice"
                                                        << "$12" << wholesale;
        QTest::newRow("cost with colons") << "itemCost"
                                          << "a:b;c" << cost;
        QTest::newRow("cost with the details separator") << "itemCost"
                                                         << "1::;::2" << cost;
        QTest::newRow("unit sales as a word") << "unitSales"
                                              << "many" << units;
        QTest::newRow("stock as a word") << "inventory"
                                         << "lots" << stock;
        // 3000000000 is larger than the biggest 32-bit int, 2147483647, so the stock field must
        // refuse it rather than wrap it.
        QTest::newRow("stock beyond 32 bits") << "inventory"
                                              << "3000000000" << stock;
        QTest::newRow("stock with a fraction") << "inventory"
                                               << "7.9" << stock;
        QTest::newRow("negative stock with a fraction") << "inventory"
                                                        << "-2.5" << stock;
    }
    void numbersThatReadNoOtherWayAreRefused() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, problem);
        AlertRecorder alerts;
        ItemForm form = namedForm("Hand Saw");
        // Every row's field must be a key here, because the looked-up pointer is written through
        // unchecked.
        const QHash<QString, QString*> fields{{"inventory", &form.inventory},
                                              {"retailPrice", &form.retailPrice},
                                              {"wholesalePrice", &form.wholesalePrice},
                                              {"itemCost", &form.itemCost},
                                              {"unitSales", &form.unitSales}};
        *fields.value(field) = typed;
        // The form reports the problem itself before any save. The save must then stay, show
        // exactly that problem's text, call no commit, write no row and leave no transaction open.
        QCOMPARE(int(form.problem()), problem);
        QCOMPARE(ItemSave::saveNew(&db(), form, commit_), Outcome::Stay);
        QCOMPARE(alerts.messages(), QStringList{ItemForm::problemText(ItemForm::Problem(problem))});
        QCOMPARE(commits_, 0);
        QCOMPARE(rows("Tools")->recordCount(), 0);
        QVERIFY(!db().inTransaction());
    }

private:
    // The shared check for a new item. The save must finish, commit exactly once and raise no
    // alert. It must leave exactly one row in Tools, with the expected value in the named column,
    // "Tools" as Category and a NULL Image because namedForm has no picture.
    void checkNewItemStores(const QString& field, const QString& typed, const QString& column,
                            const QVariant& stored) {
        AlertRecorder alerts;
        ItemForm form = namedForm("Hand Saw");
        const QHash<QString, QString*> fields{{"name", &form.name},
                                              {"productId", &form.productId},
                                              {"inventory", &form.inventory},
                                              {"retailPrice", &form.retailPrice},
                                              {"information", &form.information},
                                              {"wholesalePrice", &form.wholesalePrice},
                                              {"itemCost", &form.itemCost},
                                              {"unitSales", &form.unitSales}};
        // Every non-empty field name in the data must be a key of the map above.
        if (!field.isEmpty()) *fields.value(field) = typed;

        QCOMPARE(ItemSave::saveNew(&db(), form, commit_), Outcome::Done);
        QCOMPARE(commits_, 1);
        QVERIFY(alerts.events.isEmpty());
        const auto set = rows("Tools");
        QVERIFY(set);
        QCOMPARE(set->recordCount(), 1);
        QCOMPARE(set->field(column), stored);
        QCOMPARE(set->stringValue("Category"), QString("Tools"));
        QVERIFY(set->field("Image").isNull());
        QVERIFY(!db().inTransaction());
    }

private slots:
    // Refused saves write nothing, commit nothing and leave the form to the window.
    void refusedSavesChangeNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("alerts");

        // A separator inside the information is reported as SeparatorInDetails. An empty name
        // gives a beep with no message.
        const QString separator = ItemRecord::kDetailsSeparator;
        const QString told = ItemForm::problemText(ItemForm::Problem::SeparatorInDetails);
        QTest::newRow("empty name beeps only") << "name"
                                               << ""
                                               << "" << QStringList{"beep"};
        QTest::newRow("separator in the information")
            << "information"
            << "a" + separator + "b"
            << "" << QStringList{"beep", "message: " + told};
        // A separator inside a numeric part makes that part a non-number, so the message is that
        // field's own problem text, not the separator message.
        const auto notANumber = [](ItemForm::Problem problem) {
            return QStringList{"beep", "message: " + ItemForm::problemText(problem)};
        };
        QTest::newRow("separator in the wholesale price")
            << "wholesalePrice" << separator << "" << notANumber(ItemForm::Problem::WholesalePrice);
        QTest::newRow("separator in the item cost")
            << "itemCost"
            << "1" + separator << "" << notANumber(ItemForm::Problem::ItemCost);
        QTest::newRow("separator in the unit sales")
            << "unitSales" << separator + "2"
            << "" << notANumber(ItemForm::Problem::UnitSales);
        // Joined with the next part these make a separator, so the later parts would shift.
        QTest::newRow("information ending with the separator's start")
            << "information"
            << "Gift::;"
            << "" << QStringList{"beep", "message: " + told};
        QTest::newRow("item cost ending with most of the separator")
            << "itemCost"
            << "7::;:"
            << "" << notANumber(ItemForm::Problem::ItemCost);
        // The form is valid and only a stored password is set, while the prompt gives up. The
        // empty alert list shows that this refusal adds no beep or message of its own.
        QTest::newRow("password refused shows nothing of its own") << ""
                                                                   << ""
                                                                   << "s3cret" << QStringList{};
        // Both the new form and the edit carry an empty category here, so both saves hit the same
        // refusal.
        QTest::newRow("no category")
            << "category"
            << ""
            << ""
            << QStringList{"beep",
                           "message: " + ItemForm::problemText(ItemForm::Problem::NoCategory)};
    }
    void refusedSavesChangeNothing() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QStringList, alerts);
        // The form starts in Garden, and an existing "Rake" row is stored in Garden too. Each row
        // then tries both a new save and an edit that would move that row to Tools.
        ItemForm form = namedForm("Rake", "Garden");
        const QHash<QString, QString*> fields{{"name", &form.name},
                                              {"information", &form.information},
                                              {"wholesalePrice", &form.wholesalePrice},
                                              {"itemCost", &form.itemCost},
                                              {"unitSales", &form.unitSales},
                                              {"category", &form.category}};
        if (!field.isEmpty()) *fields.value(field) = typed;
        // Only the password row sets a hash, and the asked check below expects the prompt to be
        // reached only in that row.
        if (!password.isEmpty()) Globals::thePassword = PasswordHash::hash(password);
        const qint64 rowid = store_->storeItem("Garden", stored("Rake", "Garden"));
        // The edit aims the existing Garden row at Tools, so a save that went through would show
        // up as a move. In the no-category row the category stays empty instead.
        const ItemForm moved = [&] {
            ItemForm edit = form;
            edit.category = field == "category" ? QString() : QStringLiteral("Tools");
            return edit;
        }();

        AlertRecorder recorder;
        {
            // An empty typed text makes the prompt give up. The inner scope destroys the prompt
            // before the edit installs its own.
            PasswordAnswer cancel({});
            QCOMPARE(ItemSave::saveNew(&db(), form, commit_), Outcome::Stay);
            QCOMPARE(cancel.asked, !password.isEmpty());
        }
        {
            PasswordAnswer cancel({});
            QCOMPARE(ItemSave::saveEdit(&db(), byRowid("Garden", rowid), moved, commit_),
                     Outcome::Stay);
        }
        // Each of the two saves raises the row's alert sequence once, in order.
        QCOMPARE(recorder.events, alerts + alerts);
        QCOMPARE(commits_, 0);
        QVERIFY(!db().inTransaction());
        QCOMPARE(count("Garden"), 1);
        QCOMPARE(count("Tools"), 0);
        // A stock of 4 shows the existing Garden row was not rewritten by the refused edit.
        QCOMPARE(ItemRecord::fromRecordSet(*rows("Garden")).quantity, 4);
    }

    // The hash of the typed password matches the stored one, so the prompt passes and the new row
    // is written.
    void rightPasswordLetsTheSaveThrough() {
        Globals::thePassword = PasswordHash::hash("s3cret");
        PasswordAnswer answer("s3cret");
        QCOMPARE(ItemSave::saveNew(&db(), namedForm("Rake"), commit_), Outcome::Done);
        QVERIFY(answer.asked);
        QCOMPARE(count("Tools"), 1);
    }

    void failedInsertTellsTheDatabaseErrorAndStays() {
        AlertRecorder alerts;
        // "Lost" has no table, so the insert fails inside the save. The database's own error text
        // must reach the single message, no commit may run, and no transaction may stay open.
        QCOMPARE(ItemSave::saveNew(&db(), namedForm("Rake", "Lost"), commit_), Outcome::Stay);
        QCOMPARE(commits_, 0);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().contains("no such table"),
                 qPrintable(alerts.messages().first()));
        QVERIFY(!db().inTransaction());
    }

    // The picture is part of the insert, so an older item of the same name keeps its own.
    void pictureReachesTheNewRowOnlyWhenTheNameIsTaken() {
        // An older "Rake" with the JPEG is stored first. The new "Rake" brings a fitted picture,
        // and each row must end with its own picture.
        ItemRecord older = stored("Rake", "Tools");
        older.image = storedJpeg();
        const qint64 olderRowid = store_->storeItem("Tools", older);
        ItemForm form = namedForm("Rake");
        // ItemPicture::fitted returns the encoded bytes that the form holds and the new row's
        // Image blob must equal.
        form.picture = ItemPicture::fitted(QImage(100, 50, QImage::Format_RGB32));

        QCOMPARE(ItemSave::saveNew(&db(), form, commit_), Outcome::Done);
        auto set = rows("Tools");
        QCOMPARE(set->recordCount(), 2);
        // Rows come back in rowid order, so the first is the older item and the second the one
        // just saved.
        QCOMPARE(set->rowid(), olderRowid);
        QCOMPARE(set->blobValue("Image"), older.image);
        set->moveNext();
        QCOMPARE(set->blobValue("Image"), form.picture);
    }

    // Each row edits the stored item (with or without a picture) in place or into another
    // category, with or without a picture in the window.
    void editedItemIsWrittenWhole_data() {
        // hadPicture decides whether the stored row starts with the JPEG.
        QTest::addColumn<bool>("hadPicture");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("picture");  // 0 none, 1 kept as loaded, 2 a newly chosen one

        QTest::newRow("in place keeps the picture bytes") << true << "Tools" << 1;
        // A category that differs from the current one only in ASCII letter case is still an
        // in-place edit. The row stays in Tools, but its Category column takes the typed "TOOLS".
        QTest::newRow("in place, category in other letter case") << true << "TOOLS" << 1;
        QTest::newRow("in place, picture removed") << true << "Tools" << 0;
        QTest::newRow("in place, picture chosen") << false << "Tools" << 2;
        QTest::newRow("in place, picture replaced") << true << "Tools" << 2;
        QTest::newRow("move with the picture") << true << "Garden" << 1;
        QTest::newRow("move without a picture") << false << "Garden" << 0;
        QTest::newRow("move after Remove") << true << "Garden" << 0;
        QTest::newRow("move with a new picture") << false << "Garden" << 2;
    }
    void editedItemIsWrittenWhole() {
        QFETCH(bool, hadPicture);
        QFETCH(QString, category);
        QFETCH(int, picture);
        AlertRecorder alerts;
        ItemRecord before = stored("Rake", "Tools");
        if (hadPicture) before.image = storedJpeg();
        // An identical "Rake" stored first means any write not tied to the edited rowid would
        // change it too. Its stock of 4 is checked at the end.
        const qint64 twin = store_->storeItem("Tools", stored("Rake", "Tools"));
        const qint64 rowid = store_->storeItem("Tools", before);
        const auto row = byRowid("Tools", rowid);

        // The window loads the stored row, then changes stock to 11, the ID to lower case and unit
        // sales to 5. Price and the other details parts keep their stored values.
        ItemForm form = ItemForm::fromRecord(ItemRecord::fromRecordSet(*row));
        form.category = category;
        form.inventory = "11";
        form.productId = "new-id";
        form.unitSales = "5";
        if (picture == 0) form.picture.clear();
        if (picture == 2)
            form.picture = ItemPicture::fitted(QImage(480, 156, QImage::Format_RGB32));
        // Taken after the picture choice. For a picture kept as loaded these are the stored JPEG
        // bytes with their tail, so equality shows the edit did not re-encode them.
        const QByteArray expectedPicture = form.picture;

        QCOMPARE(ItemSave::saveEdit(&db(), row, form, commit_), Outcome::Done);
        QVERIFY(alerts.events.isEmpty());
        QCOMPARE(commits_, 1);
        QVERIFY(!db().inTransaction());

        const bool moved = category == "Garden";
        const QString table = moved ? QStringLiteral("Garden") : QStringLiteral("Tools");
        // A moved item is looked for in the whole Garden table, where it must be the only row. An
        // in-place edit is read back by its old rowid, so it must keep that rowid.
        const auto after = moved ? rows("Garden") : byRowid("Tools", rowid);
        QVERIFY(after);
        QCOMPARE(after->recordCount(), 1);
        const ItemRecord item = ItemRecord::fromRecordSet(*after);
        QCOMPARE(item.name, QString("Rake"));
        // Search terms are recomputed from the name, giving "rake".
        QCOMPARE(after->stringValue("Searchterms"), QString("rake"));
        QCOMPARE(item.category, category);
        QCOMPARE(item.id, QString("NEW-ID"));
        QCOMPARE(item.price, 12.5);
        QCOMPARE(item.quantity, 11);
        // Only the unit sales part changed: the stored details "Red\rlarge", 9, 7.25 and 3 become
        // the same with 5 at the end.
        QCOMPARE(item.description, QString("Red\rlarge::;::9::;::7.25::;::5"));
        QCOMPARE(item.image, expectedPicture);
        // A removed picture must leave the Image column NULL, not an empty blob.
        if (picture == 0) QVERIFY(after->field("Image").isNull());

        // The other item of the same name is untouched, and the edited row is in one table only.
        const auto other = byRowid("Tools", twin);
        QCOMPARE(ItemRecord::fromRecordSet(*other).quantity, 4);
        QCOMPARE(count("Tools"), moved ? 1 : 2);
        QCOMPARE(count("Garden"), moved ? 1 : 0);
    }

    // Another running copy saves the item's stock while the window is open: a field the window
    // did not change keeps the saved value, and one both changed is the owner's choice.
    void editKeepsWhatAnotherCopySavedMeanwhile_data() {
        QTest::addColumn<QString>("typedStock");  // empty: left as the window showed it
        QTest::addColumn<int>("answer");          // -1: no question
        QTest::addColumn<int>("stock");
        QTest::newRow("changed elsewhere only") << "" << -1 << 99;
        QTest::newRow("changed in both, keep mine") << "80" << 0 << 80;
        QTest::newRow("changed in both, keep saved") << "80" << 1 << 99;
        QTest::newRow("changed in both alike") << "99" << -1 << 99;
    }
    void editKeepsWhatAnotherCopySavedMeanwhile() {
        QFETCH(QString, typedStock);
        QFETCH(int, answer);
        // The window loads the stored "Hammer" with stock 4 and changes the price to 13.75 before
        // the other copy writes.
        const qint64 rowid = store_->storeItem("Tools", stored("Hammer", "Tools"));
        const auto row = byRowid("Tools", rowid);
        ItemForm form = ItemForm::fromRecord(ItemRecord::fromRecordSet(*row));
        form.retailPrice = "13.75";
        if (!typedStock.isEmpty()) form.inventory = typedStock;
        {
            // A second connection to the same database file writes stock 99 to that row and
            // closes, as another running copy would. The window's row still shows 4.
            Database other;
            QVERIFY(other.Connect(db().path()));
            QVERIFY(
                other.SQLExecute("UPDATE \"Tools\" SET Quantity = 99 WHERE rowid = ?", {rowid}));
            QVERIFY(other.Close());
        }
        AlertRecorder alerts;
        // A queued answer of 0 keeps the typed stock and 1 keeps the saved one, as the rows
        // expecting 80 and 99 show.
        if (answer >= 0) alerts.answers << answer;

        QCOMPARE(ItemSave::saveEdit(&db(), row, form, commit_), Outcome::Done);

        const QStringList asked{
            "ask: While you were editing \"Hammer\", its stock was changed and "
            "saved elsewhere too. Keep what you typed here, or what was saved "
            "there?"};
        // The question comes only when both sides changed the stock to different values. When they
        // typed the same 99, nothing is asked.
        QCOMPARE(alerts.events, answer < 0 ? QStringList{} : asked);
        const ItemRecord item = ItemRecord::fromRecordSet(*byRowid("Tools", rowid));
        QTEST(item.quantity, "stock");
        // The price changed only in the window and is written, while the ID and details that
        // neither side changed keep their stored values.
        QCOMPARE(item.price, 13.75);
        QCOMPARE(item.id, QString("ID-1"));
        QCOMPARE(item.description, stored("Hammer", "Tools").description);
    }

    // "Öl" and "öl" are two tables to the database, so choosing the other one is a move.
    void categoryOfOtherLetterCaseBeyondAsciiIsAMove() {
        const QString upper = QStringLiteral("\u00d6l");
        const QString lower = QStringLiteral("\u00f6l");
        // Two separate tables are created, one for each case of the letter, so each holds its own
        // rows.
        QVERIFY(db().SQLExecute(ItemSchema::createTableOrderA(upper)));
        QVERIFY(db().SQLExecute(ItemSchema::createTableOrderA(lower)));
        const qint64 rowid = store_->storeItem(upper, stored("Lamp oil", upper));
        const auto row = byRowid(upper, rowid);
        ItemForm form = ItemForm::fromRecord(ItemRecord::fromRecordSet(*row));
        form.category = lower;

        // The save must match categories the same way the database matches table names. Unlike
        // "TOOLS" and "Tools", this choice moves the row.
        QCOMPARE(ItemSave::saveEdit(&db(), row, form, commit_), Outcome::Done);

        QCOMPARE(count(upper), 0);
        QCOMPARE(count(lower), 1);
        QCOMPARE(ItemRecord::fromRecordSet(*rows(lower)).category, lower);
    }

    // A move to a category without a table fails. The whole move must be undone, so the row keeps
    // its rowid, its stock of 4 and its picture bytes in Tools.
    void moveToAMissingTableLeavesTheItemWhereItWas() {
        AlertRecorder alerts;
        ItemRecord before = stored("Rake", "Tools");
        before.image = storedJpeg();
        const qint64 rowid = store_->storeItem("Tools", before);
        const auto row = byRowid("Tools", rowid);
        ItemForm form = ItemForm::fromRecord(ItemRecord::fromRecordSet(*row));
        form.category = "Lost";
        form.inventory = "99";

        QCOMPARE(ItemSave::saveEdit(&db(), row, form, commit_), Outcome::Stay);
        QCOMPARE(commits_, 0);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        // The message must say where the item remained, here "Tools".
        QVERIFY2(alerts.messages().first().contains("stays in \"Tools\""),
                 qPrintable(alerts.messages().first()));
        QVERIFY(!db().inTransaction());
        const auto after = byRowid("Tools", rowid);
        QCOMPARE(after->recordCount(), 1);
        QCOMPARE(ItemRecord::fromRecordSet(*after).quantity, 4);
        QCOMPARE(after->blobValue("Image"), before.image);

        // The window's row is still whole, so the owner can choose another category and retry.
        form.category = "Garden";
        // The same loaded row is reused. It is still valid because the failed move changed
        // nothing, so the retry moves the item to Garden with the typed stock of 99.
        QCOMPARE(ItemSave::saveEdit(&db(), row, form, commit_), Outcome::Done);
        QCOMPARE(count("Tools"), 0);
        QCOMPARE(ItemRecord::fromRecordSet(*rows("Garden")).quantity, 99);
    }

    // The old row is gone before the window saves (another running copy removed it), and a new
    // item may since have taken its rowid: the move must not leave a second copy behind nor
    // delete the newcomer, and the in-place edit must say it wrote nothing.
    void editOfARowThatIsGone_data() {
        // tools and garden give each table's expected row count after the save. A non-zero garden
        // also means the save finishes.
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("newcomer");
        QTest::addColumn<int>("tools");
        QTest::addColumn<int>("garden");
        QTest::newRow("in place") << "Tools" << false << 0 << 0;
        QTest::newRow("move") << "Garden" << false << 0 << 1;
        QTest::newRow("in place, rowid reused") << "Tools" << true << 1 << 0;
        QTest::newRow("move, rowid reused") << "Garden" << true << 1 << 1;
    }
    void editOfARowThatIsGone() {
        QFETCH(QString, category);
        QFETCH(bool, newcomer);
        QFETCH(int, tools);
        QFETCH(int, garden);
        AlertRecorder alerts;
        const qint64 rowid = store_->storeItem("Tools", stored("Rake", "Tools"));
        const auto row = byRowid("Tools", rowid);
        // Every Tools row is deleted and committed, so the loaded row refers to a rowid that no
        // longer exists.
        QVERIFY(db().SQLExecute("DELETE FROM Tools"));
        QVERIFY(db().Commit());
        if (newcomer) {
            ItemRecord hoe = stored("Hoe", "Tools");
            hoe.quantity = 8;
            // The new "Hoe" must get the freed rowid, or these rows would not test a reused rowid
            // at all.
            QCOMPARE(store_->storeItem("Tools", hoe), rowid);
        }
        ItemForm form = ItemForm::fromRecord(ItemRecord::fromRecordSet(*row));
        form.category = category;
        form.inventory = "11";

        const Outcome outcome = ItemSave::saveEdit(&db(), row, form, commit_);
        // A move writes the window's item into Garden without a message. An in-place edit finds no
        // row to update, stays, and says so.
        QCOMPARE(outcome, garden ? Outcome::Done : Outcome::Stay);
        if (garden)
            QVERIFY(alerts.events.isEmpty());
        else
            QCOMPARE(alerts.events,
                     (QStringList{"beep",
                                  "message: The item could not be saved: The row no longer "
                                  "exists."}));
        QVERIFY(!db().inTransaction());
        QCOMPARE(count("Tools"), tools);
        QCOMPARE(count("Garden"), garden);
        // A reused rowid belongs to the "Hoe" now. It must be neither overwritten by the in-place
        // edit nor deleted by the move.
        if (newcomer) {
            const ItemRecord kept = ItemRecord::fromRecordSet(*byRowid("Tools", rowid));
            QCOMPARE(kept.name, QString("Hoe"));
            QCOMPARE(kept.quantity, 8);
        }
        // The moved item carries the window's stock of 11.
        if (garden) QCOMPARE(ItemRecord::fromRecordSet(*rows("Garden")).quantity, 11);
    }

    // With no loaded row the window has nothing to save. The save finishes without committing,
    // writing or alerting.
    void windowWithoutARowClosesWithoutWriting() {
        AlertRecorder alerts;
        QCOMPARE(ItemSave::saveEdit(&db(), std::nullopt, namedForm("Rake"), commit_),
                 Outcome::Done);
        QCOMPARE(commits_, 0);
        QCOMPARE(count("Tools"), 0);
        QVERIFY(alerts.events.isEmpty());
    }

    void formShowsTheStoredRow_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("parts");
        // A description without the separator is old text and becomes the whole information,
        // leaving the three number parts empty.
        QTest::newRow("four parts")
            << "info::;::1::;::2::;::3" << QStringList{"info", "1", "2", "3"};
        QTest::newRow("no separator: all information")
            << "old text" << QStringList{"old text", "", "", ""};
    }
    void formShowsTheStoredRow() {
        QFETCH(QString, description);
        QFETCH(QStringList, parts);
        ItemRecord item = stored("Rake", "Tools");
        item.id = "ab:c";
        item.price = 12.5;
        item.quantity = -3;
        item.description = description;
        // Loading upper-cases the ID but keeps its colon, and writes the numbers as US-locale
        // text: "12.5" and "-3".
        const ItemForm form = ItemForm::fromRecord(item);
        QCOMPARE(form.productId, QString("AB:C"));
        QCOMPARE(form.retailPrice, QString("12.5"));
        QCOMPARE(form.inventory, QString("-3"));
        QCOMPARE(
            (QStringList{form.information, form.wholesalePrice, form.itemCost, form.unitSales}),
            parts);
    }

    void pictureFilesAreReadOrRefused() {
        QImage wide(480, 156, QImage::Format_RGB32);
        wide.fill(Qt::black);
        // A real 480 by 156 PNG, next to a ".png" file that holds only text.
        const QString good = store_->file("wide.png");
        QVERIFY(wide.save(good));
        const QString bad = store_->file("notes.png");
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("just some text, not a picture");
        }

        QString error;
        const QImage read = ItemPicture::readFile(good, &error);
        QCOMPARE(read.size(), QSize(480, 156));
        QVERIFY(error.isEmpty());
        // An unreadable file gives a null image and an error naming the file.
        QVERIFY(ItemPicture::readFile(bad, &error).isNull());
        QVERIFY2(error.contains("notes.png"), qPrintable(error));
        error.clear();
        QVERIFY(ItemPicture::readFile(store_->file("missing.jpg"), &error).isNull());
        QVERIFY(!error.isEmpty());
        // A file far past any picture's size is refused unread, a pipe without waiting.
        makeSparseFile(store_->file("huge.png"), qint64(2) << 30, "\x89PNG");
        QVERIFY(ItemPicture::readFile(store_->file("huge.png"), &error).isNull());
        QVERIFY2(error.endsWith("(larger than 256 MB)."), qPrintable(error));
        // A named pipe would block a reader waiting for data. The read refuses it because it is
        // not a regular file.
        makePipe(store_->file("pipe.png"));
        QVERIFY(ItemPicture::readFile(store_->file("pipe.png"), &error).isNull());
        QVERIFY2(error.endsWith("(Not a regular file)."), qPrintable(error));

        // Fitted into the frame: 480 x 156 becomes 240 x 78, 39 pixels from the top, on white.
        const QImage fitted = ItemPicture::decode(ItemPicture::fitted(read));
        // The frame is 240 by 156. Row 20 is above the black band, which covers rows 39 through
        // 116; row 78 is inside it and row 135 below it.
        QCOMPARE(fitted.size(), QSize(240, 156));
        QVERIFY(qGray(fitted.pixel(120, 20)) > 240);
        QVERIFY(qGray(fitted.pixel(120, 78)) < 15);
        QVERIFY(qGray(fitted.pixel(120, 135)) > 240);
    }
};

// QTEST_MAIN provides main and runs every private slot, calling init before and cleanup after each
// one. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ItemSaveTest)
#include "ItemSaveTest.moc"
