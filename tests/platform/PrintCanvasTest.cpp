/*
 * Checks text layout and printing through the platform canvases. RecordingCanvas measures and
 * records without a device, so its wrap results and recorded boxes can be traced character by
 * character. PainterCanvas draws into a QImage, so a control character can be compared pixel for
 * pixel with a blank. PageSetupText is checked by writing a page setup to text and reading it
 * back. It is also checked by damaging one part of good text at a time, where read must give none.
 */
#include <QPainter>
#include <QtTest>

#include "platform/PageSetupText.h"
#include "platform/PainterCanvas.h"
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
        QTest::addColumn<QStringList>("whole");
        QTest::addColumn<QStringList>("lines");
        // No whole texts: these rows break only by the ordinary rules.
        const QStringList none;
        QTest::newRow("fits") << "abc def" << 1000.0 << none << QStringList{"abc def"};
        // Width 42 holds seven characters, and "abc def" fills it exactly, so only "ghi" moves on.
        QTest::newRow("between words")
            << "abc def ghi" << 42.0 << none << QStringList{"abc def", "ghi"};
        QTest::newRow("indent kept") << "   Repair" << 60.0 << none << QStringList{"   Repair"};
        // Width 24 holds four characters, so a word longer than that is cut every four.
        QTest::newRow("long word")
            << "abcdefghij" << 24.0 << none << QStringList{"abcd", "efgh", "ij"};
        // Width 36 holds six characters: the three blanks and "abc" fill the first line, and
        // "defgh" takes five on the next.
        QTest::newRow("indent kept where a word breaks")
            << "   abcdefgh" << 36.0 << none << QStringList{"   abc", "defgh"};
        // Width 18 holds three characters, all taken by the indent, so the blanks go and the word
        // breaks as if unindented.
        QTest::newRow("indent dropped where it leaves no room for a character")
            << "   abcdef" << 18.0 << none << QStringList{"abc", "def"};
        // "\r", "\r\n" and "\n" each end one line, and a final line end adds no empty line after
        // it.
        QTest::newRow("line ends") << "a\rb\r\nc\n" << 100.0 << none << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << "" << 100.0 << none << QStringList{""};
        QTest::newRow("empty lines kept") << "a\r\rb" << 100.0 << none << QStringList{"a", "", "b"};
        // Every character is wider than 1 point, so each stands alone on its line rather than
        // vanishing.
        QTest::newRow("narrower than a character") << "ab" << 1.0 << none << QStringList{"a", "b"};
        // A width worked out as (w + 5) - 5 may come out a hair under w.
        QTest::newRow("sized to the text, rounding aside")
            << "$1,234.50" << (54.0 + 5 - 5) * (1 - 1e-15) << none << QStringList{"$1,234.50"};
        // The blanks before a word that fits a line only without them are dropped.
        QTest::newRow("blank before an amount")
            << " $1,234.50" << 54.0 << QStringList{"$1,234.50"} << QStringList{"$1,234.50"};
        // Width 108 holds 18 characters, so without whole texts the line would break inside the
        // time, after "2:07:09". With "2:07:09 PM" kept whole, the break falls before it instead.
        QTest::newRow("time kept whole")
            << "3/5/2024 @ 2:07:09 PM:" << 108.0 << QStringList{"3/5/2024", "2:07:09 PM"}
            << QStringList{"3/5/2024 @", "2:07:09 PM:"};
        // The "ab c" inside "xab" does not start a word, so it is not kept whole. The later "ab c"
        // starts one and fits four characters, so it moves to its own line.
        QTest::newRow("whole only where it starts a word")
            << "xab c ab c" << 24.0 << QStringList{"ab c"} << QStringList{"xab", "c", "ab c"};
        // Eight characters cannot fit in four, so the whole text is wrapped as though it were not
        // listed.
        QTest::newRow("too wide for a line breaks as it would")
            << "ab cdefg" << 24.0 << QStringList{"ab cdefg"} << QStringList{"ab", "cdef", "g"};
        // Width 66 holds eleven characters, exactly the whole text; the tab inside it counts as
        // one blank and comes out as one.
        QTest::newRow("whole text holding a tab")
            << "ID SKU\t2024-01" << 66.0 << QStringList{"SKU\t2024-01"}
            << QStringList{"ID", "SKU 2024-01"};
        QTest::newRow("tab is a blank") << "abc\tdef" << 24.0 << none << QStringList{"abc", "def"};
        // A character outside the basic plane is two UTF-16 units, 12 points here: a line
        // breaks before it or after it, never between its halves.
        QTest::newRow("emoji") << "Smiley\U0001F600\U0001F600\U0001F600\U0001F600pack" << 42.0
                               << none
                               << QStringList{"Smiley", "\U0001F600\U0001F600\U0001F600",
                                              "\U0001F600pack"};
        // Width 18 is three characters, but each of these takes two units, 12 points. After "ab"
        // (12 points) none fits beside another, so each goes alone.
        QTest::newRow("CJK Extension B")
            << "ab\U00020000\U00020001\U00020002" << 18.0 << none
            << QStringList{"ab", "\U00020000", "\U00020001", "\U00020002"};
        QTest::newRow("a character wider than the width stands whole")
            << "\U0001F600\U0001F600" << 6.0 << none << QStringList{"\U0001F600", "\U0001F600"};
        // The combining accent stays with its e, so the break falls before the e even though
        // "cafe" alone would fill four characters.
        QTest::newRow("a letter keeps its accent")
            << "cafe\u0301s" << 24.0 << none << QStringList{"caf", "e\u0301s"};
        // A lone high surrogate is kept as it is, and the carriage return still splits the text.
        QTest::newRow("lines of a text that is no valid UTF-16")
            << QString("ab") + QChar(0xD83D) + "\rcd" << 1000.0 << none
            << QStringList{QString("ab") + QChar(0xD83D), "cd"};
        // The literal is split after \x01 because a hex escape runs on through hex digits, so
        // "\x01b" would read as one character.
        QTest::newRow("control characters are blanks") << "a\x01"
                                                          "b\u0085c\vd"
                                                       << 1000.0 << none << QStringList{"a b c d"};
    }
    // Each row's text is wrapped at its width, with its whole texts, and compared against the
    // lines column.
    void wrapBreaksBetweenWordsThenCharacters() {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, whole);
        RecordingCanvas canvas;
        // Size 10 gives the six points a character that the row widths are worked from.
        canvas.setFont("Geneva", 10);
        QTEST(canvas.wrap(text, width, whole), "lines");
    }

    // On a device a tab takes a blank's room at every size, as does any other control
    // character, and prints as one, whatever draws through the canvas (receipts, the inventory
    // list, the sales report).
    void deviceTakesAControlCharacterForABlank_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("tab") << "\t";
        QTest::newRow("vertical tab") << "\v";
        QTest::newRow("U+0001") << "\x01";
    }
    // For each size, the text with the control character and the same text with a blank must
    // measure the same and draw identical pixels.
    void deviceTakesAControlCharacterForABlank() {
        QFETCH(QString, control);
        for (int size : {6, 10, 40}) {
            // Each drawing starts on a fresh white image of the same size, so any pixel difference
            // comes from the text alone.
            const auto drawn = [size](const QString& text, double& width) {
                QImage image(600, 80, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                platform::PainterCanvas canvas(painter, QSizeF(600, 80), 72, {});
                canvas.setFont("DejaVu Sans", size);
                width = canvas.textWidth(text);
                canvas.drawText(0, 0, text);
                return image;
            };
            double withControl = 0;
            double withBlank = 0;
            const QImage a = drawn("Blue" + control + "Widget", withControl);
            const QImage b = drawn("Blue Widget", withBlank);
            // Widths are compared exactly, not within a tolerance.
            QCOMPARE(withControl, withBlank);
            QVERIFY(a == b);
        }
    }

    void recordsPagesAndBoxes() {
        RecordingCanvas canvas(QSizeF(300, 400), 300);
        canvas.setFont("Geneva", 10, true);
        // Two lines, the widest "cdef" at four characters of 6 points, give a box 24 wide and 24
        // high at (5, 6).
        canvas.drawText(5, 6, "ab\rcdef");
        canvas.newPage();
        canvas.drawPicture(QImage(30, 20, QImage::Format_RGB32), 1, 2);
        // newPage makes a second page, and pages count from 1, so the text is on page 1 and the
        // picture on page 2.
        QCOMPARE(canvas.pages, 2);
        QCOMPARE(canvas.texts(1).first().box, QRectF(5, 6, 24, 24));
        QVERIFY(canvas.texts(1).first().bold);
        QCOMPARE(canvas.pictures(2).first().box, QRectF(1, 2, 30, 20));
        // resolution reports what the constructor was given.
        QCOMPARE(canvas.resolution(), 300);
    }

    void pageSetupTextRoundTrip() {
        const PageSetupText setup{"Office",
                                  QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                              QMarginsF(10, 12.5, 10, 8), QPageLayout::Millimeter)};
        const std::optional<PageSetupText> read = PageSetupText::read(setup.text());
        QVERIFY(read);
        QCOMPARE(read->printerName, QString("Office"));
        // Margins are compared on their own as well, so the fractional 12.5 must come back as it
        // was written.
        QVERIFY(read->layout.isEquivalentTo(setup.layout));
        QCOMPARE(read->layout.margins(), setup.layout.margins());
    }

    void pageSetupTextThatDoesNotReadIsNone_data() {
        QTest::addColumn<QString>("text");
        // Each row below damages one part of this text, leaving the rest as written.
        const QString good = PageSetupText{"", QPageLayout()}.text();
        QTest::newRow("empty") << "";
        QTest::newRow("other version") << QString(good).replace("PageSetup 1", "PageSetup 2");
        // Cuts the text where the margins line begins, dropping it and all that follows.
        QTest::newRow("no margins") << good.left(good.indexOf("\nmargins="));
        QTest::newRow("not a number") << QString(good).replace("orientation=0", "orientation=x");
        // Puts nan before the first size value.
        QTest::newRow("size not finite") << QString(good).replace("size=", "size=nan,");
    }
    void pageSetupTextThatDoesNotReadIsNone() {
        QFETCH(QString, text);
        QVERIFY(!PageSetupText::read(text));
    }
};

QTEST_MAIN(PrintCanvasTest)
#include "PrintCanvasTest.moc"
