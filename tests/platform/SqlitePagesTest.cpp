#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/SqlitePages.h"
#include "support/TestFiles.h"

using platform::SqlitePages;
using Type = SqlitePages::Value::Type;

Q_DECLARE_METATYPE(QList<int>)

namespace {

// A database with one table "t" of two rows written by SQLite: a short text and a blob of
// `blobSize` bytes, so that a large one spills into overflow pages.
void makeFile(const QString& path, int blobSize) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql =
        "PRAGMA page_size = 1024; CREATE TABLE t(a, b);"
        "INSERT INTO t VALUES ('short', x'01');"
        "INSERT INTO t VALUES ('long', zeroblob(" +
        QByteArray::number(blobSize) + "));";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

quint32 be32(const QByteArray& bytes, qint64 at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
}

}  // namespace

class SqlitePagesTest : public QObject {
    Q_OBJECT
private slots:
    // Records whose header does not add up are refused whole; one that does gives each value
    // whose bytes are at hand, and marks the rest lost.
    void decodesOnlyRecordsThatAddUp_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("types");
        // Header of 4 bytes: NULL, 8-bit integer 7, text of 2 bytes "hi", then the body.
        const QByteArray good = QByteArray::fromHex("0400011107") + "hi";
        QTest::newRow("whole") << good << 7 << 7
                               << QList<int>{int(Type::Null), int(Type::Integer), int(Type::Text)};
        QTest::newRow("last value beyond what is at hand")
            << good.left(5) << 5 << 7
            << QList<int>{int(Type::Null), int(Type::Integer), int(Type::Lost)};
        QTest::newRow("size longer than header and body") << good << 7 << 8 << QList<int>{};
        QTest::newRow("reserved serial type")
            << QByteArray::fromHex("020a") << 2 << 2 << QList<int>{};
        QTest::newRow("header longer than the record")
            << QByteArray::fromHex("7f00") << 2 << 2 << QList<int>{};
        QTest::newRow("header size of zero")
            << QByteArray::fromHex("0000") << 2 << 2 << QList<int>{};
        // A text of 2^62 bytes: its size must not wrap the sum round to the record's length.
        QTest::newRow("huge text length")
            << QByteArray::fromHex("0a") + QByteArray::fromHex("ffffffffffffffff0d") << 10 << 10
            << QList<int>{};
        QTest::newRow("varint runs past the header")
            << QByteArray::fromHex("0281") << 2 << 2 << QList<int>{};
    }
    void decodesOnlyRecordsThatAddUp() {
        QFETCH(QByteArray, record);
        QFETCH(int, available);
        QFETCH(int, size);
        QFETCH(QList<int>, types);
        const auto values = SqlitePages::decodeRecord(
            reinterpret_cast<const uchar*>(record.constData()), available, size);
        QCOMPARE(values.has_value(), !types.isEmpty());
        if (!values) return;
        QList<int> got;
        for (const SqlitePages::Value& value : *values) got.append(int(value.type));
        QCOMPARE(got, types);
        QCOMPARE(values->at(1).integer, 7);
        if (values->at(2).type == Type::Text) QCOMPARE(values->at(2).bytes, QByteArray("hi"));
    }

    // A blob on overflow pages reads whole; an overflow chain that loops back on itself, points
    // past the file or goes on past its last page costs the value, never the row or a hang, and
    // the page it broke at is told, also for a row the caller left out.
    void overflowChainsAreFollowedOnlyWhereTheyHold_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<quint32>("brokenAt");
        QTest::newRow("sound") << 0 << 0u;
        QTest::newRow("a link to itself") << 1 << 3u;
        QTest::newRow("a link past the file") << 2 << 3u;
        QTest::newRow("the last page linking on") << 3 << 6u;
    }
    void overflowChainsAreFollowedOnlyWhereTheyHold() {
        QFETCH(int, damage);
        QFETCH(quint32, brokenAt);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.db");
        makeFile(path, 5000);
        QByteArray bytes = readFile(path);
        // Table t's root (page 2) is a leaf; the long row's overflow chain runs from page 3 to
        // page 6.
        const qint64 first = 2 * 1024;
        const qint64 last = 5 * 1024;
        QCOMPARE(be32(bytes, first), quint32(4));
        QCOMPARE(be32(bytes, last), quint32(0));
        if (damage == 1) bytes.replace(first, 4, QByteArray::fromHex("00000003"));
        if (damage == 2) bytes.replace(first, 4, QByteArray::fromHex("00ffffff"));
        if (damage == 3) bytes.replace(last, 4, QByteArray::fromHex("00000002"));
        writeFile(path, bytes);

        SqlitePages pages;
        QVERIFY(pages.open(path));
        QVERIFY(pages.headerRead());
        QCOMPARE(pages.pageSize(), 1024);
        QCOMPARE(pages.kind(2), SqlitePages::PageKind::TableLeaf);
        SqlitePages::LeafDamage broken;
        const auto rows = pages.leafRows(2, {}, &broken);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        QCOMPARE(broken.pages, brokenAt == 0 ? QList<quint32>{} : QList<quint32>{brokenAt});
        QCOMPARE(rows->at(1).brokenAt, brokenAt);
        SqlitePages::LeafDamage leftOut;
        const auto noRow = [](qint64) { return false; };
        QCOMPARE(pages.leafRows(2, noRow, &leftOut)->size(), 0);
        QCOMPARE(leftOut.pages, broken.pages);
        QVERIFY(!pages.lostEnd());
        QCOMPARE(pages.text(rows->at(0).values[0]), QString("short"));
        QCOMPARE(rows->at(1).rowid, 2);
        QCOMPARE(pages.text(rows->at(1).values[0]), QString("long"));
        if (damage == 0) {
            QCOMPARE(rows->at(1).values[1].type, Type::Blob);
            QCOMPARE(rows->at(1).values[1].bytes, QByteArray(5000, '\0'));
        } else {
            QCOMPARE(rows->at(1).values[1].type, Type::Lost);
        }
    }

    // A page has the shape of an overflow page or a freelist trunk only where its first four
    // bytes name a page of the file, or none; a page past the file's end has no shape.
    void aPageIsLinkShapedOnlyByALinkWithinTheFile_data() {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("shaped");
        QTest::newRow("no link") << QByteArray::fromHex("00000000") << true;
        QTest::newRow("the file's last page") << QByteArray::fromHex("00000006") << true;
        QTest::newRow("the page after the last") << QByteArray::fromHex("00000007") << false;
        QTest::newRow("far past the file") << QByteArray::fromHex("ff000001") << false;
    }
    void aPageIsLinkShapedOnlyByALinkWithinTheFile() {
        QFETCH(QByteArray, link);
        QFETCH(bool, shaped);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.db");
        makeFile(path, 5000);
        QByteArray bytes = readFile(path);
        // The first overflow page of the long row, page 3.
        bytes.replace(2 * 1024, 4, link);
        writeFile(path, bytes);

        SqlitePages pages;
        QVERIFY(pages.open(path));
        QCOMPARE(pages.pageCount(), 6u);
        QCOMPARE(pages.linkShaped(3), shaped);
        QVERIFY(!pages.linkShaped(7));
    }

    // Another process cuts or extends the file after it was opened: a page the file no longer
    // holds reads as missing (never a fault), what it still holds reads as before, and the
    // change is told.
    void aFileChangedWhileOpenIsToldAndReadsOnlyWhatItHolds_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("blobWhole");
        QTest::addColumn<bool>("changed");
        // Page 1 the schema, page 2 the table's leaf, pages 3 to 6 the blob's overflow chain.
        QTest::newRow("untouched") << qint64(6 * 1024) << 2 << true << false;
        QTest::newRow("cut to nothing") << qint64(0) << -1 << false << true;
        QTest::newRow("cut to its first page") << qint64(1024) << -1 << false << true;
        QTest::newRow("cut inside a page") << qint64(1500) << -1 << false << true;
        QTest::newRow("cut inside the overflow chain") << qint64(4 * 1024) << 2 << false << true;
        QTest::newRow("grown") << qint64(8 * 1024) << 2 << true << true;
    }
    void aFileChangedWhileOpenIsToldAndReadsOnlyWhatItHolds() {
        QFETCH(qint64, size);
        QFETCH(int, rows);
        QFETCH(bool, blobWhole);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.db");
        makeFile(path, 5000);
        QCOMPARE(QFileInfo(path).size(), 6 * 1024);

        SqlitePages pages;
        QVERIFY(pages.open(path));
        QVERIFY(QFile::resize(path, size));

        QCOMPARE(pages.changed(), changed);
        const auto leaf = pages.leafRows(2);
        QCOMPARE(leaf.has_value(), rows >= 0);
        QCOMPARE(pages.kind(2),
                 rows >= 0 ? SqlitePages::PageKind::TableLeaf : SqlitePages::PageKind::Missing);
        QCOMPARE(pages.tableTree(2).unreadable.isEmpty(), rows >= 0);
        QCOMPARE(pages.tableTree(1).leaves.isEmpty(), size < 1024);
        pages.freePages();
        if (leaf) {
            QCOMPARE(leaf->size(), rows);
            QCOMPARE(pages.text(leaf->at(0).values[0]), QString("short"));
            QCOMPARE(leaf->at(1).values[1].type, blobWhole ? Type::Blob : Type::Lost);
        }
        // A read that came up short tells even once the file has its old length again.
        QVERIFY(QFile::resize(path, 6 * 1024));
        QCOMPARE(pages.changed(), changed && size < 6 * 1024);
    }

    // Without its header the page size is found from the pages themselves.
    void findsThePageSizeWithoutTheHeader() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.db");
        makeFile(path, 20000);
        QByteArray bytes = readFile(path);
        bytes.replace(0, 100, QByteArray(100, '\xee'));
        writeFile(path, bytes);

        SqlitePages pages;
        QVERIFY(pages.open(path));
        QVERIFY(!pages.headerRead());
        QCOMPARE(pages.pageSize(), 1024);
        QCOMPARE(pages.tableTree(1).leaves, QList<quint32>{1});
        QCOMPARE(pages.leafRows(2)->size(), 2);
    }
};

QTEST_GUILESS_MAIN(SqlitePagesTest)
#include "SqlitePagesTest.moc"
