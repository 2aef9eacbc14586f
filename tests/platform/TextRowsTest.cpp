#include <QtTest>

#include "platform/TextEncoding.h"
#include "platform/TextRows.h"

using platform::TextRows;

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
};

QTEST_GUILESS_MAIN(TextRowsTest)
#include "TextRowsTest.moc"
