#include <QtTest>
#include <algorithm>

#include "platform/TextEncoding.h"
#include "platform/TextRows.h"

using platform::TextRows;
using namespace Qt::StringLiterals;

// Every cell reads back as the text it was given, or, for stored bytes, as reading stored text
// makes of them; a cell's end mark can never be forged by a text.
class TextRowsTest : public QObject {
    Q_OBJECT
private slots:
    void cellsReadBackAsGiven_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << QStringList{"Hammer", "Tools", "12"};
        QTest::newRow("empty cells keep their places") << QStringList{"", "b", "", ""};
        QTest::newRow("beyond ASCII") << QStringList{"Caf\u00e9 \u2615", "\U0001F600", "\uFFFF"};
        QTest::newRow("leading byte-order mark") << QStringList{"\uFEFFTools", "x"};
        QTest::newRow("no cells") << QStringList{};
        // Cells of every length up to two words, so that end marks fall at every place of the
        // eight bytes a row is read by, among bytes of 0x7F, 0x80, 0xFE and 0x01 that come near
        // an end mark's bits.
        QStringList lengths;
        for (int length = 0; length <= 17; ++length)
            lengths << QString(length, QChar(u"a\u007F\u0080\u00FE\u0001\u07FF"[length % 6]));
        QTest::newRow("every length") << lengths;
    }
    void cellsReadBackAsGiven() {
        QFETCH(QStringList, cells);
        TextRows rows;
        rows.addCell(u"before");
        rows.endRow();
        for (const QString& text : cells) rows.addCell(text);
        rows.endRow();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(TextRows::cellCount(rows.row(1)), cells.size());
        for (int c = 0; c < cells.size(); ++c) QCOMPARE(rows.cell(1, c), cells[c]);
        QCOMPARE(rows.cell(1, cells.size()), QString());
        QCOMPARE(rows.cell(0, 0), QString("before"));
        QCOMPARE(TextRows::cell(TextRows::rowOf(cells), 0), cells.value(0));
    }

    void storedBytesReadAsStoredText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("Red Apple");
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9");
        QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBFTools");
        QTest::newRow("no UTF-8") << QByteArray("Caf\xE9");
        QTest::newRow("the end mark's byte inside") << QByteArray(
            "a\xFF"
            "b");
    }
    void storedBytesReadAsStoredText() {
        QFETCH(QByteArray, bytes);
        TextRows rows;
        rows.addStoredUtf8(bytes);
        rows.addStoredUtf8("next");
        rows.endRow();
        QCOMPARE(TextRows::cellCount(rows.row(0)), 2);
        QCOMPARE(rows.cell(0, 0), platform::TextEncoding::decodeStoredUtf8(bytes));
        QCOMPARE(rows.cell(0, 1), QString("next"));
    }

    // A long set is held in several blocks; every row reads back from the set and from the
    // blocks it gives up, and the set is empty afterwards.
    void rowsReadBackAcrossBlocks() {
        const auto text = [](int row) {
            return QStringLiteral("item %1 ").arg(row) + QString(row % 50, QLatin1Char('y'));
        };
        constexpr int kRows = 60000;
        TextRows rows;
        for (int row = 0; row < kRows; ++row) {
            rows.addCell(text(row));
            rows.addCell(u"");
            rows.endRow();
        }
        QCOMPARE(rows.size(), kRows);
        for (int row = 0; row < kRows; ++row)
            if (rows.cell(row, 0) != text(row) || TextRows::cellCount(rows.row(row)) != 2)
                QFAIL(qPrintable(QStringLiteral("row %1").arg(row)));

        const TextRows::Blocks taken = rows.take();
        QVERIFY(rows.isEmpty());
        QVERIFY(taken.blocks.size() > 1);
        QCOMPARE(taken.rowsUpTo.size(), taken.blocks.size());
        QCOMPARE(taken.rowsUpTo.back(), kRows);
        qsizetype row = 0;
        for (size_t block = 0; block < taken.blocks.size(); ++block) {
            qsizetype start = 0;
            for (; row < taken.rowsUpTo[block]; ++row) {
                const qsizetype end = taken.ends[static_cast<size_t>(row)];
                const QByteArrayView bytes(taken.blocks[block].constData() + start, end - start);
                if (TextRows::cell(bytes, 0) != text(static_cast<int>(row)))
                    QFAIL(qPrintable(QStringLiteral("row %1 in block %2").arg(row).arg(block)));
                start = end;
            }
            QCOMPARE(start, taken.blocks[block].size());
        }
    }

    // A row longer than a block, first in the set or after a block was closed, and a row whose
    // cells each take much of a block, read back whole before and after the set is given up.
    void rowsLongerThanABlock() {
        const qsizetype block = TextRows::kBlockBytes;
        const QList<QStringList> given = {
            {QString(block * 5 / 2, QLatin1Char('a')), u"after"_s},
            {u"short"_s},
            {QString(block * 3 / 5, QLatin1Char('b')), QString(block * 3 / 5, QLatin1Char('c')),
             QString(block * 3 / 5, QLatin1Char('d'))},
            {u"short again"_s, QString()},
            {QString(block * 2, QLatin1Char('e'))},
            {u"last"_s}};
        TextRows rows;
        for (const QStringList& cells : given) {
            for (const QString& cell : cells) rows.addCell(cell);
            rows.endRow();
        }
        const auto check = [&given](const auto& cellOf) {
            for (qsizetype row = 0; row < given.size(); ++row)
                for (qsizetype column = 0; column < given[row].size(); ++column)
                    if (cellOf(row, int(column)) != given[row][column])
                        QFAIL(qPrintable(QStringLiteral("row %1 cell %2").arg(row).arg(column)));
        };
        check([&rows](qsizetype row, int column) { return rows.cell(row, column); });

        const TextRows::Blocks taken = rows.take();
        QCOMPARE(taken.rowsUpTo.back(), given.size());
        check([&taken](qsizetype row, int column) {
            const auto block = static_cast<size_t>(
                std::upper_bound(taken.rowsUpTo.begin(), taken.rowsUpTo.end(), row) -
                taken.rowsUpTo.begin());
            const qsizetype first = block == 0 ? 0 : taken.rowsUpTo[block - 1];
            const qsizetype start = row == first ? 0 : taken.ends[size_t(row - 1)];
            return TextRows::cell(QByteArrayView(taken.blocks[block].constData() + start,
                                                 taken.ends[size_t(row)] - start),
                                  column);
        });
        // No block keeps much more room than it holds.
        for (const QByteArray& bytes : taken.blocks)
            QVERIFY2(bytes.capacity() - bytes.size() <= block / 16 + 16,
                     qPrintable(QString::number(bytes.capacity() - bytes.size())));
    }
};

QTEST_GUILESS_MAIN(TextRowsTest)
#include "TextRowsTest.moc"
