/*
 * Checks that text files with carriage-return line ends are read and written as the program
 * expects. readLines splits on CR alone: CR LF counts as one end, and a lone LF ends no line and
 * is dropped. readAll keeps the CRs and drops the LFs. writeLines writes UTF-8 with no byte-order
 * mark and ends every line, the last included, with CR. Both readers take a byte bound and give no
 * value for a missing file or one past the bound. Bytes that are not UTF-8 read as Latin-1. Each
 * case writes its bytes into a fresh TempAppFolder through put, then reads them back.
 */
#include <QtTest>

#include "platform/TextFile.h"
#include "support/TempAppFolder.h"

using platform::TextFile;

namespace {

// Far more than any file these tests write.
constexpr qint64 kBound = 4096;

// Writes the bytes raw, replacing any earlier content. A failed open marks the case failed and
// returns from put only.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TextFileTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs the raw bytes on disk with the lines readLines must give for them.
    void readsThePiecesBetweenCarriageReturns_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("each line ended") << QByteArray("12\r3.5\r") << QStringList{"12", "3.5"};
        QTest::newRow("last line not ended") << QByteArray("12\r3.5") << QStringList{"12", "3.5"};
        QTest::newRow("CR LF ends") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        // The LF is dropped, not kept, so "a\nb\r" joins into the one line "ab".
        QTest::newRow("LF alone ends no line") << QByteArray("a\nb\r") << QStringList{"ab"};
        QTest::newRow("empty lines kept")
            << QByteArray("a\r\r\rb\r") << QStringList{"a", "", "", "b"};
        QTest::newRow("one empty line") << QByteArray("\r") << QStringList{""};
        // No bytes give an empty list, unlike a lone CR, which gives one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9\r")
                               << QStringList{QStringLiteral("Café")};
        // The fallback applies to the whole file: 0xE9 reads as é and 0xA3 as £, since neither
        // starts a valid UTF-8 sequence here.
        QTest::newRow("not UTF-8 reads as Latin-1")
            << QByteArray("Caf\xe9\r\xa3 5\r")
            << QStringList{QStringLiteral("Café"), QStringLiteral("£ 5")};
        // The three bytes EF BB BF ahead of the first line are dropped, so the first line reads
        // "7", not a mark followed by 7.
        QTest::newRow("byte-order mark dropped") << QByteArray(
                                                        "\xef\xbb\xbf"
                                                        "7\r")
                                                 << QStringList{"7"};
    }
    // Even the empty file must give a value; only the list inside it may be empty.
    void readsThePiecesBetweenCarriageReturns() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        TempAppFolder folder;
        put(folder.file("file"), bytes);
        const std::optional<QStringList> read = TextFile::readLines(folder.file("file"), kBound);
        QVERIFY(read);
        QCOMPARE(*read, lines);
    }

    void readAllKeepsCarriageReturnsAndDropsLineFeeds() {
        TempAppFolder folder;
        // The file holds "\r\n\r\n": dropping the LFs leaves "\r\r", so the empty line between
        // keeps its place. 0xE9 shows that the Latin-1 fallback holds for readAll as well.
        put(folder.file("record"), "Receipt: AB\r\n\r\nTotal:: 5\xe9\r\n");
        const std::optional<QString> text = TextFile::readAll(folder.file("record"), kBound);
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("Receipt: AB\r\rTotal:: 5é\r"));
    }

    // A missing file gives no value rather than an empty list or an empty text, so callers can
    // tell "absent" from "empty".
    void missingFileOrOnePastTheBoundReadsAsNone() {
        TempAppFolder folder;
        QVERIFY(!TextFile::readLines(folder.file("missing"), kBound));
        QVERIFY(!TextFile::readAll(folder.file("missing"), kBound));
        // kBound bytes of 'a' plus one CR make 4097 bytes, exactly one past the bound, so both
        // readers refuse the file.
        put(folder.file("past"), QByteArray(kBound, 'a') + '\r');
        QVERIFY(!TextFile::readLines(folder.file("past"), kBound));
        QVERIFY(!TextFile::readAll(folder.file("past"), kBound));
    }

    void writesUtf8LinesEachEndedByCarriageReturn_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("totals") << QStringList{"3", "12.5", "0.9"} << QByteArray("3\r12.5\r0.9\r");
        // No lines write zero bytes, while one empty line writes a single CR, so the two stay
        // apart on disk.
        QTest::newRow("no line") << QStringList{} << QByteArray();
        QTest::newRow("one empty line") << QStringList{""} << QByteArray("\r");
        QTest::newRow("empty lines inside")
            << QStringList{"Receipt: X", "", "--"} << QByteArray("Receipt: X\r\r--\r");
        QTest::newRow("no byte-order mark, UTF-8")
            << QStringList{QStringLiteral("Café €")} << QByteArray("Caf\xc3\xa9 \xe2\x82\xac\r");
    }
    void writesUtf8LinesEachEndedByCarriageReturn() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        TempAppFolder folder;
        const QString path = folder.file("file");
        // The older content is longer than every expected result, so any tail left behind by a
        // write that does not truncate would fail the byte comparison below.
        put(path, "an older and longer content\r");

        QVERIFY(TextFile::writeLines(path, lines));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // value_or gives a list no row expects, so a failed read fails the comparison instead of
        // passing silently.
        QCOMPARE(TextFile::readLines(path, kBound).value_or(QStringList{"unreadable"}), lines);
    }

    void writeIntoMissingFolderFails() {
        TempAppFolder folder;
        // The parent folders Revenue/Monthly do not exist under the temporary folder, and
        // writeLines is expected to report false instead of creating them.
        QVERIFY(!TextFile::writeLines(folder.file("Revenue/Monthly/12-2026"), {"0", "0"}));
    }
};

QTEST_MAIN(TextFileTest)
#include "TextFileTest.moc"
