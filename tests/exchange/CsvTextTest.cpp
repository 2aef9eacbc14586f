/*
 * Tests how CsvText writes fields and lines and how CsvReader reads records back, line numbers and
 * quoting included. The helper records() pairs each record CsvReader returns with the line it
 * began on. Data-driven slots pair each text with the fields, line numbers and, where given, the
 * quoting state expected of each record, and compare them in order. roundTrip writes awkward
 * fields with CsvText, reads them back with CsvReader and expects them unchanged.
 */
#include <QtTest>

#include "exchange/CsvText.h"

namespace {

// Every record of a text with the line it began on.
QList<QPair<int, QStringList>> records(const QString& text) {
    // `fields` is reused across calls to next(); recordLine() is read right after next() returns a
    // record, so it gives that record's first line.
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
    // A field is quoted only when it holds a comma, quote, CR or LF; blanks at either end and
    // non-ASCII text stay bare.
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
        // A quote inside is doubled and the whole field wrapped: 3/4" pipe becomes "3/4"" pipe".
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
        // One line number per expected record: the line its first character is on.
        QTest::addColumn<QList<int>>("lines");
        using L = QList<QStringList>;
        QTest::newRow("CR ends") << "a,b\rc,d\r" << L{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
        QTest::newRow("LF and CR LF")
            << "a\nb\r\nc" << L{{"a"}, {"b"}, {"c"}} << QList<int>{1, 2, 3};
        QTest::newRow("empty fields") << ",,\r" << L{{"", "", ""}} << QList<int>{1};
        // A comma just before the end of the text still ends a field, so "a," reads as two fields,
        // the last empty.
        QTest::newRow("trailing comma at end") << "a," << L{{"a", ""}} << QList<int>{1};
        // A blank line is not skipped: it reads as a record of one empty field and takes its line
        // number.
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
        QTest::newRow("doubled quotes and text after the closing quote")
            << "\"a\"\"b\"cd,\"e\"\"f\"\r\"g\"\"\"h" << L{{"a\"bcd", "e\"f"}, {"g\"h"}}
            << QList<int>{1, 2};
        QTest::newRow("a quote never closed takes the rest of the text")
            << "x\r\"ab,c\rd,e" << L{{"x"}, {"ab,c\rd,e"}} << QList<int>{1, 2};
        QTest::newRow("empty text") << "" << L{} << QList<int>{};
    }
    void readsRecords() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QList<int>, lines);
        const auto got = records(text);
        // Sizes are compared first so the loop below never indexes past `expected` or `lines`.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].second, expected[i]);
            QCOMPARE(got[i].first, lines[i]);
        }
    }

    // A quoted field runs to its closing quote whatever the lines it crosses hold; a record
    // whose quote never closes, or closes before other text on a later line, is marked with the
    // lines it took.
    void quotedFieldsRunToTheirClosingQuote_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("expected");
        // Quoting values are compared as ints, since the data columns hold QList<int>.
        QTest::addColumn<QList<int>>("quoting");
        // Two numbers per record, its first and its last line, so this list is twice as long as
        // `expected`.
        QTest::addColumn<QList<int>>("lines");
        using L = QList<QStringList>;
        using I = QList<int>;
        const int closed = int(CsvReader::Quoting::Closed);
        const int never = int(CsvReader::Quoting::NeverClosed);
        const int stray = int(CsvReader::Quoting::StrayClose);
        QTest::newRow("lines of many commas inside a field")
            << "Shirt,\"Cotton\rSizes: XS, S, M, L, XL, XXL, 3XL, 4XL, 5XL\r\nwash\",3\rNext"
            << L{{"Shirt", "Cotton\rSizes: XS, S, M, L, XL, XXL, 3XL, 4XL, 5XL\r\nwash", "3"},
                 {"Next"}}
            << I{closed, closed} << I{1, 3, 4, 4};
        QTest::newRow("first field over lines, shorter lines around")
            << "a\r\"Once upon\ra time\",b\rc" << L{{"a"}, {"Once upon\ra time", "b"}, {"c"}}
            << I{closed, closed, closed} << I{1, 1, 2, 3, 4, 4};
        QTest::newRow("a line that looks like a record of its own")
            << "\"one\r\"\"x\"\",y,z,w\",2" << L{{"one\r\"x\",y,z,w", "2"}} << I{closed} << I{1, 2};
        QTest::newRow("never closed") << "\"Hammer,1\rSaw,2\rDrill,3\r"
                                      << L{{"Hammer,1\rSaw,2\rDrill,3\r"}} << I{never} << I{1, 3};
        QTest::newRow("never closed, on the last line")
            << "a\rb,\"c" << L{{"a"}, {"b", "c"}} << I{closed, never} << I{1, 1, 2, 2};
        QTest::newRow("closed on a later line before other text")
            << "\"Hammer,1\rSaw,2\r\"Drill, cordless\",3\rNext"
            << L{{"Hammer,1\rSaw,2\rDrill", " cordless\"", "3"}, {"Next"}} << I{stray, closed}
            << I{1, 3, 4, 4};
        QTest::newRow("text after a closing quote on its own line")
            << "\"ab\"cd,e" << L{{"abcd", "e"}} << I{closed} << I{1, 1};
    }
    void quotedFieldsRunToTheirClosingQuote() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QList<int>, quoting);
        QFETCH(QList<int>, lines);
        CsvReader reader(text);
        QStringList fields;
        QList<QStringList> got;
        QList<int> quotes;
        QList<int> spans;
        while (reader.next(fields)) {
            got << fields;
            quotes << int(reader.quoting());
            spans << reader.recordLine() << reader.recordEndLine();
        }
        QCOMPARE(got, expected);
        QCOMPARE(quotes, quoting);
        QCOMPARE(spans, lines);
    }

    // Whatever a field holds, writing and reading give it back.
    void roundTrip() {
        // The fields cover a comma, quotes, a lone quote, a CR, a CR LF, empty, a single blank,
        // characters of several bytes and every special character together.
        const QStringList fields{"plain",    "a,b", "q\"uo\"te", "\"",        "line\rbreak",
                                 "crlf\r\n", "",    " ",         "Ünï©ødé 😀", ",\",\r\n"};
        // A second record after the first checks that the first ended at its written line end and
        // not inside a quoted field.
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
