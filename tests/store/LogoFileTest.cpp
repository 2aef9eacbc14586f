/*
 * Checks that LogoFile installs a chosen file as the logo at Globals::LogoFilePath and loads it
 * back, inside a TempAppFolder per test. install copies bytes whatever they hold, and refuses
 * missing choices, folders and files past FileBounds::kPicture. After success or failure the data
 * folder holds only the file "logo". load gives a picture, or a reason text for a file that is
 * there but cannot be read, and the tests check that it leaves size, modification time and links
 * as they were. platform::SafeFile's test hooks force a failed replace or read.
 */
#include <QImage>
#include <QtTest>

#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/Globals.h"
#include "store/LogoFile.h"
#include "support/PermissionsEnforced.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/TestPictures.h"

class LogoFileTest : public QObject {
    Q_OBJECT
private slots:
    void installCopiesTheChosenFileByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        // Bytes that hold no picture, even none at all, are still installed; only picture() then
        // comes back null.
        QTest::newRow("a picture") << pictureBytes(Qt::red) << true;
        QTest::newRow("no picture") << QByteArray("not a picture\r") << false;
        QTest::newRow("an empty file") << QByteArray() << false;
    }
    void installCopiesTheChosenFileByteForByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        TempAppFolder folder;
        writeFile(Globals::LogoFilePath(), pictureBytes(Qt::blue));
        writeFile(folder.file("chosen.png"), bytes);
        QVERIFY(LogoFile::install(folder.file("chosen.png")));
        QCOMPARE(readFile(Globals::LogoFilePath()), bytes);
        QCOMPARE(!LogoFile::picture().isNull(), picture);
        QCOMPARE(filesIn(Globals::GetDataFolder()), QStringList{"logo"});
    }

    void failedCopyKeepsTheOldLogo() {
        TempAppFolder folder;
        const QByteArray old = pictureBytes(Qt::blue);
        writeFile(Globals::LogoFilePath(), old);
        writeFile(folder.file("chosen.png"), pictureBytes(Qt::red));
        // The hook refuses the replace, so install fails after the chosen file was read; it is
        // cleared before any check, since a failing QVERIFY returns early and would leave it set
        // for later tests.
        platform::SafeFile::setBeforeReplaceHookForTesting([](const QString&) { return false; });
        const bool installed = LogoFile::install(folder.file("chosen.png"));
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QVERIFY(!installed);
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
        QCOMPARE(filesIn(Globals::GetDataFolder()), QStringList{"logo"});
    }

    void choosingTheLogoItselfKeepsIt() {
        TempAppFolder folder;
        const QByteArray old = pictureBytes(Qt::blue);
        writeFile(Globals::LogoFilePath(), old);
        // Source and target are one file here, and its bytes must come through whole.
        QVERIFY(LogoFile::install(Globals::LogoFilePath()));
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
    }

    // What the start-up finds in the logo's place: a file that is there but cannot be read is
    // told with its reason, something that is no file with what it is; nothing there, or a file
    // that holds no picture, is simply no logo. Each is left as it was.
    void logoThatCannotBeReadIsTold_data() {
        QTest::addColumn<QString>("kind");
        // An empty unreadable text means load gives no reason at all.
        QTest::addColumn<QString>("unreadable");
        QTest::newRow("a picture") << "picture"
                                   << "";
        QTest::newRow("past its bound") << "huge"
                                        << "larger than 256 MB";
        QTest::newRow("a read error") << "read error"
                                      << "Input/output error";
        QTest::newRow("no picture") << "text"
                                    << "";
        QTest::newRow("missing") << "missing"
                                 << "";
        QTest::newRow("no right to read it") << "mode"
                                             << "Permission denied";
        QTest::newRow("a named pipe") << "pipe"
                                      << "a named pipe";
        QTest::newRow("a folder") << "folder"
                                  << "a folder";
        QTest::newRow("a link to a drive not there") << "dangling"
                                                     << "a link to \"%1\", which is not there";
        QTest::newRow("a link to itself") << "loop"
                                          << "a link that loops";
    }
    void logoThatCannotBeReadIsTold() {
        QFETCH(QString, kind);
        QFETCH(QString, unreadable);
        const PermissionsEnforced enforced;
        TempAppFolder folder;
        const QString logo = Globals::LogoFilePath();
        const QString drive = folder.file("drive/logo.png");
        if (kind == "picture" || kind == "read error" || kind == "mode")
            writeFile(logo, pictureBytes(Qt::red));
        // With no permissions at all, opening fails with the system's text for EACCES; they are
        // set back to owner-read after load, before the checks.
        if (kind == "mode") QVERIFY(QFile::setPermissions(logo, QFileDevice::Permissions()));
        if (kind == "dangling") {
            // The link's target lies in a folder that was never made, and the expected text
            // carries that path in native separators.
            QVERIFY(QFile::link(drive, logo));
            unreadable = unreadable.arg(QDir::toNativeSeparators(drive));
        }
        if (kind == "loop") QVERIFY(QFile::link(logo, logo));
        // qint64(2) << 30 is 2,147,483,648 bytes, well past the 256 MB bound, with picture bytes
        // at the start.
        if (kind == "huge") makeSparseFile(logo, qint64(2) << 30, pictureBytes(Qt::red));
        if (kind == "text") writeFile(logo, "not a picture\r");
        if (kind == "pipe") makePipe(logo);
        if (kind == "folder") QVERIFY(QDir().mkdir(logo));
        // Size and time are taken before load so the checks can show load changed neither.
        const qint64 size = QFileInfo(logo).size();
        const QDateTime modified = QFileInfo(logo).lastModified();
        if (kind == "read error")
            platform::SafeFile::setReadHookForTesting([](const QString&) {
                errno = EIO;
                return false;
            });
        const LogoFile::Loaded loaded = LogoFile::load();
        platform::SafeFile::setReadHookForTesting({});
        if (kind == "mode") QVERIFY(QFile::setPermissions(logo, QFile::ReadOwner));
        QCOMPARE(loaded.unreadable, unreadable);
        QCOMPARE(loaded.picture.isNull(), kind != "picture");
        QCOMPARE(QFileInfo(logo).size(), size);
        QCOMPARE(QFileInfo(logo).lastModified(), modified);
        // Links stay links, and loading did not create what they point to.
        if (kind == "dangling" || kind == "loop") {
            QVERIFY(QFileInfo(logo).isSymLink());
            QVERIFY(!QFileInfo::exists(drive));
        }
    }

    // A chosen file past the bound is not copied, and says why; the old logo stays.
    void chosenFilePastTheBoundIsRefused() {
        TempAppFolder folder;
        const QByteArray old = pictureBytes(Qt::blue);
        writeFile(Globals::LogoFilePath(), old);
        // One byte past the bound: the size alone refuses it, and the reason comes back through
        // why.
        makeSparseFile(folder.file("scan.png"), FileBounds::kPicture + 1, pictureBytes(Qt::red));
        QString why;
        QVERIFY(!LogoFile::install(folder.file("scan.png"), &why));
        QCOMPARE(why, "larger than 256 MB");
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
        QCOMPARE(filesIn(Globals::GetDataFolder()), QStringList{"logo"});
    }

    void missingChoiceChangesNothing() {
        TempAppFolder folder;
        const QByteArray old = pictureBytes(Qt::blue);
        writeFile(Globals::LogoFilePath(), old);
        QVERIFY(!LogoFile::install(folder.file("gone.png")));
        QVERIFY(!LogoFile::install(folder.path()));
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
    }
};

QTEST_GUILESS_MAIN(LogoFileTest)
#include "LogoFileTest.moc"
