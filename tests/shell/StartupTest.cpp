#include <fcntl.h>
#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>

#include "inventory/Main.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "pos/CartWin.h"
#include "settings/aPassword.h"
#include "shell/Appl.h"
#include "shell/SettingsBinding.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PasswordHash.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/SettingsFile.h"
#include "support/AlertRecorder.h"
#include "support/FailingReads.h"
#include "support/FullDisk.h"
#include "support/PermissionsEnforced.h"
#include "support/PipeWatchdog.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/TestPictures.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

// One run of the program over the current application folder, as the process entry makes it:
// a fresh Globals and a hidden main window, then the event loop's first event.
void startProgram() {
    closeProgramWindows();
    Globals::ResetAll();
    Appl::MakeDefaultView();
    Appl::App()->Event_Open();
}

void quitProgram() {
    QVERIFY(!Appl::App()->Event_CancelClose());
    closeProgramWindows();
}

QSize mainScreen() { return QGuiApplication::primaryScreen()->size(); }

// Settings as a user of an older version might have left them: the main window at 10, 10.
SettingsValues someSettings() {
    SettingsValues v;
    v.mainLeft = 10;
    v.mainTop = 10;
    v.mainWidth = 729;
    v.mainHeight = 420;
    v.Currency = "$";
    v.cartWidth = 306;
    v.cartHeight = 311;
    v.DoBackUp = true;
    v.BackUpTime = 300;
    v.paymenttypes = {QString("Cash") + QChar(0) + "0"};
    return v;
}

// Settings with a lock password, the backup every ten minutes and invoices in use.
SettingsValues lockedSettings() {
    static const QString hash = PasswordHash::hash("s3cret");
    SettingsValues v = someSettings();
    v.thePassword = hash;
    v.BackUpTime = 600;
    v.useInvoice = true;
    return v;
}

