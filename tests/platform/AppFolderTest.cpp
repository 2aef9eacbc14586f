/*
 * Checks which folder AppFolder::choose picks between the executable's folder and a per-user
 * folder. The choice turns on whether the first folder can be written and whether it already holds
 * one of the store names set in init. The data-driven case swaps the writability check for a
 * lambda so that only the executable folder's answer varies. The second case lets the system
 * answer through mode 555 permissions. init and cleanup bracket every case: cleanup drops the
 * hook, restores owner permissions and deletes both folders.
 */
#include <unistd.h>

#include <QtTest>

#include "platform/AppFolder.h"
#include "support/TestFiles.h"

using platform::AppFolder;

// Which folder the program keeps its files in: the executable's, unless that one cannot be
// written and holds none of them.
class AppFolderTest : public QObject {
    Q_OBJECT
private:
    // Shared parent of both candidate folders; it lives as long as the test object, so cleanup
    // must empty it between cases.
    QTemporaryDir root_;
    QString exe() const { return root_.filePath("program"); }
    // Never created by the test itself, so its existence after choose shows whether a second store
    // was begun.
    QString user() const { return root_.filePath("user/Quorvel"); }

private slots:
    void init() {
        QVERIFY(QDir().mkpath(exe()));
        // The three names that count as the program's own files; each choice row puts one of them,
        // or none, into the program folder.
        AppFolder::setStoreNames({"ItemsDatabase.rsd", "Transactions", "Quorvel Settings.bin"});
    }
    void cleanup() {
        AppFolder::setWritableCheckForTesting({});
        // Restored before the removal, because a folder left at mode 555 by
        // readOnlyFolderOfTheSystem could not have its entries deleted.
        QFile::setPermissions(exe(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(exe()).removeRecursively();
        QDir(root_.filePath("user")).removeRecursively();
    }

    void choice_data() {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("holding");
        QTest::addColumn<bool>("userFolder");
        QTest::addColumn<bool>("notWritable");
        QTest::newRow("writable, empty") << true << "" << false << false;
        QTest::newRow("writable, with a store") << true << "ItemsDatabase.rsd" << false << false;
        // Read-only but already holding a store: the program folder is kept and flagged
        // notWritable instead of moving to the user folder.
        QTest::newRow("read-only with the store") << false << "ItemsDatabase.rsd" << false << true;
        QTest::newRow("read-only with the sales only") << false << "Transactions/" << false << true;
        QTest::newRow("read-only with the settings only")
            << false << "Quorvel Settings.bin" << false << true;
        // The only row that moves to the user folder: the program folder refuses writes and holds
        // no store name, only an unrelated file.
        QTest::newRow("read-only, nothing of ours") << false << "readme.txt" << true << false;
    }
    void choice() {
        QFETCH(bool, writable);
        QFETCH(QString, holding);
        QFETCH(bool, userFolder);
        QFETCH(bool, notWritable);
        // A trailing slash in the row marks a folder to create, as for Transactions; otherwise a
        // file of that name is written.
        if (holding.endsWith('/'))
            QVERIFY(QDir(exe()).mkdir(holding.chopped(1)));
        else if (!holding.isEmpty())
            writeFile(QDir(exe()).filePath(holding), "ours");
        // Copied into the lambda so it compares against a fixed path; every other path, the user
        // folder included, reports writable.
        const QString folder = exe();
        AppFolder::setWritableCheckForTesting(
            [folder, writable](const QString& path) { return path != folder || writable; });

        const AppFolder::Choice choice = AppFolder::choose(exe(), user());

        QCOMPARE(choice.folder, userFolder ? user() : exe());
        QCOMPARE(choice.notWritable, notWritable);
        // No second store is begun while the shop's own folder is there.
        QCOMPARE(QFileInfo::exists(user()), userFolder);
    }

    // The same with the system's own answer, where it refuses the write: not for root, whom a
    // folder of mode 555 does not stop.
    void readOnlyFolderOfTheSystem() {
        writeFile(QDir(exe()).filePath("ItemsDatabase.rsd"), "ours");
        QVERIFY(QFile::setPermissions(exe(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther));
        // Asked only after the mode change: if the process can still write the folder, the system
        // would never refuse and the case would prove nothing.
        if (::access(QFile::encodeName(exe()).constData(), W_OK) == 0)
            QSKIP("this user may write a folder of mode 555 (root): the system never refuses");

        const AppFolder::Choice choice = AppFolder::choose(exe(), user());

        QCOMPARE(choice.folder, exe());
        QVERIFY(choice.notWritable);
        QVERIFY(!QFileInfo::exists(user()));
    }
};

QTEST_MAIN(AppFolderTest)
#include "AppFolderTest.moc"
