#include <QtTest>

#include "platform/PageSetupText.h"
#include "platform/RecordingCanvas.h"

using platform::PageSetupText;
using platform::RecordingCanvas;

class PrintCanvasTest : public QObject {
    Q_OBJECT
private slots:
    // At size 10 the recording measures 6 points a character.
    void wrapBreaksBetweenWordsThenCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "abc def" << 1000.0 << QStringList{"abc def"};
        QTest::newRow("between words") << "abc def ghi" << 42.0 << QStringList{"abc def", "ghi"};
        QTest::newRow("indent kept") << "   Repair" << 60.0 << QStringList{"   Repair"};
        QTest::newRow("long word") << "abcdefghij" << 24.0 << QStringList{"abcd", "efgh", "ij"};
        QTest::newRow("line ends") << "a\rb\r\nc\n" << 100.0 << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << "" << 100.0 << QStringList{""};
        QTest::newRow("empty lines kept") << "a\r\rb" << 100.0 << QStringList{"a", "", "b"};
        QTest::newRow("narrower than a character") << "ab" << 1.0 << QStringList{"a", "b"};
    }
    void wrapBreaksBetweenWordsThenCharacters() {
        QFETCH(QString, text);
        QFETCH(double, width);
        RecordingCanvas canvas;
        canvas.setFont("Geneva", 10);
        QTEST(canvas.wrap(text, width), "lines");
    }

    void recordsPagesAndBoxes() {
        RecordingCanvas canvas(QSizeF(300, 400), 300);
        canvas.setFont("Geneva", 10, true);
        canvas.drawText(5, 6, "ab\rcdef");
        canvas.newPage();
        canvas.drawPicture(QImage(30, 20, QImage::Format_RGB32), 1, 2);
        QCOMPARE(canvas.pages, 2);
        QCOMPARE(canvas.texts(1).first().box, QRectF(5, 6, 24, 24));
        QVERIFY(canvas.texts(1).first().bold);
        QCOMPARE(canvas.pictures(2).first().box, QRectF(1, 2, 30, 20));
        QCOMPARE(canvas.resolution(), 300);
    }

    void pageSetupTextRoundTrip() {
        const PageSetupText setup{"Office",
                                  QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                              QMarginsF(10, 12.5, 10, 8), QPageLayout::Millimeter)};
        const std::optional<PageSetupText> read = PageSetupText::read(setup.text());
        QVERIFY(read);
        QCOMPARE(read->printerName, QString("Office"));
        QVERIFY(read->layout.isEquivalentTo(setup.layout));
        QCOMPARE(read->layout.margins(), setup.layout.margins());
    }

    void pageSetupTextThatDoesNotReadIsNone_data() {
        QTest::addColumn<QString>("text");
        const QString good = PageSetupText{"", QPageLayout()}.text();
        QTest::newRow("empty") << "";
        QTest::newRow("other version") << QString(good).replace("PageSetup 1", "PageSetup 2");
        QTest::newRow("no margins") << good.left(good.indexOf("\nmargins="));
        QTest::newRow("not a number") << QString(good).replace("orientation=0", "orientation=x");
        QTest::newRow("size not finite") << QString(good).replace("size=", "size=nan,");
    }
    void pageSetupTextThatDoesNotReadIsNone() {
        QFETCH(QString, text);
        QVERIFY(!PageSetupText::read(text));
    }
};

QTEST_MAIN(PrintCanvasTest)
#include "PrintCanvasTest.moc"