// A hash of "s3cret" as a version that makes one more pass than ours writes it.
QByteArray newerVersionsHash() {
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 ||
        crypto_pwhash_str(out, "s3cret", 6, crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QByteArray(out);
}

SettingsValues storedSettings() {
    SettingsValues stored;
    const SettingsFile::ReadResult read = SettingsFile::load(SettingsBinding::path(), stored);
    if (!read.complete || read.version != SettingsFile::kVersion) qWarning("settings not whole");
    return stored;
}

// Start-up messages that the user leaves on screen longer than the search delay: while each one
// is up, the delay armed with the main window runs out, as it would under a real message box.
class SlowReader : public AlertRecorder {
public:
    void message(const QString& text) override {
        AlertRecorder::message(text);
        if (Main::exists() && Main::instance().Timer1->isActive()) {
            ++delaysRunOut;
            Main::instance().Timer1_Action();
        }
    }
    int delaysRunOut = 0;
};

// A backup holding two items in the category "Food".
void writeBackupWithTwoItems() {
    auto backup = ItemDatabase::createNew(ItemSchema::defaultBackupPath());
    QVERIFY(backup);
    QVERIFY(backup->InsertRecord(ItemSchema::kCategoryList, {{"Name", "Food"}}));
    QVERIFY(backup->SQLExecute(ItemSchema::createTableOrderA("Food")));
    for (const char* name : {"Bread", "Milk"}) {
        ItemRecord item;
        item.name = name;
        item.category = "Food";
        QVERIFY(ItemStore::insertItem(*backup, "Food", item));
    }
    QVERIFY(backup->Close());
}

// A store at `path` whose category "Tools" holds a Hammer with `stock` in stock.
void writeStoreWithHammer(const QString& path, int stock) {
    auto db = ItemDatabase::createNew(path);
    QVERIFY(db);
    QVERIFY(db->InsertRecord(ItemSchema::kCategoryList, {{"Name", "Tools"}}));
    QVERIFY(db->SQLExecute(ItemSchema::createTableOrderA("Tools")));
    ItemRecord item;
    item.name = "Hammer";
    item.category = "Tools";
    item.quantity = stock;
    QVERIFY(ItemStore::insertItem(*db, "Tools", item));
    QVERIFY(db->Close());
}

// The Hammer's stock in the open store; -1 when it cannot be read.
int hammerStock() {
    if (!Globals::thedatabase || !Globals::thedatabase->isConnected()) return -1;
    auto rows = Globals::thedatabase->SQLSelect("SELECT Quantity FROM Tools WHERE Name = ?",
                                                {QString("Hammer")});
    return rows && !rows->eof() ? rows->intValue("Quantity") : -1;
}

// A folder below `base` whose path has `bytes` bytes, holding a sound store, put there through
// the folder itself, since the store's own path may be too long for the system.
QString longFolderWithStore(const QString& base, int bytes, bool withStore) {
    QString folder = base;
    while (folder.toUtf8().size() < bytes)
        folder +=
            "/" + QString(std::min<qsizetype>(200, bytes - folder.toUtf8().size() - 1), QChar('d'));
    [&] { QVERIFY(QDir().mkpath(folder)); }();
    if (!withStore) return folder;
    makeStoreFile(base + "/store.rsd", "Food");
    const int into = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    [&] {
        QVERIFY(into >= 0);
        QCOMPARE(::renameat(AT_FDCWD, QFile::encodeName(base + "/store.rsd").constData(), into,
                            "ItemsDatabase.rsd"),
                 0);
    }();
    ::close(into);
    return folder;
}

// The most memory the process has held so far, in KiB.
long peakMemory() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The settings file that a first start leaves at its quit, with the backups going to
// `backupFile` when one is given.
QByteArray firstStartSettings(const QString& backupFile = {}) {
    TempAppFolder folder;
    makeStoreFile(ItemSchema::livePath(), "Food");
    AlertRecorder alerts;
    startProgram();
    if (!backupFile.isEmpty()) Backupthread::setBackupFile(backupFile);
    quitProgram();
    Globals::ResetAll();
    return readFile(SettingsBinding::path());
}

class Thrower : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("nil object");
        return QObject::event(event);
    }
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Appl::App()->ApplicationAddMenuHandlers(); }
    void cleanup() {
        closeProgramWindows();
        Globals::ResetAll();
        platform::AppFolder::setWritableCheckForTesting({});
        platform::SafeFile::setReadHookForTesting({});
        Backupthread::forgetToldForTesting();
    }

    void firstStartMakesEverythingAndQuitWritesTheSettings() {
        TempAppFolder folder;
        AlertRecorder alerts;
        startProgram();

        QVERIFY(alerts.events.isEmpty());
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(Globals::categories, QStringList({"", "None"}));
        QVERIFY(QFileInfo(folder.file("Data Folder")).isDir());
        QVERIFY(Globals::logoPic.isNull());
        QCOMPARE(Globals::Currency, QString("$"));
        QCOMPARE(Globals::paymenttypes.size(), 9);
        QCOMPARE(Globals::PrintInventoryColumns,
                 QList<bool>({false, true, true, true, true, true, true}));
        QCOMPARE(Globals::BackUpTime, 240.0);

        Main& main = Main::instance();
        QVERIFY(main.isVisible());
        QCOMPARE(main.PopupMenu3->count(), 4);
        QCOMPARE(main.PopupMenu3->itemText(3), QString("None"));
        QCOMPARE(ItemStore::lastUpdate(), 0.0);
        // Without a settings file the backup trigger keeps its design period and nothing waits
        // to collapse the pane.
        QCOMPARE(main.Timer3->interval(), 120000);
        QVERIFY(!main.Timer2->isActive());

        QVERIFY(CartWin::exists() && CartWin::instance().isVisible());
        QCOMPARE(CartWin::instance().geometry(),
                 QRect(mainScreen().width() - 314, mainScreen().height() - 319, 306, 311));

        quitProgram();
        const QByteArray bytes = readFile(SettingsBinding::path());
        QCOMPARE(bytes.left(2), QByteArray("\x00\x17", 2));
        QVERIFY(storedSettings().Cartvisible);
        QVERIFY(!Globals::Cartvisible);
        QVERIFY(!Globals::thedatabase->isConnected());
    }

    // Changes still pending at the quit are committed by the close; when that commit fails they
    // are lost, and the user must hear of it.
    void quitSaysSoWhenPendingChangesCannotBeSaved() {
        TempAppFolder folder;
        startProgram();
        const std::shared_ptr<platform::Database> db = Globals::thedatabase;
        QVERIFY(db->SQLExecute(
            "CREATE TABLE Parent(K integer PRIMARY KEY); CREATE TABLE Child(P integer "
            "REFERENCES Parent(K) DEFERRABLE INITIALLY DEFERRED)"));
        QVERIFY(db->Commit());
        // A reference checked only at the commit stands in for any commit that fails.
        QVERIFY(db->SQLExecute("PRAGMA foreign_keys = ON"));
        QVERIFY(!db->inTransaction());
        QVERIFY(db->InsertRecord("Child", {{"P", 7}}));

        AlertRecorder alerts;
        quitProgram();
        QCOMPARE(alerts.messages(),
                 QStringList({"The changes could not be saved to the item database."}));
        QCOMPARE(alerts.beeps(), 1);
        QVERIFY(!db->isConnected());
    }

    void secondStartRestoresWhereTheUserLeftOff_data() {
        QTest::addColumn<bool>("cartOpen");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("cart open") << true << false;
        QTest::newRow("cart closed") << false << false;
        QTest::newRow("pane collapsed") << true << true;
    }
    void secondStartRestoresWhereTheUserLeftOff() {
        QFETCH(bool, cartOpen);
        QFETCH(bool, collapsed);
        TempAppFolder folder;
        startProgram();
        Main& first = Main::instance();
        first.setGeometry(30, 40, 760, 450);
        first.PopupMenu1->setCurrentIndex(2);
        first.PopupMenu2->setCurrentIndex(1);
        first.EditField1->setText("hammer");
        CartWin::instance().move(100, 120);
        const QRect cart = CartWin::instance().geometry();
        if (!cartOpen) first.WindowShopCart_Action();
        if (collapsed) first.DisclosureTriangle1->click();
        quitProgram();

        startProgram();
        Main& main = Main::instance();
        QCOMPARE(main.geometry(), QRect(30, 40, 760, 450));
        QCOMPARE(main.PopupMenu1->currentIndex(), 2);
        QCOMPARE(main.PopupMenu2->currentIndex(), 1);
        QCOMPARE(main.EditField1->text(), QString("hammer"));
        QCOMPARE(main.EditField1->selectedText(), QString("hammer"));
        QCOMPARE(CartWin::exists(), cartOpen);
        QCOMPARE(Globals::Cartvisible, cartOpen);
        if (cartOpen) QCOMPARE(CartWin::instance().geometry(), cart);
        QVERIFY(main.isLoading && main.Timer2->isActive());
        QCOMPARE(main.Timer3->interval(), 240000);

        main.Timer2_Action();
        QCOMPARE(main.width(), collapsed ? 760 - 305 : 760);
        quitProgram();
    }

    void damagedDatabaseIsSetAsideAndTheBackupRestored() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::defaultBackupPath(), "Food");
        writeFile(ItemSchema::livePath(), "not a database at all");
        AlertRecorder alerts;
        startProgram();

        QCOMPARE(alerts.messages(),
                 QStringList({"The database file could not be opened. The damaged file is kept "
                              "as \"" +
                                  folder.file("ItemsDatabase(Damaged).rsd") + "\".",
                              "The backup database file loaded successfully."}));
        QCOMPARE(readFile(folder.file("ItemsDatabase(Damaged).rsd")),
                 QByteArray("not a database at all"));
        QCOMPARE(Globals::categories, QStringList({"", "None", "Food"}));
        QCOMPARE(Main::instance().PopupMenu3->itemText(4), QString("Food"));
        quitProgram();
    }

    // A read of the live store that the system fails once while the program starts is no
    // damage, wherever it falls: the store is neither set aside nor replaced by the older
    // backup, the user is told it could not be read, with the system's reason, and nothing is
    // read as an empty category list. The next start opens the store with its own stock.
    void aReadErrorAtTheStartIsNoDamage_data() {
        QTest::addColumn<int>("failingRead");
        QTest::addColumn<FailingReads::As>("as");
        for (int read = 1; read <= 20; ++read) {
            QTest::newRow(qPrintable(QString("read %1, a read error").arg(read)))
                << read << FailingReads::As::ReadError;
            QTest::newRow(qPrintable(QString("read %1, told as a malformed file").arg(read)))
                << read << FailingReads::As::CorruptFileSystem;
        }
    }
    void aReadErrorAtTheStartIsNoDamage() {
        QFETCH(int, failingRead);
        QFETCH(FailingReads::As, as);
        TempAppFolder folder;
        writeStoreWithHammer(ItemSchema::livePath(), 7);
        writeStoreWithHammer(ItemSchema::defaultBackupPath(), 999);
        const QByteArray live = readFile(ItemSchema::livePath());
        const QByteArray backup = readFile(ItemSchema::defaultBackupPath());
        AlertRecorder alerts;
        bool failed = false;
        {
            const FailingReads reads("/ItemsDatabase.rsd", failingRead, as);
            startProgram();
            failed = reads.failed();
        }

        const QString unread = "The database file \"" + ItemSchema::livePath() +
                               "\" could not be read: the system said \"" +
                               QString::fromLocal8Bit(strerror(EIO)) + "\".";
        if (failed) {
            // An unconnected store has no category list to read, which is said as ever.
            const QStringList told = alerts.messages();
            QVERIFY2(told.value(0).contains(unread), qPrintable(told.join('\n')));
            QVERIFY2(told.size() == 1 || told.mid(1) == QStringList{"Error reading category list!"},
                     qPrintable(told.join('\n')));
            QCOMPARE(alerts.beeps(), told.size());
            QVERIFY(!Globals::thedatabase->isConnected());
        } else {
            // A read SQLite itself tried again, or one after the start.
            QCOMPARE(alerts.events, QStringList());
            QCOMPARE(hammerStock(), 7);
        }
        QCOMPARE(Globals::categories,
                 failed ? QStringList({""}) : QStringList({"", "None", "Tools"}));
        quitProgram();
        QCOMPARE(filesIn(folder.path()),
                 QStringList({"ItemsDatabase.rsd", "ItemsDatabase_bak.rsd",
                              QString::fromLatin1(SettingsFile::kFileName)}));
        QCOMPARE(readFile(ItemSchema::livePath()), live);
        QCOMPARE(readFile(ItemSchema::defaultBackupPath()), backup);

        alerts.events.clear();
        startProgram();
        QCOMPARE(alerts.events, QStringList());
        QCOMPARE(hammerStock(), 7);
        QCOMPARE(Globals::categories, QStringList({"", "None", "Tools"}));
        quitProgram();
    }

    // A sale cut short by a crash (its record filed, its stock not yet committed) is finished
    // before the main window shows its stock, and told once.
    void interruptedSaleIsFinishedBeforeTheWindowShows() {
        TempAppFolder folder;
        {
            auto store = ItemDatabase::createNew(ItemSchema::livePath());
            QVERIFY(store);
            QVERIFY(store->InsertRecord(ItemSchema::kCategoryList, {{"Name", "Food"}}));
            QVERIFY(store->SQLExecute(ItemSchema::createTableOrderA("Food")));
            ItemRecord bread;
            bread.name = "Bread";
            bread.category = "Food";
            bread.quantity = 5;
            QVERIFY(ItemStore::insertItem(*store, "Food", bread));
            QVERIFY(store->Close());
        }
        const QDateTime sold(QDate(2024, 3, 5), QTime(14, 7, 9));
        SaleJournal journal;
        journal.recordName = SaleRecord::name(sold);
        journal.recordBytes = "Receipt: DFCACECAHAK\r";
        journal.rows << SaleJournal::Row{"Food", 1, "Bread", 1, false, {}, {}};
        journal.totals << SaleJournal::Totals{
            SalesTotals::Period::Day, sold.date(), SalesTotals{1, 0, 0}, {}, {},
            SaleJournal::State::Todo};
        QVERIFY(journal.file());
        writeFile(QDir(SaleRecord::folder()).filePath(journal.recordName), journal.recordBytes);

        // Notes whether the main window already showed when the message came.
        struct Watcher : AlertRecorder {
            bool shownBeforeTold = false;
            void message(const QString& text) override {
                shownBeforeTold = shownBeforeTold || Main::instance().isVisible();
                AlertRecorder::message(text);
            }
        } alerts;
        startProgram();

        QCOMPARE(alerts.messages(),
                 QStringList{"Quorvel stopped in the middle of a sale or an undo, which has now "
                             "been completed: the sale of " +
                             SaleRecord::dateLine(sold).chopped(2) + "."});
        QVERIFY(!alerts.shownBeforeTold);
        QVERIFY(Main::instance().isVisible());
        auto row = Globals::thedatabase->SelectRows("Food", "rowid = 1", {});
        QVERIFY(row && !row->eof());
        QCOMPARE(row->intValue("Quantity"), 4);
        QCOMPARE(readFile(folder.file("Revenue/Daily/03-05-2024")), QByteArray("1\r0\r0\r"));
        quitProgram();

        // Told once: the next start finds nothing left to finish.
        startProgram();
        QCOMPARE(alerts.messages().size(), 1);
        quitProgram();
    }

    void firstSearchWaitsForTheStoreAfterAStartupMessage_data() {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("damaged file restored")
            << true
            << QStringList({"The database file could not be opened. The damaged file is kept as "
                            "\"{folder}/ItemsDatabase(Damaged).rsd\".",
                            "The backup database file loaded successfully."});
        QTest::newRow("missing file restored")
            << false << QStringList({"The backup database file loaded successfully."});
    }
    void firstSearchWaitsForTheStoreAfterAStartupMessage() {
        QFETCH(bool, damaged);
        QFETCH(QStringList, messages);
        TempAppFolder folder;
        writeBackupWithTwoItems();
        if (damaged) writeFile(ItemSchema::livePath(), "not a database at all");
        SlowReader alerts;
        startProgram();
        for (QString& message : messages) message.replace("{folder}", folder.path());
        QCOMPARE(alerts.messages(), messages);
        QVERIFY(alerts.delaysRunOut > 0);

        Main& main = Main::instance();
        // Whatever delay is still armed runs out after start-up.
        if (main.Timer1->isActive()) main.Timer1_Action();
        QCOMPARE(main.ListBox1->rowCount(), 2);
        QCOMPARE(main.StaticText3->text(), QString("Found 2:"));
        quitProgram();
    }

    void stampFoundAtStartCountsAsSeen() {
        TempAppFolder folder;
        startProgram();
        Main::instance().UpdateDatabase();
        const double stamp = ItemStore::lastUpdate();
        quitProgram();
        startProgram();
        QCOMPARE(ItemStore::lastUpdate(), stamp);
        quitProgram();
    }

    void oldClearPasswordOpensTheGateAndIsStoredHashed() {
        TempAppFolder folder;
        SettingsValues old = someSettings();
        old.thePassword = "s3cret";
        QVERIFY(SettingsFile::save(SettingsBinding::path(), old));
        startProgram();

        ModalAnswer answer([](QDialog* d) {
            auto* dialog = qobject_cast<aPassword*>(d);
            QVERIFY(dialog);
            dialog->EditField1->setText("s3cret");
            dialog->PushButton1->click();
        });
        QVERIFY(Globals::AskPassword());
        QVERIFY(answer.seen);

        quitProgram();
        QVERIFY(!readFile(SettingsBinding::path()).contains("s3cret"));
        const QString stored = storedSettings().thePassword;
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, "s3cret"));
        QVERIFY(!PasswordHash::verify(stored, "S3CRET"));
    }

    // A hash that this program cannot check (one of higher costs, as a newer version writes it
    // or a changed byte makes it) is kept like a damaged one: told at every start, never run,
    // locking nothing meanwhile, and written back at the quit with the rest of the settings byte
    // for byte, so the lock is not lost.
    void uncheckedHashIsKeptByteForByteThroughQuit_data() {
        QTest::addColumn<QByteArray>("from");  // part of our own hash of "s3cret", or all of it...
        QTest::addColumn<QByteArray>("to");    // ...replaced by this
        QTest::addColumn<QString>("told");
        const QString costlier("cannot be checked by this program");
        QTest::newRow("memory cost read as 95536")
            << QByteArray("m=65536,") << QByteArray("m=95536,") << costlier;
        QTest::newRow("memory cost read as 65537")
            << QByteArray("m=65536,") << QByteArray("m=65537,") << costlier;
        QTest::newRow("a newer version's hash") << QByteArray() << newerVersionsHash() << costlier;
        QTest::newRow("its name damaged") << QByteArray("$argon2id$") << QByteArray("$argon2xd$")
                                          << QString("is damaged and cannot be checked");
    }
    void uncheckedHashIsKeptByteForByteThroughQuit() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, told);
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        const QByteArray ours = PasswordHash::hash("s3cret").toUtf8();
        {
            AlertRecorder alerts;
            startProgram();
            Globals::thePassword = QString::fromUtf8(ours);
            quitProgram();
        }
        const QByteArray kept = from.isEmpty() ? to : QByteArray(ours).replace(from, to);
        QCOMPARE(kept.size(), ours.size());
        QByteArray settings = readFile(SettingsBinding::path());
        QCOMPARE(settings.count(ours), 1);
        settings.replace(ours, kept);
        writeFile(SettingsBinding::path(), settings);

        for (int run = 0; run < 2; ++run) {
            AlertRecorder alerts;
            startProgram();
            QCOMPARE(Globals::thePassword.toUtf8(), kept);
            QCOMPARE(alerts.messages(),
                     QStringList("The lock password kept in the settings " + told +
                                 ", so changes are not locked now. The settings keep it as it "
                                 "is until you set the password again in Settings."));
            // Even its own password does not open it: it is never run.
            QVERIFY(!PasswordHash::verify(Globals::thePassword, "s3cret"));
            ModalAnswer answer([](QDialog* d) { d->reject(); });
            QVERIFY(Globals::AskPassword());
            QVERIFY(!answer.seen);
            // A rebuild's save and load tell nothing new.
            Globals::SavePref();
            Globals::LoadPref();
            QCOMPARE(alerts.messages().size(), 1);
            quitProgram();
            QCOMPARE(readFile(SettingsBinding::path()), settings);
        }
    }

    // Each row spoils one thing in an otherwise sound settings file.
    void settingsAreKeptUsable_data() {
        QTest::addColumn<QString>("spoilt");
        QTest::newRow("window off every screen") << "window";
        QTest::newRow("cart off every screen") << "cart";
        QTest::newRow("rows beyond their lists") << "rows";
        QTest::newRow("separator as scope") << "separator";
        QTest::newRow("backup period zero") << "period";
        QTest::newRow("backups off") << "backups off";
        QTest::newRow("stray circumflex before the pound") << "currency";
    }
    void settingsAreKeptUsable() {
        QFETCH(QString, spoilt);
        TempAppFolder folder;
        SettingsValues v = someSettings();
        if (spoilt == "window") v.mainLeft = v.mainTop = -5000;
        if (spoilt == "cart") {
            v.Cartvisible = true;
            v.cartX = 20000;
        }
        if (spoilt == "rows") {
            v.popupMenu1Row = 42;
            v.popupMenu2Row = 5;
            v.popupMenu3Row = 9;
            v.listBox1Row = 3;
            v.listSortColumn = 20;
            v.vSaleType = 7;
            v.shopcartList = 30;
        }
        if (spoilt == "separator") v.popupMenu3Row = 2;
        if (spoilt == "period") v.BackUpTime = 0;
        if (spoilt == "backups off") v.DoBackUp = false;
        if (spoilt == "currency") v.Currency = QString(QChar(0xC2)) + QChar(0xA3);
        QVERIFY(SettingsFile::save(SettingsBinding::path(), v));
        startProgram();
        Main& main = Main::instance();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        if (spoilt == "window") {
            QVERIFY(screen.contains(main.geometry().topLeft()));
            QCOMPARE(main.size(), QSize(729, 420));
        }
        if (spoilt == "cart") {
            QVERIFY(CartWin::exists());
            QVERIFY(screen.contains(CartWin::instance().geometry().topLeft()));
        }
        if (spoilt == "rows") {
            QCOMPARE(main.PopupMenu1->currentIndex(), 0);
            QCOMPARE(main.PopupMenu2->currentIndex(), 0);
            QCOMPARE(main.PopupMenu3->currentIndex(), 0);
            QCOMPARE(main.ListBox1->listIndex(), -1);
            QCOMPARE(main.ListBox1->sortedColumn(), 0);
            QCOMPARE(Globals::vSaleType, 0);
            QCOMPARE(Globals::shopcartList, 0);
        }
        if (spoilt == "separator") QCOMPARE(main.PopupMenu3->currentIndex(), 0);
        if (spoilt == "period") {
            QVERIFY(main.Timer3->isActive());
            QCOMPARE(main.Timer3->interval(), 120000);
        }
        if (spoilt == "backups off") QVERIFY(!main.Timer3->isActive());
        if (spoilt == "currency") QCOMPARE(Globals::Currency, QString(QChar(0xA3)));
        QVERIFY(main.isVisible());
        quitProgram();
    }

    void windowPlaceIsKeptOnAScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("on the main screen")
            << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
        QTest::newRow("on the second screen")
            << QRect(1500, 300, 300, 200) << QRect(1500, 300, 300, 200);
        QTest::newRow("right of every screen, back to the main one")
            << QRect(5000, 100, 300, 200) << QRect(724, 100, 300, 200);
        QTest::newRow("title above the top")
            << QRect(100, -50, 300, 200) << QRect(100, 0, 300, 200);
        QTest::newRow("only 40 pixels showing")
            << QRect(-260, 100, 300, 200) << QRect(0, 100, 300, 200);
        QTest::newRow("50 pixels showing")
            << QRect(-250, 100, 300, 200) << QRect(-250, 100, 300, 200);
        QTest::newRow("larger than the screen")
            << QRect(-10, -10, 2000, 1000) << QRect(0, 0, 2000, 1000);
    }
    void windowPlaceIsKeptOnAScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, kept);
        // The main screen first, a larger one to its right.
        const QList<QRect> screens{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
        QCOMPARE(SettingsBinding::keepOnScreen(frame, screens), kept);
    }

    // A settings file that does not read whole is damaged, wherever it was cut or whichever
    // length in it was changed: told at the start, the program runs on the defaults, and neither
    // a rebuild nor the quit writes over it. Its lock password is never taken: it locks nothing
    // and is never hashed into a file, where it would take the place of the owner's for good.
    void damagedSettingsAreToldAndKeptThroughARebuildAndQuit_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = SettingsFile::encode(lockedSettings());
        const qsizetype lock = whole.indexOf(lockedSettings().thePassword.toUtf8());
        QVERIFY(lock > 0);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the version") << whole.left(1);
        QTest::newRow("cut in the lock password") << whole.left(lock + 20);
        QTest::newRow("cut right after the lock password") << whole.left(lock + 97);
        QTest::newRow("one byte short") << whole.chopped(1);
        QByteArray lockLength = whole;
        lockLength[lock - 1] = 0x08;
        QTest::newRow("the lock password's length changed") << lockLength;
        QTest::newRow("a byte over") << whole + QByteArray(1, '\0');

        // Only a file of version 20 may end right before the print columns; the later versions
        // announce more sections after them. Here they are the six columns, the empty backup
        // reference, section 22 and Auto Checkout.
        const QByteArray beforeColumns = whole.chopped(6 + 2 + 18 + 1);
        for (int version = 21; version <= SettingsFile::kVersion; ++version) {
            QByteArray cut = beforeColumns;
            cut[1] = static_cast<char>(version);
            QTest::addRow("version %d cut before the print columns", version) << cut;
        }
        // One length byte of a file the program wrote, which moves the end of the read to the
        // end of the file, right after the invoice page setup.
        QByteArray longerEntry = firstStartSettings();
        const qsizetype discover = longerEntry.indexOf("Discover");
        QVERIFY(discover > 0);
        QCOMPARE(longerEntry[discover - 1], '\x0a');
        longerEntry[discover - 1] = '\x3f';
        QTest::newRow("the Discover payment entry 63 bytes long") << longerEntry;
        // 37 bytes: the sections after the invoice page setup are then 0x40 bytes long.
        QByteArray longerSetup = firstStartSettings("/home/shop/Backups/Items Backup 2.rsd");
        const qsizetype setupLength = longerSetup.size() - (6 + 2 + 37 + 18 + 1) - 2;
        QCOMPARE(longerSetup.mid(setupLength, 2), QByteArray(2, '\0'));
        longerSetup[setupLength + 1] = '\x40';
        QTest::newRow("the empty invoice page setup 64 bytes long") << longerSetup;
    }
    void damagedSettingsAreToldAndKeptThroughARebuildAndQuit() {
        QFETCH(QByteArray, bytes);
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        const QString path = SettingsBinding::path();
        writeFile(path, bytes);
        AlertRecorder alerts;
        startProgram();

        QCOMPARE(alerts.messages().size(), 1);
        const QString told = "The settings file \"" + QDir::toNativeSeparators(path) +
                             "\" could not be read (it is damaged: ";
        QVERIFY2(alerts.messages().first().startsWith(told), qPrintable(alerts.messages().first()));
        QVERIFY(alerts.messages().first().contains("runs with its default settings"));
        QVERIFY(Globals::thePassword.isEmpty());
        QCOMPARE(Globals::BackUpTime, 240.0);
        QCOMPARE(Globals::paymenttypes.size(), 9);
        QVERIFY(!Globals::useInvoice);
        QVERIFY(Main::instance().isVisible());

        Appl::App()->FileCompactDatabase_Action();
        QVERIFY(Main::exists() && Main::instance().isVisible());
        QCOMPARE(readFile(path), bytes);
        quitProgram();

        QCOMPARE(alerts.messages().size(), 2);
        QVERIFY(alerts.messages().last().startsWith("The settings were not saved"));
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(QDir(folder.path()).entryList({".Quorvel*"}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // A save that fails is told with the system's reason, and the file keeps what it held. The
    // load after a rebuild goes on with the settings of the session, not the older ones the
    // file still holds.
    void settingsThatCannotBeSavedAreTold() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        const QString path = SettingsBinding::path();
        QVERIFY(SettingsFile::save(path, someSettings()));
        const QByteArray before = readFile(path);
        AlertRecorder alerts;
        startProgram();
        Appl::App()->OptionsUseInvoices_Action();
        QVERIFY(Globals::useInvoice);

        const QString told = "The settings could not be saved to \"" +
                             QDir::toNativeSeparators(path) +
                             "\" (No space left on device). The file keeps the settings it held "
                             "before: the changes made to the settings since Quorvel started are "
                             "not in it.";
        {
            const FullDisk full(SettingsFile::kFileName, 0);
            Appl::App()->FileCompactDatabase_Action();
            QCOMPARE(alerts.messages(), QStringList{told});
            QVERIFY(Globals::useInvoice);
            QCOMPARE(readFile(path), before);

            quitProgram();
            QCOMPARE(alerts.messages(), QStringList({told, told}));
            QCOMPARE(alerts.beeps(), 2);
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(folder.path()).entryList({".Quorvel*"}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // A settings file this user may not change is its owner's: no save replaces it, also for a
    // user that could (root), and that is told once, however many saves follow.
    void settingsThisUserMayNotChangeAreKept_data() {
        QTest::addColumn<QString>("whose");
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("another user's") << "another user's";
    }
    void settingsThisUserMayNotChangeAreKept() {
        QFETCH(QString, whose);
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        const QString path = SettingsBinding::path();
        QVERIFY(SettingsFile::save(path, someSettings()));
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (whose == "read-only") QVERIFY(QFile::setPermissions(path, readable));
        if (whose == "another user's") {
            if (::chown(QFile::encodeName(path).constData(), 1002, 1002) != 0)
                QSKIP("only root can give a file to another user");
            QVERIFY(QFile::setPermissions(path, readable | QFileDevice::WriteOwner));
        }
        const QByteArray before = readFile(path);
        const QFileInfo file(path);
        const auto permissions = file.permissions();
        const uint owner = file.ownerId();
        AlertRecorder alerts;
        startProgram();
        QVERIFY(alerts.messages().isEmpty());
        Appl::App()->OptionsUseInvoices_Action();
        {
            const PermissionsEnforced enforced;
            Appl::App()->FileCompactDatabase_Action();
            QVERIFY(Globals::useInvoice);
            quitProgram();
        }
        QCOMPARE(alerts.messages(),
                 QStringList{"The settings were not saved: this user may not change the settings "
                             "file \"" +
                             QDir::toNativeSeparators(path) +
                             "\", so it is kept as it is. The changes made to the settings since "
                             "Quorvel started are not in it."});
        QCOMPARE(readFile(path), before);
        QFileInfo after(path);
        QCOMPARE(after.permissions(), permissions);
        QCOMPARE(after.ownerId(), owner);
    }

    // Pipes put where the logo, the settings file and the stamp belong are passed over as files
    // that cannot be read: the start-up completes without waiting for a writer, with no logo
    // and the default settings, tells of the settings and the logo, and the quit replaces none
    // of them.
    void entriesThatAreNoFilesDoNotHoldUpTheStart() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        QVERIFY(QDir(folder.path()).mkdir("Data Folder"));
        const QStringList pipes{folder.file("Data Folder/logo"), SettingsBinding::path(),
                                folder.file("dbupdatetime.bin")};
        for (const QString& pipe : pipes) makePipe(pipe);
        AlertRecorder alerts;
        startProgram();

        QVERIFY(Main::instance().isVisible());
        QVERIFY(Globals::logoPic.isNull());
        QCOMPARE(Globals::categories, QStringList({"", "None", "Food"}));
        // The shop's own, out of reach, are told of and never replaced; the stamp is the
        // program's to write again.
        QCOMPARE(alerts.messages().size(), 2);
        QCOMPARE(alerts.messages().filter(QRegularExpression("^The settings file")).size(), 1);
        QCOMPARE(alerts.messages()
                     .filter("The logo \"" + QDir::toNativeSeparators(pipes[0]) +
                             "\" could not be read (a named pipe).")
                     .size(),
                 1);
        quitProgram();
        for (const QString& pipe : pipes) QVERIFY(platform::SafeFile::isOtherThanFile(pipe));
    }

    // Settings that are there but cannot be read are told at the start, the program runs on
    // the defaults, and the file is left as it was: the shop's lock password, payment types and
    // company lines are not lost to the defaults. That the settings were not saved is told
    // once, however many saves follow.
    void unreadableSettingsAreToldAndKept_data() {
        QTest::addColumn<QString>("spoilt");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "folder"
                                  << "Not a regular file";
        QTest::newRow("a named pipe") << "pipe"
                                      << "Not a regular file";
        QTest::newRow("a read error") << "read error"
                                      << "Input/output error";
        QTest::newRow("no right to read it") << "mode"
                                             << "Permission denied";
        QTest::newRow("a link to itself") << "loop"
                                          << "Too many levels of symbolic links";
        QTest::newRow("a link to a drive not there") << "dangling"
                                                     << "a link to \"%1\", which is not there";
    }
    void unreadableSettingsAreToldAndKept() {
        QFETCH(QString, spoilt);
        QFETCH(QString, why);
        TempAppFolder folder;
        const QString path = SettingsBinding::path();
        QByteArray bytes;
        if (spoilt == "folder") QVERIFY(QDir(folder.path()).mkdir(QFileInfo(path).fileName()));
        if (spoilt == "pipe") makePipe(path);
        const QString linkTarget = spoilt == "loop" ? path : folder.file("drive/settings.bin");
        if (spoilt == "loop" || spoilt == "dangling") QVERIFY(QFile::link(linkTarget, path));
        if (spoilt == "dangling") why = why.arg(QDir::toNativeSeparators(linkTarget));
        if (spoilt == "read error" || spoilt == "mode") {
            QVERIFY(SettingsFile::save(path, someSettings()));
            bytes = readFile(path);
        }
        if (spoilt == "read error")
            platform::SafeFile::setReadHookForTesting([path](const QString& read) {
                if (read != path) return true;
                errno = EIO;
                return false;
            });
        if (spoilt == "mode") {
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
                QSKIP("this user may read a file of mode 000 (root): the system never refuses");
        }
        const QString told = "The settings file \"" + QDir::toNativeSeparators(path) +
                             "\" could not be read (" + why + ").";
        AlertRecorder alerts;
        startProgram();
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().startsWith(told), qPrintable(alerts.messages().first()));
        QCOMPARE(Globals::BackUpTime, 240.0);
        QVERIFY(Main::instance().isVisible());

        // As a rebuild saves and loads them, then the quit.
        Globals::SavePref();
        Globals::LoadPref();
        quitProgram();
        platform::SafeFile::setReadHookForTesting({});

        QCOMPARE(alerts.messages().size(), 2);
        QVERIFY(alerts.messages().last().startsWith("The settings were not saved"));
        if (spoilt == "folder") QVERIFY(QFileInfo(path).isDir());
        if (spoilt == "pipe") QVERIFY(platform::SafeFile::isOtherThanFile(path));
        if (spoilt == "mode") QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        if (!bytes.isEmpty()) QCOMPARE(readFile(path), bytes);
        if (spoilt == "loop" || spoilt == "dangling") {
            QCOMPARE(QFileInfo(path).symLinkTarget(), linkTarget);
            QVERIFY(!QFileInfo::exists(linkTarget) || spoilt == "loop");
        }
        QCOMPARE(
            QDir(folder.path())
                .entryList({"." + QFileInfo(path).fileName() + "*"}, QDir::Hidden | QDir::Files),
            QStringList());
    }

    // A logo and a settings file padded far past any that the program writes are told as files
    // that cannot be read, without being read: the start-up's memory stays far below their
    // size, and the quit leaves both as they were.
    void oversizedLogoAndSettingsAreToldAndKept() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        constexpr qint64 kHuge = qint64(2) << 30;
        const QString settings = SettingsBinding::path();
        QVERIFY(SettingsFile::save(settings, someSettings()));
        const QByteArray start = readFile(settings);
        makeSparseFile(settings, kHuge, start);
        const QString logo = Globals::LogoFilePath();
        makeSparseFile(logo, kHuge, pictureBytes(Qt::red));

        const long memoryBefore = peakMemory();
        AlertRecorder alerts;
        startProgram();
        QVERIFY2(peakMemory() - memoryBefore < 500 * 1024,
                 qPrintable(QString("%1 KiB more").arg(peakMemory() - memoryBefore)));
        QVERIFY(Main::instance().isVisible());
        QVERIFY(Globals::logoPic.isNull());
        QCOMPARE(Globals::BackUpTime, 240.0);
        QCOMPARE(alerts.messages().size(), 2);
        QCOMPARE(alerts.messages()[0], "The logo \"" + QDir::toNativeSeparators(logo) +
                                           "\" could not be read (larger than 256 MB). Receipts "
                                           "are printed without a logo, and the file is kept as "
                                           "it is.");
        QVERIFY2(alerts.messages()[1].startsWith("The settings file \"" +
                                                 QDir::toNativeSeparators(settings) +
                                                 "\" could not be read (larger than 4 MB)."),
                 qPrintable(alerts.messages()[1]));
        quitProgram();

        QCOMPARE(alerts.messages().size(), 3);
        QVERIFY(alerts.messages().last().startsWith("The settings were not saved"));
        QFile kept(settings);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.size(), kHuge);
        QCOMPARE(kept.read(start.size()), start);
        QCOMPARE(QFileInfo(logo).size(), kHuge);
    }

    // A lock password damaged in the file is told at the start and kept as it is through the
    // quit, never hashed as if it were a password: the owner sets it again and is not locked
    // out. It locks nothing meanwhile, and a rebuild's save and load tell nothing new.
    void damagedPasswordIsToldAndKeptThroughQuit_data() {
        QTest::addColumn<QString>("damaged");
        const QString hash = PasswordHash::hash("s3cret");
        QTest::newRow("a letter changed") << "$argon2xd$" + hash.mid(10);
        QTest::newRow("its first $ dropped") << hash.mid(1);
        QTest::newRow("cut after its name") << hash.left(9);
        QTest::newRow("cut in its hash") << hash.chopped(20);
        QTest::newRow("a parameter spoilt") << QString(hash).replace("t=2,", "t=x,");
    }
    void damagedPasswordIsToldAndKeptThroughQuit() {
        QFETCH(QString, damaged);
        TempAppFolder folder;
        SettingsValues v = someSettings();
        v.thePassword = damaged;
        QVERIFY(SettingsFile::save(SettingsBinding::path(), v));
        const QByteArray stored = damaged.toUtf8();
        QVERIFY(readFile(SettingsBinding::path()).contains(stored));
        for (int run = 0; run < 2; ++run) {
            AlertRecorder alerts;
            startProgram();
            QCOMPARE(alerts.messages().size(), 1);
            QVERIFY2(alerts.messages().first().contains("damaged and cannot be checked"),
                     qPrintable(alerts.messages().first()));
            QCOMPARE(Globals::thePassword, damaged);
            ModalAnswer answer([](QDialog* d) { d->reject(); });
            QVERIFY(Globals::AskPassword());
            QVERIFY(!answer.seen);
            Globals::SavePref();
            Globals::LoadPref();
            QCOMPARE(alerts.messages().size(), 1);
            quitProgram();
            QCOMPARE(storedSettings().thePassword, damaged);
            QVERIFY(readFile(SettingsBinding::path()).contains(stored));
        }
    }

    // A settings file that is not there yet is a first start, nothing to tell.
    void missingSettingsAreNoUnreadableSettings() {
        TempAppFolder folder;
        AlertRecorder alerts;
        startProgram();
        quitProgram();
        QCOMPARE(alerts.messages(), QStringList());
        QVERIFY(QFileInfo(SettingsBinding::path()).isFile());
    }

    // A shop whose folder cannot be written is still that shop: the start-up says so, naming
    // the folder, and opens the store there, never a new, empty one elsewhere.
    void folderThatCannotBeWrittenIsToldNotSwapped() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        platform::AppFolder::setPath({folder.path(), true});
        AlertRecorder alerts;
        startProgram();

        QCOMPARE(alerts.messages(),
                 QStringList{"Quorvel cannot write to its folder \"" +
                             QDir::toNativeSeparators(folder.path()) +
                             "\". The items, sales and settings kept there are shown as they "
                             "are, but no change can be saved until the folder can be written."});
        QCOMPARE(platform::AppFolder::path(), folder.path());
        QCOMPARE(Globals::categories, QStringList({"", "None", "Food"}));
        quitProgram();
    }

    // An item database the program may not write is told once at the start, before a change
    // is lost; the system's answer where it refuses the write, the test's where it does not
    // (as for root, whom mode 444 does not stop).
    void storeFileThatCannotBeWrittenIsToldOnce_data() {
        QTest::addColumn<bool>("byMode");
        QTest::newRow("the system's answer, mode 444") << true;
        QTest::newRow("the answer given") << false;
    }
    void storeFileThatCannotBeWrittenIsToldOnce() {
        QFETCH(bool, byMode);
        TempAppFolder folder;
        const QString live = ItemSchema::livePath();
        makeStoreFile(live, "Food");
        if (byMode) {
            QVERIFY(QFile::setPermissions(live, QFile::ReadOwner | QFile::ReadGroup));
            if (::access(QFile::encodeName(live).constData(), W_OK) == 0)
                QSKIP("this user may write a file of mode 444 (root): the system never refuses");
        } else {
            platform::AppFolder::setWritableCheckForTesting(
                [live](const QString& path) { return path != live; });
        }
        AlertRecorder alerts;
        startProgram();

        QCOMPARE(alerts.messages(),
                 QStringList{"The item database \"" + QDir::toNativeSeparators(live) +
                             "\" cannot be written, so no change to the items "
                             "can be saved until it can."});
        QCOMPARE(Globals::categories, QStringList({"", "None", "Food"}));
        quitProgram();
    }

    // A named pipe, or a link whose target is gone, under the item database's name: the start
    // tells it and leaves it, and the quit returns, since no thread waits to open it. The check
    // and a backup period are driven as their timers would, with a change waiting.
    void aNameThatLeadsToNoFileHoldsNeitherTheStartNorTheQuit_data() {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a named pipe") << true;
        QTest::newRow("a link to a drive not connected") << false;
    }
    void aNameThatLeadsToNoFileHoldsNeitherTheStartNorTheQuit() {
        QFETCH(bool, pipe);
        TempAppFolder folder;
        const QString live = ItemSchema::livePath();
        makeStoreFile(ItemSchema::defaultBackupPath(), "Food");
        const QByteArray backup = readFile(ItemSchema::defaultBackupPath());
        if (pipe) {
            makePipe(live);
        } else {
            QVERIFY(QFile::link(folder.file("Drive/ItemsDatabase.rsd"), live));
        }
        const PipeWatchdog watchdog(live);
        AlertRecorder alerts;

        startProgram();
        QVERIFY(Main::instance().isVisible());
        QVERIFY(!Globals::thedatabase->isConnected());
        QVERIFY(alerts.messages().value(0).startsWith(
            "The database file could not be opened because \"" + live + "\" is "));
        QVERIFY(Backupthread::startCheck());
        QCOMPARE(Backupthread::wait(), Backupthread::Outcome::Failed);
        Globals::databasechanged_bak = true;
        Main::instance().Timer3_Action();
        quitProgram();

        QVERIFY(!watchdog.fired());
        QCOMPARE(QFileInfo(live).isSymLink(), !pipe);
        QCOMPARE(platform::SafeFile::isOtherThanFile(live), pipe);
        QCOMPARE(readFile(ItemSchema::defaultBackupPath()), backup);
        QCOMPARE(
            filesIn(folder.path()),
            QStringList({"ItemsDatabase_bak.rsd", QString::fromLatin1(SettingsFile::kFileName)}));
    }

    // A backup that cannot be made is told in the running program once, however many backup
    // periods fail after it.
    void aBackupThatCannotBeMadeIsToldOnce() {
        TempAppFolder folder;
        makeStoreFile(ItemSchema::livePath(), "Food");
        QVERIFY(QDir().mkdir(ItemSchema::defaultBackupPath()));
        AlertRecorder alerts;
        startProgram();

        for (int period = 0; period < 3; ++period) {
            Globals::databasechanged_bak = true;
            Main::instance().Timer3_Action();
            QCOMPARE(Backupthread::wait(), Backupthread::Outcome::Refused);
            QCoreApplication::sendPostedEvents();
        }

        QCOMPARE(alerts.events,
                 QStringList({"beep", "message: The item database could not be backed up to \"" +
                                          ItemSchema::defaultBackupPath() +
                                          "\": it is a folder. Nothing there was changed, and "
                                          "the backup is tried again later."}));
        quitProgram();
        QVERIFY(QFileInfo(ItemSchema::defaultBackupPath()).isDir());
    }

    // A folder whose path is too long for the database, or for the system, is told once, with
    // its reason, whether the store is there or not.
    void aFolderPathTooLongIsToldOnceWithItsReason_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("withStore");
        QTest::newRow("4,000 bytes, a store there") << 4000 << true;
        QTest::newRow("4,080 bytes, a store there") << 4080 << true;
        QTest::newRow("4,000 bytes, no store") << 4000 << false;
    }
    void aFolderPathTooLongIsToldOnceWithItsReason() {
        QFETCH(int, bytes);
        QFETCH(bool, withStore);
        TempAppFolder folder;
        const QString appFolder = longFolderWithStore(folder.path(), bytes, withStore);
        platform::AppFolder::setPath(appFolder);
        AlertRecorder alerts;
        startProgram();

        const QStringList told =
            alerts.messages().filter("the path of its folder is too long", Qt::CaseInsensitive);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("\"" + appFolder + "/ItemsDatabase.rsd\" has " +
                                       QString::number(bytes + 18)),
                 qPrintable(told.first().left(300)));
        QVERIFY(!Globals::thedatabase || !Globals::thedatabase->isConnected());
        closeProgramWindows();
    }

    void exceptionInAHandlerEndsOnlyThatHandler() {
        Thrower thrower;
        QEvent event(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));
        bool ranAfter = false;
        QTimer::singleShot(0, &thrower, [] { throw std::runtime_error("out of bounds"); });
        QTimer::singleShot(0, &thrower, [&ranAfter] { ranAfter = true; });
        QCoreApplication::sendPostedEvents();
        QVERIFY(ranAfter);
    }
};

int main(int argc, char** argv) {
    Appl app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    StartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "StartupTest.moc"
