#include <QImage>
#include <QtTest>

#include "platform/SafeFile.h"
#include "store/Globals.h"
#include "store/LogoFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/TestPictures.h"

class LogoFileTest : public QObject {
    Q_OBJECT
private slots:
    void installCopiesTheChosenFileByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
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
        QVERIFY(LogoFile::install(Globals::LogoFilePath()));
        QCOMPARE(readFile(Globals::LogoFilePath()), old);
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
