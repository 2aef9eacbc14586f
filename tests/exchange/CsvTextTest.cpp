#include <QtTest>

#include "exchange/CsvText.h"

namespace {

// Every record of a text with the line it began on.
QList<QPair<int, QStringList>> records(const QString& text) {
    QList<QPair<int, QStringList>> out;
    CsvReader reader(text);
    QStringList fields;
    while (reader.next(fields)) out.append({reader.recordLine(), fields});
    return out;
}

}  // namespace

class CsvTextTest : public QObject {
    Q_OBJECT
private slots:
    void encodesOnlyWhatNeedsQuotes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Hammer"
                               << "Hammer";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks kept") << "  a b  "
                                     << "  a b  ";
        QTest::newRow("comma") << "Nuts, Bolts"
                               << "\"Nuts, Bolts\"";
        QTest::newRow("quote doubled") << "3/4\" pipe"
                                       << "\"3/4\"\" pipe\"";
        QTest::newRow("CR") << "a\rb"
                            << "\"a\rb\"";
        QTest::newRow("LF") << "a\nb"
                            << "\"a\nb\"";
        QTest::newRow("unicode") << "Öl – 5 €"
                                 << "Öl – 5 €";
    }
    void encodesOnlyWhatNeedsQuotes() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvText::field(text), field);
    }

    void readsRecords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<QList<int>>("lines");
        using L = QList<QStringList>;
        QTest::newRow("CR ends") << "a,b\rc,d\r" << L{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
        QTest::newRow("LF and CR LF")
            << "a\nb\r\nc" << L{{"a"}, {"b"}, {"c"}} << QList<int>{1, 2, 3};
        QTest::newRow("empty fields") << ",,\r" << L{{"", "", ""}} << QList<int>{1};
        QTest::newRow("trailing comma at end") << "a," << L{{"a", ""}} << QList<int>{1};
        QTest::newRow("blank line") << "a\r\rb" << L{{"a"}, {""}, {"b"}} << QList<int>{1, 2, 3};
        QTest::newRow("quoted comma and quote")
            << "\"Nuts, Bolts\",\"say \"\"hi\"\"\"\r" << L{{"Nuts, Bolts", "say \"hi\""}}
            << QList<int>{1};
        QTest::newRow("line breaks inside quotes kept, lines counted")
            << "\"a\rb\r\nc\nd\",x\rnext" << L{{"a\rb\r\nc\nd", "x"}, {"next"}} << QList<int>{1, 5};
        QTest::newRow("quote inside a field is text")
            << "3/4\" pipe,5" << L{{"3/4\" pipe", "5"}} << QList<int>{1};
        QTest::newRow("text after the closing quote belongs to the field")
            << "\"ab\"cd,e" << L{{"abcd", "e"}} << QList<int>{1};
        QTest::newRow("unclosed quote ends at its line")
            << "\"ab,c\rd" << L{{"ab,c"}, {"d"}} << QList<int>{1, 2};
        QTest::newRow("empty text") << "" << L{} << QList<int>{};
    }
    void readsRecords() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QList<int>, lines);
        const auto got = records(text);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].second, expected[i]);
            QCOMPARE(got[i].first, lines[i]);
        }
    }

    // A quote left open takes no other line into its record; one closed in time keeps its line
    // breaks.
    void unclosedQuoteEndsAtItsLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("recordFields");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<QList<bool>>("unclosed");
        using L = QList<QStringList>;
        using B = QList<bool>;
        QTest::newRow("never closed")
            << "\"Hammer,1\rSaw,2\rDrill,3\r" << 3 << L{{"Hammer,1"}, {"Saw", "2"}, {"Drill", "3"}}
            << B{true, false, false};
        QTest::newRow("never closed, on the last line") << "a,\"b" << 3 << L{{"a", "b"}} << B{true};
        QTest::newRow("closed only after a whole record")
            << "\"Hammer,1\rSaw,2,x\r\"Drill\",3,y\r" << 3
            << L{{"Hammer,1"}, {"Saw", "2", "x"}, {"Drill", "3", "y"}} << B{true, false, false};
        QTest::newRow("the next record opens with a quote")
            << "\"Hammer\r\"Saw, hand\",2,x\r" << 3 << L{{"Hammer"}, {"Saw, hand", "2", "x"}}
            << B{true, false};
        QTest::newRow("closed before a comma on a line as long as a record")
            << "\"a\rb\",c,d\r" << 3 << L{{"a\rb", "c", "d"}} << B{false};
        QTest::newRow("closed on a later line of text")
            << "a,\"one\rtwo, three\r\"\"four\"\"\",b\rc" << 3
            << L{{"a", "one\rtwo, three\r\"four\"", "b"}, {"c"}} << B{false, false};
        QTest::newRow("without a record length any closing counts")
            << "\"Hammer,1\rSaw,2,x\r\"Drill\",3\r" << 0 << L{{"Hammer,1\rSaw,2,x\rDrill\"", "3"}}
            << B{false};
    }
    void unclosedQuoteEndsAtItsLine() {
        QFETCH(QString, text);
        QFETCH(int, recordFields);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QList<bool>, unclosed);
        CsvReader reader(text, recordFields);
        QStringList fields;
        QList<QStringList> got;
        QList<bool> open;
        while (reader.next(fields)) {
            got << fields;
            open << reader.unclosedQuote();
        }
        QCOMPARE(got, expected);
        QCOMPARE(open, unclosed);
    }

    // Whatever a field holds, writing and reading give it back.
    void roundTrip() {
        const QStringList fields{"plain",    "a,b", "q\"uo\"te", "\"",        "line\rbreak",
                                 "crlf\r\n", "",    " ",         "Ünï©ødé 😀", ",\",\r\n"};
        const QString text =
            CsvText::line(fields) + CsvText::kLineEnd + CsvText::line({"x"}) + CsvText::kLineEnd;
        const auto got = records(text);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].second, fields);
        QCOMPARE(got[1].second, QStringList{"x"});
    }
};

QTEST_MAIN(CsvTextTest)
#include "CsvTextTest.moc"
