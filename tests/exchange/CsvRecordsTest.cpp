#include <QRandomGenerator>
#include <QtTest>

#include "exchange/CsvRecords.h"
#include "exchange/CsvText.h"

namespace {

// What a record read gives: its fields, how its quotes closed and its lines.
struct Record {
    QStringList fields;
    CsvReader::Quoting quoting;
    int line;
    int endLine;
    bool operator==(const Record&) const = default;
};

QList<Record> wholeTextRecords(const QString& text) {
    QList<Record> out;
    CsvReader reader(text);
    QStringList fields;
    while (reader.next(fields))
        out.append({fields, reader.quoting(), reader.recordLine(), reader.recordEndLine()});
    return out;
}

QList<Record> recordsOf(CsvRecords& records) {
    QList<Record> out;
    while (records.next()) {
        QStringList fields;
        for (qsizetype at = 0; at < records.fieldCount(); ++at)
            fields << records.field(at).toString();
        out.append({fields, records.quoting(), records.recordLine(), records.recordEndLine()});
    }
    return out;
}

// Several megabytes of records as files hold them: every kind of line end, quoted fields over
// many lines and with doubled quotes, characters of several bytes, and one quoted field longer
// than the window the bytes are read in.
QString largeText(quint32 seed) {
    QRandomGenerator random(seed);
    static const QStringList pieces{"a",  "Zz", "é",    "😀",     "€", ",",  "\"",   "\"\"",
                                    "\r", "\n", "\r\n", "12.50", " ", "\t", "Łódź", "x\"y"};
    static const QStringList ends{"\r", "\n", "\r\n"};
    QString text;
    while (text.size() < 3'000'000) {
        QStringList fields;
        for (int f = int(random.bounded(1, 10)); f > 0; --f) {
            QString field;
            for (int p = int(random.bounded(0, 6)); p > 0; --p)
                field += pieces[random.bounded(pieces.size())];
            fields << (random.bounded(3) == 0 ? CsvText::field(field) : field);
        }
        text += fields.join(u',') + ends[random.bounded(ends.size())];
        if (text.size() > 1'500'000 && text.size() < 1'600'000)
            text += "long,\"" + QString(1'200'000, u'x') + "\r\n" + QString(900'000, u'y') + "\"\r";
    }
    return text;
}

}  // namespace

class CsvRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Read from its UTF-8 bytes a window at a time, a text gives the records, quoting and line
    // numbers CsvReader gives over the whole text: with a record longer than a window, a CR LF
    // where a window may end, a quote left open at the end or none, a byte-order mark before.
    void bytesReadAsTheWholeTextReads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("from");
        const QString large = largeText(79);
        QTest::newRow("large") << large << qsizetype(0);
        QTest::newRow("large, open quote at the end") << large + "a,\"b\r\nc\r" << qsizetype(0);
        QTest::newRow("large, no line end at the end") << large + "a,b" << qsizetype(0);
        QTest::newRow("CR LF all through")
            << QString("Name,xy\r\n").repeated(300'000) << qsizetype(0);
        QTest::newRow("one line") << QString("x,").repeated(800'000) << qsizetype(0);
        QTest::newRow("short") << QString("a,\"b\nc\",d\r\n\"e") << qsizetype(0);
        QTest::newRow("empty") << QString() << qsizetype(0);
        QTest::newRow("after a byte-order mark") << QString("a,b\rc") << qsizetype(3);
    }
    void bytesReadAsTheWholeTextReads() {
        QFETCH(QString, text);
        QFETCH(qsizetype, from);
        const QByteArray bytes = QByteArray(from, 'B') + text.toUtf8();
        CsvRecords records(bytes, from);
        const QList<Record> read = recordsOf(records);
        const QList<Record> whole = wholeTextRecords(text);
        QCOMPARE(read.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i)
            QVERIFY2(read[i] == whole[i], qPrintable(QString("record %1").arg(i)));
        QCOMPARE(records.done(), bytes.size());
        QCOMPARE(records.total(), bytes.size());
    }

    // Progress follows the records read, not the bytes decoded ahead of them: the import's
    // progress dialog shows from it.
    void progressFollowsTheRecordsRead() {
        const QByteArray bytes = QString("Łódź,€\r").repeated(1000).toUtf8();
        CsvRecords records(bytes, 0);
        QVERIFY(records.next());
        QVERIFY2(records.done() < bytes.size() / 100, qPrintable(QString::number(records.done())));
        while (records.next()) {
        }
        QCOMPARE(records.done(), bytes.size());
    }

    // A whole text is read as CsvReader reads it.
    void textReadsAsCsvReaderReads() {
        const QString text = largeText(7).left(200'000);
        CsvRecords records(text);
        QCOMPARE(recordsOf(records), wholeTextRecords(text));
    }
};

QTEST_GUILESS_MAIN(CsvRecordsTest)
#include "CsvRecordsTest.moc"
