/*
 * Checks SafeFile's writes and reads on real files in a temporary app folder. A write fills a
 * hidden temporary file beside the target and then replaces the target with it. A hook set with
 * setBeforeReplaceHookForTesting sees the temporary path just before the replace, and returning
 * false makes the write fail there. Reads accept only regular files and stop at a byte limit; the
 * rows cover pipes, folders, devices, symbolic links, loops of links and permissions. The hook is
 * shared static state, so cleanup clears it after every test function.
 */
#include <unistd.h>

#include <QtTest>

#include "platform/SafeFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::SafeFile;

// Lets ReadOutcome values stand in a data column.
Q_DECLARE_METATYPE(SafeFile::ReadOutcome)

namespace {

// A file that cannot be opened, a missing one included, comes back as an empty array.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY marks the test failed but returns only from this helper, so the caller goes on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every name in the folder, hidden ones included.
QStringList namesIn(const QString& folder) {
    // Sorted by name so the lists compare in a fixed order; hidden entries count, so a leftover
    // dot-named temporary file would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

class SafeFileTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function so a hook set in one never reaches the next.
    void cleanup() { SafeFile::setBeforeReplaceHookForTesting({}); }

    void writesTheWholeContentAndLeavesNothingElse_data() {
        QTest::addColumn<bool>("hasOldFile");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << false << QByteArray("12\r3.5\r");
        // The old file is longer than the new content, so any of its tail left behind would show
        // in the compare.
        QTest::newRow("longer old file") << true << QByteArray("1\r");
        // Empty content must still replace the old file with an empty one.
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
        // Only the target remains: no temporary file is left.
        QCOMPARE(namesIn(folder.path()), QStringList{"03-2026"});
    }

    void temporaryFileIsHiddenBesideTheTargetAndCompleteBeforeTheReplace() {
        TempAppFolder folder;
        const QString path = folder.file("00000000003880115345");
        put(path, "old");
        QString seenTemp;
        // The hook's result decides whether the write goes on, so it doubles as a check of the
        // state just before the replace.
        SafeFile::setBeforeReplaceHookForTesting([&](const QString& tempPath) {
            seenTemp = tempPath;
            // While the temporary file is being filled the old file stays whole.
            return contentOf(tempPath) == "new content" && contentOf(path) == "old";
        });

        QVERIFY(SafeFile::write(path, "new content"));
        const QFileInfo temp(seenTemp);
        // A leading dot hides the name on Unix-like systems; the name is printed if the check
        // fails.
        QVERIFY2(temp.fileName().startsWith('.'), qPrintable(temp.fileName()));
        QCOMPARE(temp.absolutePath(), QFileInfo(path).absolutePath());
        // The temporary file is gone once the write returns.
        QVERIFY(!temp.exists());
        QCOMPARE(contentOf(path), QByteArray("new content"));
    }

    void failureBeforeTheReplaceKeepsTheOldFileAndRemovesTheTemporary() {
        TempAppFolder folder;
        const QString path = folder.file("Settings");
        put(path, "old");
        // Refusing at the hook stands for any failure between filling the temporary file and the
        // replace.
        SafeFile::setBeforeReplaceHookForTesting([](const QString&) { return false; });

        QVERIFY(!SafeFile::write(path, "new"));
        QCOMPARE(contentOf(path), QByteArray("old"));
        // The temporary file was removed again.
        QCOMPARE(namesIn(folder.path()), QStringList{"Settings"});
    }

    void missingFolderFailsWithoutCreatingIt() {
        TempAppFolder folder;
        // Two levels of folder are missing; the write fails and neither is made.
        QVERIFY(!SafeFile::write(folder.file("Revenue/Daily/12-14-2026"), "0\r0\r"));
        QVERIFY(namesIn(folder.path()).isEmpty());
    }

    void folderInTheWayFailsAndLeavesNoTemporary() {
        TempAppFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("Transactions"));
        // A folder at the target's name is not replaced, and no temporary file is left beside it.
        QVERIFY(!SafeFile::write(folder.file("Transactions"), "text"));
        QVERIFY(QFileInfo(folder.file("Transactions")).isDir());
        QCOMPARE(namesIn(folder.path()), QStringList{"Transactions"});
    }

