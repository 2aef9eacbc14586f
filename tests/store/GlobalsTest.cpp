/*
 * Exercises the process-wide Globals state: SetDefaults(screen) fills the start-up values and
 * places the cart from the screen size, ResetAll() returns everything to its process-start value,
 * and GetDataFolder() makes or finds the data folder beside the application. Because the state is
 * shared, each slot begins with ResetAll() and the run ends with it, so no value leaks from one
 * slot into the next.
 */
#include <QtTest>

#include "store/Globals.h"
#include "support/TempAppFolder.h"

class GlobalsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each slot: without it a slot would see the previous slot's defaults or edits.
    void init() { Globals::ResetAll(); }
    void cleanupTestCase() { Globals::ResetAll(); }

    void setDefaultsGivesTheStartUpValues() {
        Globals::SetDefaults(QSize(1024, 768));
        QCOMPARE(Globals::Currency, QString("$"));
        QCOMPARE(Globals::taxRate, 0.0725);
        QCOMPARE(Globals::ShowLast, 50);
        QCOMPARE(Globals::limitResults, 100);
        QCOMPARE(Globals::limitMonth, 12);
        QCOMPARE(Globals::rTextSize, 10);
        QCOMPARE(Globals::rTextFont, QString("Geneva"));
        QCOMPARE(Globals::BackUpTime, 240.0);
        QVERIFY(Globals::DoBackUp);
        QVERIFY(Globals::Cartvisible);
        QCOMPARE(Globals::PrintInventoryColumns,
                 (QList<bool>{false, true, true, true, true, true, true}));
        // Untouched by the defaults: they keep their empty start value.
        QVERIFY(!Globals::useWholeSale);
        QVERIFY(Globals::thePassword.isEmpty());
        // ubound gives the last index, so 0 means the list still holds only its single empty start
        // entry.
        QCOMPARE(Globals::ubound(Globals::categories), 0);
    }

    void setDefaultsAppendsTheEightPaymentTypesWithNoFee() {
        Globals::SetDefaults(QSize(1024, 768));
        QCOMPARE(Globals::ubound(Globals::paymenttypes), 8);
        // Index 0 stays an empty placeholder; the eight types follow at indices 1 to 8.
        QVERIFY(Globals::paymenttypes[0].isEmpty());
        QStringList names;
        for (int i = 1; i <= 8; ++i) {
            // Each entry is a name and a fee joined by a NUL character, and every fee here is 0.
            const QStringList parts = Globals::paymenttypes[i].split(QChar(0));
            QCOMPARE(parts.size(), 2);
            QCOMPARE(parts[1], QString("0"));
            names << parts[0];
        }
        QCOMPARE(names, (QStringList{"Cash", "Check", "Visa", "Mastercard", "American Express",
                                     "Optima", "Discover", "Others"}));
    }

    void cartPlaceFollowsTheMainScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("place");
        // The expected place is the screen size minus the cart size minus 8: 1024 - 306 - 8 = 710
        // and 768 - 311 - 8 = 449.
        QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(710, 449);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(1606, 761);
        // Nothing clamps the place, so a screen smaller than the cart gives 200 - 306 - 8 = -114
        // and 100 - 311 - 8 = -219.
        QTest::newRow("smaller than the cart") << QSize(200, 100) << QPoint(-114, -219);
    }
    void cartPlaceFollowsTheMainScreen() {
        QFETCH(QSize, screen);
        QFETCH(QPoint, place);
        Globals::SetDefaults(screen);
        QCOMPARE(Globals::cartWidth, 306);
        QCOMPARE(Globals::cartHeight, 311);
        QCOMPARE(QPoint(Globals::cartX, Globals::cartY), place);
    }

    void resetAllRestoresTheProcessStartValues() {
        Globals::SetDefaults(QSize(1024, 768));
        Globals::categories << "Tools:0:";
        Globals::useInvoice = true;
        Globals::CompanyName = "Shop";
        Globals::logoPic = QImage(4, 4, QImage::Format_RGB32);
        Globals::databaseBackupFile = "/tmp/x.rsd";
        Globals::databasechanged_bak = true;
        Globals::copying = true;
        Globals::shopcartList = 3;
        Globals::vSaleType = 1;

        Globals::ResetAll();

        // The reset lists keep one empty entry rather than being emptied, and the seven print
        // columns all become false.
        QCOMPARE(Globals::categories, QStringList{QString()});
        QCOMPARE(Globals::paymenttypes, QStringList{QString()});
        QCOMPARE(Globals::PrintInventoryColumns, QList<bool>(7, false));
        QVERIFY(Globals::Currency.isEmpty());
        QCOMPARE(Globals::taxRate, 0.0);
        QCOMPARE(Globals::cartX, 0);
        QVERIFY(!Globals::Cartvisible && !Globals::DoBackUp && !Globals::useInvoice);
        QVERIFY(Globals::CompanyName.isEmpty());
        QVERIFY(Globals::logoPic.isNull());
        QVERIFY(Globals::databaseBackupFile.isEmpty());
        QVERIFY(!Globals::databasechanged_bak && !Globals::copying);
        QCOMPARE(Globals::shopcartList, 0);
        QCOMPARE(Globals::vSaleType, 0);
        // The shared database handle is cleared as well.
        QVERIFY(!Globals::thedatabase);
    }

    void getDataFolderCreatesTheFolderBesideTheApplication() {
        TempAppFolder app;
        const QString folder = Globals::GetDataFolder();
        QCOMPARE(QFileInfo(folder).absoluteFilePath(),
                 QDir(app.file("Data Folder")).absolutePath());
        QVERIFY(QFileInfo(folder).isDir());
        // An existing folder is simply returned, its files kept.
        QFile logo(Globals::LogoFilePath());
        // A file written through LogoFilePath() lands inside the data folder, which the second
        // call must leave in place.
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.close();
        QCOMPARE(Globals::GetDataFolder(), folder);
        QVERIFY(QFileInfo::exists(app.file("Data Folder/logo")));
    }

    void getDataFolderReturnsThePathWhenItCannotBeMade() {
        TempAppFolder app;
        QFile blocker(app.file("Data Folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file under the folder's name blocks creation; the path is still returned, and no
        // logo can exist inside it.
        const QString folder = Globals::GetDataFolder();
        QCOMPARE(QFileInfo(folder).fileName(), QString("Data Folder"));
        QVERIFY(!QFileInfo(folder).isDir());
        QVERIFY(!QFileInfo::exists(Globals::LogoFilePath()));
    }
};

QTEST_MAIN(GlobalsTest)
#include "GlobalsTest.moc"
