#include <QtTest>

#include "platform/SafeFile.h"
#include "support/TempAppFolder.h"

using platform::SafeFile;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every name in the folder, hidden ones included.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

class SafeFileTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SafeFile::setBeforeReplaceHookForTesting({}); }

    void writesTheWholeContentAndLeavesNothingElse_data() {
        QTest::addColumn<bool>("hasOldFile");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << false << QByteArray("12\r3.5\r");
        QTest::newRow("longer old file") << true << QByteArray("1\r");
        QTest::newRow("empty content") << true << QByteArray();
    }
    void writesTheWholeContentAndLeavesNothingElse() {
        QFETCH(bool, hasOldFile);
        QFETCH(QByteArray, bytes);
        TempAppFolder folder;
        const QString path = folder.file("03-2026");
        if (hasOldFile) put(path, "old content that is longer\r");

        QVERIFY(SafeFile::write(path, bytes));
        QCOMPARE(contentOf(path), bytes);
        QCOMPARE(namesIn(folder.path()), QStringList{"03-2026"});
    }

    void temporaryFileIsHiddenBesideTheTargetAndCompleteBeforeTheReplace() {
        TempAppFolder folder;
        const QString path = folder.file("00000000003880115345");
        put(path, "old");
        QString seenTemp;
        SafeFile::setBeforeReplaceHookForTesting([&](const QString& tempPath) {
            seenTemp = tempPath;
            // While the temporary file is being filled the old file stays whole.
            return contentOf(tempPath) == "new content" && contentOf(path) == "old";
        });

        QVERIFY(SafeFile::write(path, "new content"));
        const QFileInfo temp(seenTemp);
        QVERIFY2(temp.fileName().startsWith('.'), qPrintable(temp.fileName()));
        QCOMPARE(temp.absolutePath(), QFileInfo(path).absolutePath());
        QVERIFY(!temp.exists());
        QCOMPARE(contentOf(path), QByteArray("new content"));
    }

    void failureBeforeTheReplaceKeepsTheOldFileAndRemovesTheTemporary() {
        TempAppFolder folder;
        const QString path = folder.file("Settings");
        put(path, "old");
        SafeFile::setBeforeReplaceHookForTesting([](const QString&) { return false; });

        QVERIFY(!SafeFile::write(path, "new"));
        QCOMPARE(contentOf(path), QByteArray("old"));
        QCOMPARE(namesIn(folder.path()), QStringList{"Settings"});
    }

    void missingFolderFailsWithoutCreatingIt() {
        TempAppFolder folder;
        QVERIFY(!SafeFile::write(folder.file("Revenue/Daily/12-14-2026"), "0\r0\r"));
        QVERIFY(namesIn(folder.path()).isEmpty());
    }

    void folderInTheWayFailsAndLeavesNoTemporary() {
        TempAppFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("Transactions"));
        QVERIFY(!SafeFile::write(folder.file("Transactions"), "text"));
        QVERIFY(QFileInfo(folder.file("Transactions")).isDir());
        QCOMPARE(namesIn(folder.path()), QStringList{"Transactions"});
    }

    void replacedFileKeepsItsPermissions() {
        TempAppFolder folder;
        const QString path = folder.file("export.csv");
        put(path, "old");
        const auto ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QVERIFY(QFile::setPermissions(path, ownerOnly));

        QVERIFY(SafeFile::write(path, "new"));
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }
};

QTEST_MAIN(SafeFileTest)
#include "SafeFileTest.moc"