    // Only a regular file is read: a pipe would hold the reader until a writer came, and a
    // folder or a device is no file of ours. Each reads as a file that cannot be read, at once.
    void readsOnlyRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
        QTest::newRow("missing") << "missing";
    }
    void readsOnlyRegularFiles() {
        QFETCH(QString, kind);
        TempAppFolder folder;
        QString path = folder.file("12-14-2026");
        if (kind == "pipe") makePipe(path);
        if (kind == "folder") QVERIFY(QDir(folder.path()).mkdir("12-14-2026"));
        // A device lies outside the folder, so the path is swapped for one.
        if (kind == "device") path = "/dev/zero";

        // Each read gives none for all four kinds, the missing path included.
        QVERIFY(!SafeFile::readBounded(path, 8));
        QVERIFY(!SafeFile::readUpTo(path, 8));
        QVERIFY(!SafeFile::readWhole(path, 8));
        // isOtherThanFile tells that something is there but is no regular file, so only the
        // missing path gives false.
        QCOMPARE(SafeFile::isOtherThanFile(path), kind != "missing");
    }

    void aPipeIsNeverReplaced() {
        TempAppFolder folder;
        const QString path = folder.file("Quorvel Settings.bin");
        makePipe(path);
        // The write fails rather than putting a regular file where the pipe is.
        QVERIFY(!SafeFile::write(path, "settings"));
        QVERIFY(SafeFile::isOtherThanFile(path));
        // QDir::System is needed for the pipe itself to be listed; the listing shows it alone,
        // with no temporary file.
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"Quorvel Settings.bin"});
    }

    // A read with a limit takes no more than the limit, whatever the file's size, and says
    // whether it had the whole file.
    void readUpToStopsAtItsLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("whole");
        QTest::newRow("smaller") << qint64(5) << qint64(8) << true;
        QTest::newRow("exactly the limit") << qint64(8) << qint64(8) << true;
        QTest::newRow("one byte more") << qint64(9) << qint64(8) << false;
        QTest::newRow("empty") << qint64(0) << qint64(8) << true;
        // A 200 MB file against a 1 MiB limit: the read takes 1,048,576 bytes and says it is not
        // whole.
        QTest::newRow("200 MB") << qint64(200) * 1000 * 1000 << (qint64(1) << 20) << false;
    }
    void readUpToStopsAtItsLimit() {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, whole);
        TempAppFolder folder;
        const QString path = folder.file("00000000003880115345");
        // The file starts with as much of "Receipt: X\r" as its size allows, so short files hold
        // only a prefix.
        makeSparseFile(path, size, QByteArray("Receipt: X\r").left(int(size)));

        const std::optional<SafeFile::Part> part = SafeFile::readUpTo(path, limit);
        QVERIFY(part);
        QCOMPARE(part->whole, whole);
        // With 9 bytes and a limit of 8, eight bytes come back and whole is false; at exactly 8,
        // whole is true.
        QCOMPARE(part->bytes.size(), std::min(size, limit));
        // Checks the start of what was read against the same prefix, cut to what the read could
        // hold.
        QCOMPARE(part->bytes.left(11), QByteArray("Receipt: X\r").left(int(std::min(size, limit))));
    }

    // A whole read takes the file or, past its limit, nothing: a larger file is never read,
    // however large, nor is one that holds more by the time it is read.
    void readWholeTakesAllOrNothing_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("whole");
        QTest::newRow("smaller") << qint64(5) << true;
        QTest::newRow("exactly the limit") << qint64(8) << true;
        QTest::newRow("one byte more") << qint64(9) << false;
        QTest::newRow("empty") << qint64(0) << true;
        QTest::newRow("2 GiB") << (qint64(2) << 30) << false;
    }
    void readWholeTakesAllOrNothing() {
        QFETCH(qint64, size);
        QFETCH(bool, whole);
        TempAppFolder folder;
        const QString path = folder.file("logo");
        const QByteArray start("12345678");
        makeSparseFile(path, size, start.left(int(size)));

        // The limit is 8, the length of start.
        const std::optional<SafeFile::Part> part = SafeFile::readWhole(path, 8);
        QVERIFY(part);
        QCOMPARE(part->whole, whole);
        // Past the limit no bytes come back at all, not even the first eight.
        QCOMPARE(part->bytes, whole ? start.left(int(size)) : QByteArray());
        // readBounded gives the same bytes when the file fits and none when it does not.
        QCOMPARE(SafeFile::readBounded(path, 8), whole ? std::optional(part->bytes) : std::nullopt);
    }

    // A file reached through a symbolic link is replaced where the link leads, the temporary
    // file made beside it (a rename cannot cross drives); the link stays as it was.
    void linkStaysALinkAndItsFileIsWritten_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("targetExists");
        // ABS is replaced below by the target's absolute path.
        QTest::newRow("absolute link") << "ABS"
                                       << "elsewhere/settings.bin" << true;
        // Read from inside app, this relative text leads to the same target.
        QTest::newRow("relative link") << "../elsewhere/settings.bin"
                                       << "elsewhere/settings.bin" << true;
        // CHAIN makes the link lead to a middle link that leads to the target.
        QTest::newRow("link to a link") << "CHAIN"
                                        << "elsewhere/settings.bin" << true;
        // The target does not exist yet, so the write has to create it through the link.
        QTest::newRow("link to nothing yet") << "ABS"
                                             << "elsewhere/settings.bin" << false;
    }
    void linkStaysALinkAndItsFileIsWritten() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, targetExists);
        TempAppFolder folder;
        const QDir root(folder.path());
        QVERIFY(root.mkpath("app") && root.mkpath("elsewhere"));
        const QString targetPath = root.filePath(target);
        if (targetExists) put(targetPath, "old settings");
        const QString path = root.filePath("app/Quorvel Settings.bin");
        QString linkText = link == "ABS" ? targetPath : link;
        if (link == "CHAIN") {
            QVERIFY(QFile::link(targetPath, root.filePath("elsewhere/middle")));
            linkText = root.filePath("elsewhere/middle");
        }
        // ::symlink stores linkText exactly as given, so the relative row keeps its relative form.
        QVERIFY(::symlink(QFile::encodeName(linkText).constData(),
                          QFile::encodeName(path).constData()) == 0);
        QString seenTemp;
        SafeFile::setBeforeReplaceHookForTesting([&](const QString& tempPath) {
            seenTemp = tempPath;
            return true;
        });

        QVERIFY(SafeFile::write(path, "new settings"));

        QVERIFY(QFileInfo(path).isSymLink());
        // The link still names what it named before: the middle link for the chain, the target
        // otherwise.
        QCOMPARE(QFileInfo(path).symLinkTarget(),
                 QFileInfo(link == "CHAIN" ? linkText : targetPath).absoluteFilePath());
        QCOMPARE(contentOf(targetPath), QByteArray("new settings"));
        // The temporary file was made in the target's folder, not the link's.
        QCOMPARE(QFileInfo(seenTemp).absolutePath(), QFileInfo(targetPath).absolutePath());
        QVERIFY(QFileInfo(seenTemp).fileName().startsWith('.'));
        // The app folder holds only the link, with nothing made beside it.
        QCOMPARE(namesIn(root.filePath("app")), QStringList{"Quorvel Settings.bin"});
    }

    void linksThatLoopAreLeftAlone() {
        TempAppFolder folder;
        const QString a = folder.file("a");
        const QString b = folder.file("b");
        // a and b link to each other, so neither ever reaches a file.
        QVERIFY(QFile::link(b, a) && QFile::link(a, b));
        // Following the loop yields no target.
        QVERIFY(!SafeFile::linkTarget(a));
        QVERIFY(!SafeFile::write(a, "settings"));
        // The write failed without replacing the link.
        QCOMPARE(QFileInfo(a).symLinkTarget(), b);
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"a", "b"}));
    }

    void replacedFileKeepsItsPermissions() {
        TempAppFolder folder;
        const QString path = folder.file("export.csv");
        put(path, "old");
        // Read and write for the owner only.
        const auto ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QVERIFY(QFile::setPermissions(path, ownerOnly));

        QVERIFY(SafeFile::write(path, "new"));
        // The new file keeps the permissions the old one had.
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }

    // A file of the program's own that only it writes is read and written as the name in its
    // folder holds it, never through a link: a link there reads as no regular file, and a
    // write replaces the link itself, so the file it leads to is neither read nor changed and
    // nothing is made beside it. Anything else that is no regular file is never replaced.
    void aFileReadAndWrittenInPlaceNeverGoesThroughALink_data() {
        QTest::addColumn<QString>("there");
        QTest::addColumn<SafeFile::ReadOutcome>("read");
        QTest::addColumn<bool>("written");
        // Each row gives what is at the name, the read outcome expected with links refused, and
        // whether writing in place succeeds.
        QTest::newRow("a regular file") << "file" << SafeFile::ReadOutcome::Read << true;
        QTest::newRow("nothing") << "nothing" << SafeFile::ReadOutcome::Missing << true;
        QTest::newRow("a link to a file elsewhere")
            << "link" << SafeFile::ReadOutcome::NotAFile << true;
        QTest::newRow("a link to nothing elsewhere")
            << "dangling" << SafeFile::ReadOutcome::NotAFile << true;
        QTest::newRow("a folder") << "folder" << SafeFile::ReadOutcome::NotAFile << false;
        QTest::newRow("a named pipe") << "pipe" << SafeFile::ReadOutcome::NotAFile << false;
    }
    void aFileReadAndWrittenInPlaceNeverGoesThroughALink() {
        QFETCH(QString, there);
        QFETCH(SafeFile::ReadOutcome, read);
        QFETCH(bool, written);
        TempAppFolder folder;
        // A second folder outside the app folder, where a link's target lives.
        QTemporaryDir elsewhere;
        const QString path = folder.file(".note");
        const QString target = elsewhere.filePath("target");
        const auto ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        if (there == "file") {
            put(path, "old");
            QVERIFY(QFile::setPermissions(path, ownerOnly));
        }
        // Both link rows point at the same target, which only the link row creates.
        if (there == "link" || there == "dangling") QVERIFY(QFile::link(target, path));
        if (there == "link") put(target, "elsewhere");
        if (there == "folder") QVERIFY(QDir().mkdir(path));
        if (there == "pipe") makePipe(path);
        // Recorded so that anything made beside the target would show.
        const QStringList elsewhereBefore = namesIn(elsewhere.path());

        // Links are refused, so both link rows read as no regular file and give no bytes.
        const SafeFile::Checked checked = SafeFile::readChecked(path, 64, SafeFile::Links::Refuse);
        QCOMPARE(checked.outcome, read);
        QCOMPARE(checked.bytes, there == "file" ? QByteArray("old") : QByteArray());
        // A link is replaced by a regular file holding the new content; a folder or a pipe is left
        // as it is and the write fails.
        QCOMPARE(SafeFile::writeInPlace(path, "new"), written);

        const QFileInfo info(path);
        // After the call the name is a regular file, not a link, exactly when the write succeeded.
        QCOMPARE(!info.isSymLink() && info.isFile(), written);
        if (written) QCOMPARE(contentOf(path), QByteArray("new"));
        // An existing file keeps its owner-only permissions across the write.
        if (there == "file") QCOMPARE(QFile::permissions(path), ownerOnly);
        // The app folder still holds only the note itself.
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{".note"});
        QCOMPARE(namesIn(elsewhere.path()), elsewhereBefore);
        // The file the link led to still holds its old content.
        if (there == "link") QCOMPARE(contentOf(target), QByteArray("elsewhere"));
    }
};

QTEST_MAIN(SafeFileTest)
#include "SafeFileTest.moc"
