/*
 * Damages a closed SQLite database in place. It first asks SQLite, through its dbstat view, for
 * the page size, the page count and the table's root, middle leaf and first overflow page, then
 * closes the connection. It then overwrites the chosen bytes through QFile and checks that the
 * file's length is unchanged.
 */
#include "support/DamagedFile.h"

#include <sqlite3.h>

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Runs one query and returns the first column of its first row, or 0 when preparing fails or no
// row comes. A non-null text is bound as the only parameter; bound outlives the statement, as
// SQLITE_STATIC requires.
qint64 number(sqlite3* db, const QByteArray& sql, const QString& text = {}) {
    sqlite3_stmt* statement = nullptr;
    qint64 value = 0;
    const QByteArray bound = text.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        if (!text.isNull()) sqlite3_bind_text(statement, 1, bound.constData(), -1, SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

void damageInside(const QString& path, Damage damage, const QString& table) {
    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    const qint64 pageSize = number(db, "PRAGMA page_size");
    const qint64 pages = number(db, "PRAGMA page_count");
    const qint64 root =
        number(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", table);
    const qint64 leaves =
        number(db, "SELECT count(*) FROM dbstat WHERE name = ? AND pagetype = 'leaf'", table);
    const QByteArray middleLeaf =
        "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
        "ORDER BY path LIMIT 1 OFFSET " +
        QByteArray::number(leaves / 2);
    // With 7 leaves, leaves / 2 is 3, so the fourth leaf in path order is picked.
    const qint64 leaf = number(db, middleLeaf, table);
    const qint64 overflow = number(
        db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'overflow' ORDER BY path",
        table);
    sqlite3_close_v2(db);
    QVERIFY(pageSize > 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // Pages are counted from 1; the first one holds the header and the schema.
    qint64 first = 0;
    qint64 offset = 0;
    QByteArray bytes;
    if (damage == Damage::TableRoot || damage == Damage::TableLeaf) {
        first = damage == Damage::TableRoot ? root : leaf;
        QVERIFY(first > 1);
        QVERIFY(damage == Damage::TableRoot || leaves >= 3);
        bytes = QByteArray(pageSize, char(0xA5));
    } else if (damage == Damage::LeafCells) {
        first = leaf;
        QVERIFY(leaves >= 3);
        // Page n starts at (n - 1) * pageSize: with 4096-byte pages, page 3 starts at byte 8192.
        QVERIFY(file.seek((first - 1) * pageSize));
        const QByteArray page = file.read(pageSize);
        // A leaf's header is 8 bytes: the cell count at 3, where the cells start at 5.
        const auto word = [&page](int at) {
            return (quint8(page[at]) << 8) | quint8(page[at + 1]);
        };
        // A stored cell content start of 0 stands for 65536 in SQLite's page header.
        const qint64 cellsStart = word(5) == 0 ? 65536 : word(5);
        // The cell pointer array, two bytes per cell after the 8-byte header, must end before the
        // cells begin.
        QVERIFY(cellsStart >= 8 + 2 * word(3));
        // The middle third of the cells: the rows there lose their keys and fields, the rows
        // before and after them on the page still read.
        const qint64 span = (pageSize - cellsStart) / 3;
        offset = cellsStart + span;
        // A fixed seed makes the noise the same on every run.
        QRandomGenerator noise(36);
        for (qint64 i = 0; i < span; ++i) bytes.append(char(noise.bounded(256)));
    } else if (damage == Damage::Overflow) {
        first = overflow;
        QVERIFY(first > 1);
        bytes = QByteArray(pageSize, char(0xA5));
    } else {
        QVERIFY(pages >= 16);
        // Eight pages from pages / 2 - 4: with 32 pages, pages 12 to 19 are zeroed.
        first = pages / 2 - 4;
        bytes = QByteArray(8 * pageSize, '\0');
    }
    QVERIFY(file.seek((first - 1) * pageSize + offset));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    // Every write lands inside existing pages, so the size must not change.
    QCOMPARE(QFile(path).size(), size);
}
