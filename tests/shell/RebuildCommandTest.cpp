/*
 * Drives the menu command that compacts and rebuilds the live database, against a fresh temporary
 * store for each test. The first test covers two cases: with the database open, the command
 * commits a pending row, writes the stamp and settings, and replaces the main window with a new
 * visible one that keeps the typed field text; with the database closed, it beeps, shows one
 * message and leaves the window and file unchanged. The second test damages a table leaf on disk
 * and checks the beep, the message naming what was lost, and a whole file afterwards.
 */
#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <memory>

#include "inventory/Main.h"
#include "platform/Database.h"
#include "shell/Appl.h"
#include "shell/SettingsBinding.h"
#include "shell/rEditField.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "support/AlertRecorder.h"
#include "support/DamagedFile.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/windows/ProgramWindows.h"

class RebuildCommandTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt for every test function by init, so each test works on its own empty store.
    std::unique_ptr<TempStore> store_;

private slots:
    void init() { store_ = std::make_unique<TempStore>(); }
    void cleanup() {
        // Program windows are closed before the store is released, so no window from one test
        // carries into the next.
        closeProgramWindows();
        store_.reset();
    }

    // The menu command around the rebuild: the commit first, then the settings are written and
    // the main window opens afresh from them; a refusal is told and changes nothing.
    void commandReopensTheMainWindowOrSaysWhyNot() {
        AlertRecorder alerts;
        // Only the address is kept; after the command, a different address shows the main window
        // was opened afresh rather than reused.
        Main* before = &Main::instance();
        before->EditField1->setText("ham");
        // The row is inserted but not yet committed; finding it in the rebuilt file shows the
        // commit ran before the rebuild.
        QVERIFY(Globals::thedatabase->InsertRecord("None", {{"Name", "Pending"}}));

        Appl::App()->FileCompactDatabase_Action();

        QVERIFY(alerts.events.isEmpty());
        QVERIFY(DatabaseStamp::read().has_value());
        QVERIFY(QFileInfo::exists(SettingsBinding::path()));
        QCOMPARE(store_->db().SQLSelect("SELECT Name FROM \"None\"")->recordCount(), 1);
        QVERIFY(Main::exists());
        Main& after = Main::instance();
        QVERIFY(&after != before);
        QVERIFY(after.isVisible());
        QCOMPARE(after.EditField1->text(), QString("ham"));

        QVERIFY(Globals::thedatabase->Close());
        // The file's bytes before the refused command; comparing them afterwards proves nothing
        // was written.
        const QByteArray closed = readFile(ItemSchema::livePath());
        Appl::App()->FileCompactDatabase_Action();
        QCOMPARE(alerts.messages(),
                 QStringList({"The database is not open, so it cannot be rebuilt."}));
        QCOMPARE(alerts.beeps(), 1);
        // The same window instance shows a refused rebuild does not reopen the main window.
        QCOMPARE(&Main::instance(), &after);
        QCOMPARE(readFile(ItemSchema::livePath()), closed);
    }

    // Over a file damaged inside, the rebuild keeps what it can read; once the main window is
    // open again, the owner learns which tables lost rows.
    void overAFileDamagedInsideTheCommandNamesWhatItCouldNotRead() {
        store_->addCategory("Stock");
        for (int i = 0; i < 1000; ++i) QVERIFY(store_->addItem("Stock", QString("Item %1").arg(i)));
        // The connection is closed so the damage is written to a file nobody holds open, then
        // reopened so the command runs over the damaged file.
        QVERIFY(store_->db().Close());
        damageInside(ItemSchema::livePath(), Damage::TableLeaf, "Stock");
        QVERIFY(store_->db().Connect(ItemSchema::livePath()));
        AlertRecorder alerts;

        Appl::App()->FileCompactDatabase_Action();

        // Exactly two events: the beep first, then the single message.
        QCOMPARE(alerts.events.size(), 2);
        QCOMPARE(alerts.events[0], QString("beep"));
        const QString& told = alerts.events[1];
        QVERIFY2(told.startsWith("message: The database was rebuilt from a damaged file. These "
                                 "pages of the file could not be read: "),
                 qPrintable(told));
        QVERIFY2(told.endsWith("These tables could not be read whole, so rows of them may be "
                               "lost: \"Stock\". The damaged file is kept as \"" +
                               QDir::toNativeSeparators(
                                   QDir(store_->path()).filePath("ItemsDatabase(Damaged).rsd")) +
                               "\"."),
                 qPrintable(told));
        QVERIFY(Main::instance().isVisible());
        QVERIFY(Globals::thedatabase->checkWholeFile());
    }
};

int main(int argc, char** argv) {
    // The application object is built before the test object, because the tests reach it through
    // Appl::App().
    Appl app(argc, argv);
    // Fixes the screen resolution at 96 DPI so widget sizes do not depend on the machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RebuildCommandTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "RebuildCommandTest.moc"
