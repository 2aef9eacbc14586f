#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <tuple>

#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"
#include "pos/InvoiceLayout.h"
#include "pos/ReceiptLayout.h"
#include "settings/SettingsCheck.h"
#include "store/Globals.h"
#include "support/PrintChecks.h"
#include "support/SampleReceipt.h"

using platform::RecordingCanvas;
using Drawn = RecordingCanvas::Drawn;

namespace {

// Letter paper, in points; the recording measures 6 points a character and 12 a line at 10.
const QSizeF kPage(612, 792);
constexpr double kLine = 12;

ReceiptStyle style(bool logo) {
    ReceiptStyle style;
    style.font = "Geneva";
    style.size = 10;
    if (logo) {
        style.logo = QImage(100, 50, QImage::Format_RGB32);
        style.logo.fill(Qt::black);
    }
    return style;
}

// No two texts drawn on one page share any area, and every text lies on the page (rounding
// aside).
void checkLaidOut(const RecordingCanvas& canvas) {
    checkOnPage(canvas, 0.01);
    checkNoOverlap(canvas);
}

// The texts drawn at x on every page, in drawing order.
QStringList textsAt(const RecordingCanvas& canvas, double x) {
    QStringList out;
    for (const Drawn& text : canvas.texts())
        if (qFuzzyCompare(text.box.left() + 1, x + 1)) out << text.text;
    return out;
}

// The texts drawn, column by column (the texts drawn from one left edge, in drawing order, so
// that a row broken over pages reads on), each column's words as one line of words.
QString wordsDrawn(const RecordingCanvas& canvas) {
    std::map<double, QStringList> columns;
    for (const Drawn& text : canvas.texts()) columns[text.box.left()] << text.text;
    QStringList out;
    for (const auto& [left, texts] : columns) out << texts.join(u' ').simplified();
    return out.join(" | ");
}

// What a sale's print must hold whatever the paper: the head, every item's amount and every
// total's label and value.
QStringList mustPrint(const ReceiptText& receipt, bool invoice) {
    QStringList out{receipt.companyName, receipt.dateText()};
    if (invoice) out << "Invoice ID: " + receipt.receiptId();
    for (const ReceiptItem& item : receipt.items) out << item.amount;
    for (const ReceiptRow& row : receipt.totalsRows())
        out << row.label.simplified() << row.value.simplified();
    out.removeAll(QString());
    return out;
}

QImage logoOf(QSize size) {
    QImage logo(size, QImage::Format_RGB32);
    logo.fill(Qt::black);
    return logo;
}

// A sale of `count` items, item i with the ID "PID<i>X", a name of `length` characters
// ("N<i> Item Longname Longname ...") and an amount in the millions.
ReceiptText longNameReceipt(int count, int length) {
    ReceiptText receipt = sampleReceipt(count);
    for (int i = 0; i < count; ++i) {
        ReceiptItem& item = receipt.items[i];
        const QString number = QString::number(i).rightJustified(3, u'0');
        item.id = "PID" + number + "X";
        item.name = ("N" + number + " Item" + QString(" Longname").repeated(length / 9 + 1))
                        .left(length)
                        .trimmed();
        item.amount = QString("$9,999,%1.99").arg(900 + i);
    }
    return receipt;
}

// What is written without its blanks and line ends.
QString unspaced(const QString& text) { return QString(text).remove(QRegularExpression("\\s")); }

// Whether `texts` stand in this order in one of the columns.
bool inOneColumn(const QStringList& columns, const QStringList& texts) {
    return std::any_of(columns.begin(), columns.end(), [&](const QString& column) {
        qsizetype from = 0;
        for (const QString& text : texts) {
            const qsizetype at = column.indexOf(unspaced(text), from);
            if (at < 0) return false;
            from = at + unspaced(text).size();
        }
        return true;
    });
}

}  // namespace

class ReceiptLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Globals::ResetAll();
    }
    void cleanup() { Globals::ResetAll(); }

    void receiptColumns_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("logo");
        for (int dpi : {72, 300})
            for (bool logo : {false, true})
                QTest::addRow("%d dpi%s", dpi, logo ? ", logo" : "") << dpi << logo;
    }
    // Every position is in points, so it is the same at any resolution.
    void receiptColumns() {
        QFETCH(int, dpi);
        QFETCH(bool, logo);
        RecordingCanvas canvas(kPage, dpi);
        ReceiptLayout::print(canvas, sampleReceipt(1).rows(false), style(logo));
        QCOMPARE(canvas.pages, 1);
        const double top = logo ? 50 + 15 : 0;
        if (logo) {
            QCOMPARE(canvas.pictures().size(), 1);
            QCOMPARE(canvas.pictures().first().box, QRectF(256, 0, 100, 50));
        }
        // The widest value, " $1,400.00", is 60 wide: the column is 80 wide and starts at 542.
        const double valueX = 612 - 80 + 10;
        const std::optional<Drawn> company = canvas.find("Corner Shop");
        QVERIFY(company);
        QCOMPARE(company->box.topLeft(), QPointF(0, top));
        const std::optional<Drawn> item = canvas.find("   Widget");
        const std::optional<Drawn> amount = canvas.find("$10.50");
        QVERIFY(item && amount);
        QCOMPARE(amount->box.topLeft(), QPointF(valueX, item->box.top()));
        // Company, empty, two address lines, empty, receipt, empty, date, separator: line 9.
        QCOMPARE(item->box.top(), top + 9 * kLine);
        const std::optional<Drawn> change = canvas.find(" $75.36");
        QVERIFY(change);
        QCOMPARE(change->box.topLeft(), QPointF(valueX, canvas.find("Change Due")->box.top()));
        QCOMPARE(canvas.texts().first().size, 10);
        checkLaidOut(canvas);
    }

    // A name too long for its column wraps under itself; its amount stays on its first line and
    // the next item starts below it with its own amount beside it.
    void longNameKeepsEveryValueBesideItsLabel() {
        RecordingCanvas canvas(kPage);
        ReceiptText receipt = sampleReceipt(1, QString("Extra long item name ").repeated(8));
        receipt.items << ReceiptItem{"None", "2", "Rope", "$4.00"};
        ReceiptLayout::print(canvas, receipt.rows(false), style(false));
        const std::optional<Drawn> longName = canvas.find("$10.50");
        QVERIFY(longName);
        const QList<Drawn> labels = canvas.texts();
        const auto wrapped = std::find_if(labels.begin(), labels.end(), [](const Drawn& text) {
            return text.text.startsWith("   Extra long");
        });
        QVERIFY(wrapped != labels.end());
        QVERIFY(wrapped->box.height() > kLine);
        QCOMPARE(longName->box.top(), wrapped->box.top());
        const std::optional<Drawn> rope = canvas.find("2 Rope");
        QCOMPARE(rope->box.top(), wrapped->box.bottom());
        QCOMPARE(canvas.find("$4.00")->box.top(), rope->box.top());
        checkLaidOut(canvas);
    }

    // A single piece keeps its indent of three blanks where its name is too long for the label
    // column and breaks between its characters (a name without blanks, as a Chinese one is): on
    // a 58 mm roll in 9 points, 40 such names each start indented on their first line and go on
    // unindented below, with nothing lost. The recording's own measures: no font of the machine
    // is needed.
    void singlePieceKeepsItsIndentWhereItsNameBreaks() {
        // A 58 mm roll's printable area with margins of 4 mm.
        RecordingCanvas canvas(QSizeF(50, 289) * 72 / 25.4);
        ReceiptText receipt = sampleReceipt(40);
        for (int i = 0; i < 40; ++i) {
            // 13 characters and more: the column holds 12 in 9 points. No two names share one.
            QString name;
            for (int k = 0; k < 13 + i % 20; ++k) name += QChar(0x4E00 + 64 * i + k);
            receipt.items[i].name = name;
            receipt.items[i].quantity = "1";
        }
        ReceiptStyle small = style(false);
        small.size = 9;
        ReceiptLayout::printSale(canvas, receipt, false, small);
        QCOMPARE(canvas.texts().first().size, 9);

        QStringList labels;
        for (const QString& text : textsAt(canvas, 0)) labels << RecordingCanvas::linesOf(text);
        for (const ReceiptItem& item : receipt.items) {
            const qsizetype first =
                labels.indexOf(QRegularExpression(" *" + item.name.left(1) + ".*"));
            QVERIFY2(first >= 0, qPrintable(item.name));
            QVERIFY2(labels[first].startsWith("   " + item.name.left(1)),
                     qPrintable(labels[first]));
            QString name = labels[first].mid(3);
            for (qsizetype line = first + 1; line < labels.size() && name.size() < item.name.size();
                 ++line)
                name += labels[line];
            QCOMPARE(name, item.name);
        }
        checkLaidOut(canvas);
    }

    // Names of characters outside the basic plane (an emoji, CJK Extension B: two UTF-16 units
    // each) on an invoice on an 80 mm roll, at sizes where the Description column breaks them,
    // with a letter before them or none, so that a break counted in units falls inside one:
    // every text drawn is whole characters, each name reads whole down its column and stays
    // inside it, clear of the Total column, and nothing runs off the page. The recording's own
    // measures: no font of the machine is needed.
    void namesOutsideTheBasicPlanePrintWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        const QString emoji = QString("\U0001F600").repeated(9);
        const QString cjk =
            "\U00020000\U00020001\U00020002\U00020003\U00020004\U00020005"
            "\U00020006\U00020007\U00020008";
        const QList<std::pair<const char*, QString>> names = {
            {"emoji", "Smiley" + emoji + "pack"},
            {"emoji after one letter", "x" + emoji},
            {"CJK Extension B", cjk},
            {"CJK Extension B after one letter", "x" + cjk}};
        for (const auto& [what, name] : names)
            for (int size : {8, 10, 12, 14}) QTest::addRow("%s, %d", what, size) << name << size;
    }
    void namesOutsideTheBasicPlanePrintWhole() {
        QFETCH(QString, name);
        QFETCH(int, size);
        // An 80 mm roll's printable area with margins of 4 mm.
        RecordingCanvas canvas(QSizeF(72, 289) * 72 / 25.4);
        ReceiptText receipt = sampleReceipt(3);
        for (ReceiptItem& item : receipt.items) item.name = name;
        ReceiptStyle printStyle = style(true);
        printStyle.size = size;
        ReceiptLayout::printSale(canvas, receipt, true, printStyle);

        QList<double> headings;
        for (const Drawn& text : canvas.texts(1))
            if (text.bold) headings << text.box.left();
        std::sort(headings.begin(), headings.end());
        QCOMPARE(headings.size(), 4);
        // The names' lines, in the order drawn.
        QString names;
        for (const Drawn& text : canvas.texts()) {
            QVERIFY2(text.text.isValidUtf16(), qPrintable("half a character in " + text.text));
            const QStringList lines = RecordingCanvas::linesOf(text.text);
            if (text.bold || text.text.trimmed().isEmpty() ||
                !std::all_of(lines.begin(), lines.end(),
                             [&name](const QString& line) { return name.contains(line); }))
                continue;
            QVERIFY2(text.box.left() >= headings[2] && text.box.right() <= headings[3] + 0.01,
                     qPrintable(text.text + " is out of its column"));
            names += lines.join(QString());
        }
        QCOMPARE(names, name.repeated(3));
        checkLaidOut(canvas);
    }

    void nameWithFieldMarkKeepsItsAmount() {
        RecordingCanvas canvas(kPage);
        ReceiptLayout::print(canvas, sampleReceipt(1, "A::B").rows(false), style(false));
        QCOMPARE(canvas.find("$10.50")->box.top(), canvas.find("   A::B")->box.top());
    }

    void longReceiptGoesOnOverPages_data() {
        QTest::addColumn<bool>("logo");
        QTest::newRow("no logo") << false;
        QTest::newRow("logo") << true;
    }
    void longReceiptGoesOnOverPages() {
        QFETCH(bool, logo);
        RecordingCanvas canvas(kPage);
        const ReceiptText receipt = sampleReceipt(80);
        ReceiptLayout::print(canvas, receipt.rows(false), style(logo));
        // 9 head lines, 80 items, 2 after them and 7 totals: 98 lines of 12 on 792-point pages.
        QCOMPARE(canvas.pages, 2);
        QCOMPARE(canvas.pictures().size(), logo ? 1 : 0);
        QCOMPARE(canvas.texts(2).first().box.top(), 0.0);
        QStringList amounts;
        for (const ReceiptItem& item : receipt.items) amounts << item.amount;
        const QStringList printed = textsAt(canvas, 612 - 80 + 10).mid(0, 80);
        QCOMPARE(printed, amounts);
        checkLaidOut(canvas);
    }

    // At 72 dpi with everything fitting, the invoice's fixed places.
    void invoicePlaces() {
        RecordingCanvas canvas(kPage);
        ReceiptLayout::printSale(canvas, sampleReceipt(1), true, style(true));
        QCOMPARE(canvas.pages, 1);
        QCOMPARE(canvas.pictures().first().box, QRectF(40, 40, 100, 50));
        // Company text of three lines (36) beside a logo 50 high: y = 40 + 25 - 18 + 12.
        QCOMPARE(canvas.find("Corner Shop")->box.topLeft(), QPointF(165, 59));
        // max(50, 36) + 12 + 40.
        const double headingY = 102;
        QCOMPARE(canvas.find("Invoice ID: DFCACECAHAK")->box.topLeft(), QPointF(40, headingY));
        QVERIFY(canvas.find("3/5/2024 @ 2:07:09 PM"));
        const double columnY = headingY + 3 * kLine;
        const QList<std::pair<QString, QPointF>> places = {
            {"Product ID", {50, columnY}},
            {"Quantity", {160, columnY}},
            {"Description", {260, columnY}},
            {"Total", {470, columnY}},
            {"ID0", {55, columnY + 2 * kLine}},
            {"1", {180, columnY + 2 * kLine}},
            {"Widget", {265, columnY + 2 * kLine}},
            {"$10.50", {475, columnY + 2 * kLine}},
            {"Payment Type", {370, columnY + 5 * kLine}},
            {" Card", {470, columnY + 5 * kLine}},
            {"Change Due", {370, columnY + 11 * kLine}},
            {" $75.36", {470, columnY + 11 * kLine}},
        };
        for (const auto& [text, place] : places) {
            const std::optional<Drawn> drawn = canvas.find(text);
            QVERIFY2(drawn, qPrintable(text));
            QCOMPARE(drawn->box.topLeft(), place);
            QCOMPARE(drawn->bold, text == "Product ID" || text == "Quantity" ||
                                      text == "Description" || text == "Total");
        }
        checkLaidOut(canvas);
    }

    void invoiceCellsStayInTheirColumns() {
        RecordingCanvas canvas(kPage);
        ReceiptText receipt = sampleReceipt(1, "A description much too long for its column::x");
        receipt.items.first().id = "PRODUCT-ID-FAR-TOO-LONG";
        receipt.companyName = "--------------------";
        ReceiptLayout::printSale(canvas, receipt, true, style(true));
        for (const Drawn& text : canvas.texts()) {
            if (text.text.startsWith("PRODUCT")) QVERIFY(text.box.right() <= 160);
            if (text.text.startsWith("A description")) QVERIFY(text.box.right() <= 470);
        }
        checkLaidOut(canvas);
    }

    void longInvoiceRepeatsHeadingsAndEndsWithTheTotals_data() {
        QTest::addColumn<int>("dpi");
        QTest::newRow("72 dpi") << 72;
        QTest::newRow("300 dpi") << 300;
    }
    void longInvoiceRepeatsHeadingsAndEndsWithTheTotals() {
        QFETCH(int, dpi);
        RecordingCanvas canvas(kPage, dpi);
        const ReceiptText receipt = sampleReceipt(80);
        ReceiptLayout::printSale(canvas, receipt, true, style(true));
        QVERIFY(canvas.pages >= 2);
        QCOMPARE(canvas.pictures().size(), 1);
        for (int page = 1; page <= canvas.pages; ++page) {
            const auto headings = std::count_if(
                canvas.drawn.begin(), canvas.drawn.end(),
                [page](const Drawn& d) { return d.page == page && d.text == "Product ID"; });
            QCOMPARE(headings, 1);
        }
        QStringList amounts;
        for (const ReceiptItem& item : receipt.items) amounts << item.amount;
        QCOMPARE(textsAt(canvas, 475), amounts);
        const Drawn lastItem = *canvas.find(amounts.last());
        const Drawn totals = *canvas.find("Payment Type");
        QCOMPARE(totals.page, canvas.pages);
        QVERIFY(totals.page > lastItem.page ||
                totals.box.top() == lastItem.box.bottom() + 2 * kLine);
        checkLaidOut(canvas);
    }

    // On small paper, in large type and with a logo of the usual size or one taller than the
    // page, the head, every item and every total print, each text on its page and clear of
    // every other, and the logo whole on page 1.
    void nothingIsLostToThePaperOrTheLogo_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("logo");
        const QList<std::tuple<const char*, QSizeF, int>> papers = {{"A6", QSizeF(298, 420), 24},
                                                                    {"A6", QSizeF(298, 420), 10},
                                                                    {"A5", QSizeF(420, 595), 10},
                                                                    {"A4", QSizeF(595, 842), 10},
                                                                    {"A4", QSizeF(595, 842), 24}};
        for (bool invoice : {false, true})
            for (const auto& [name, paper, size] : papers)
                for (const QSize logo : {QSize(300, 120), QSize(1600, 1000)})
                    QTest::addRow("%s, %s at %d, logo %dx%d", invoice ? "invoice" : "receipt", name,
                                  size, logo.width(), logo.height())
                        << invoice << paper << size << logo;
    }
    void nothingIsLostToThePaperOrTheLogo() {
        QFETCH(bool, invoice);
        QFETCH(QSizeF, paper);
        QFETCH(int, size);
        QFETCH(QSize, logo);
        RecordingCanvas canvas(paper);
        ReceiptStyle printStyle;
        printStyle.size = size;
        printStyle.logo = logoOf(logo);
        const ReceiptText receipt = sampleReceipt(3, "Widget of a rather long name");
        ReceiptLayout::printSale(canvas, receipt, invoice, printStyle);

        const QString words = wordsDrawn(canvas);
        for (const QString& text : mustPrint(receipt, invoice))
            QVERIFY2(words.contains(text), qPrintable(text + " is not printed: " + words));
        QCOMPARE(canvas.pictures().size(), 1);
        const Drawn picture = canvas.pictures().first();
        QCOMPARE(picture.page, 1);
        QVERIFY(QRectF(QPointF(), paper).contains(picture.box));
        // Nothing of the text shares the logo's place.
        for (const Drawn& text : canvas.texts(1))
            QVERIFY2(!text.box.intersects(picture.box), qPrintable(text.text));
        checkLaidOut(canvas);
    }

    // Printed to a PDF and read back word by word: at the default size under a tall logo with
    // many items, and in large type up to the largest size the settings take with names of 12
    // to 300 characters, every word lies inside the printed area of its page, clear of every
    // other, and inside a text the print drew there; and each column read down its pages holds
    // every item's ID, name and amount in order, the sale's ID, its date and the totals, a row
    // broken over pages read back whole.
    void everyWordStaysInsideItsPage_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QSize>("logo");
        QTest::addColumn<int>("items");
        const QList<std::pair<const char*, QPageSize::PageSizeId>> papers = {{"A6", QPageSize::A6},
                                                                             {"A5", QPageSize::A5}};
        for (const auto& [name, paper] : papers)
            for (const QSize logo : {QSize(600, 900), QSize(1000, 1420)})
                QTest::addRow("invoice, %s at 10, logo %dx%d, 40 items", name, logo.width(),
                              logo.height())
                    << true << int(paper) << 10 << 12 << logo << 40;
        for (bool invoice : {false, true})
            for (int size : {30, 36, 48, SettingsCheck::kMaxPrintSize})
                for (const auto& [name, paper] : papers)
                    for (int length : {12, 40, 300})
                        QTest::addRow("%s, %s at %d, names of %d", invoice ? "invoice" : "receipt",
                                      name, size, length)
                            << invoice << int(paper) << size << length << QSize(300, 120) << 3;
    }
    void everyWordStaysInsideItsPage() {
        QFETCH(bool, invoice);
        QFETCH(int, paper);
        QFETCH(int, size);
        QFETCH(int, nameLength);
        QFETCH(QSize, logo);
        QFETCH(int, items);
        const ReceiptText receipt = longNameReceipt(items, nameLength);
        QTemporaryDir folder;
        const QString pdf = folder.filePath("print.pdf");
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        const QRectF area = writer.pageLayout().paintRect(QPageLayout::Point);
        QPainter painter(&writer);
        platform::PainterCanvas device(painter, area.size(), writer.resolution(),
                                       [&writer] { writer.newPage(); });
        RecordingCanvas canvas(device);
        ReceiptLayout::printSale(canvas, receipt, invoice,
                                 ReceiptStyle{"DejaVu Sans", size, logoOf(logo)});
        painter.end();
        QCOMPARE(pdfPages(pdf), canvas.pages);

        const std::optional<QList<PdfWord>> words = pdfWords(pdf);
        if (!words) QSKIP("no pdftotext here to read the PDF");
        // Half a point for the rounding of the PDF's numbers.
        const QRectF inside = area.adjusted(-0.5, -0.5, 0.5, 0.5);
        // Each column (a left edge, in bold or not) gathers its words down the pages.
        std::map<std::tuple<double, bool>, QList<PdfWord>> columns;
        const QList<Drawn> texts = canvas.texts();
        for (const PdfWord& word : *words) {
            QVERIFY2(inside.contains(word.box), qPrintable("off the printed area: " + word.text));
            const QPointF centre = word.box.center() - area.topLeft();
            const auto drawn = std::find_if(texts.begin(), texts.end(), [&](const Drawn& text) {
                return text.page == word.page && text.box.contains(centre);
            });
            QVERIFY2(drawn != texts.end(), qPrintable("drawn where no text was: " + word.text));
            columns[{drawn->box.left(), drawn->bold}] << word;
        }
        for (qsizetype i = 0; i < words->size(); ++i)
            for (qsizetype j = i + 1; j < words->size(); ++j) {
                const PdfWord& a = words->at(i);
                const PdfWord& b = words->at(j);
                QVERIFY2(
                    a.page != b.page || !a.box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b.box),
                    qPrintable(a.text + " runs into " + b.text));
            }

        QStringList columnTexts;
        for (auto& [place, columnWords] : columns) {
            std::stable_sort(columnWords.begin(), columnWords.end(),
                             [](const PdfWord& a, const PdfWord& b) {
                                 return std::tuple(a.page, std::round(a.box.top()), a.box.left()) <
                                        std::tuple(b.page, std::round(b.box.top()), b.box.left());
                             });
            QString text;
            for (const PdfWord& word : columnWords) text += word.text;
            columnTexts << text;
        }
        QStringList ids;
        QStringList names;
        QStringList amounts;
        for (const ReceiptItem& item : receipt.items) {
            ids << item.id;
            names << (invoice ? item.name : ReceiptText::receiptLabel(item));
            amounts << item.amount;
        }
        QList<QStringList> wanted{names, amounts};
        if (invoice) wanted << ids;
        wanted << QStringList{receipt.companyName}
               << QStringList{(invoice ? "Invoice ID: " : "Receipt: ") + receipt.receiptId()}
               << QStringList{receipt.dateText()};
        for (const ReceiptRow& row : receipt.totalsRows())
            if (!row.label.isEmpty()) wanted << QStringList{row.label} << QStringList{row.value};
        for (const QStringList& texts : wanted)
            QVERIFY2(inOneColumn(columnTexts, texts),
                     qPrintable(texts.join(" / ") + " is not printed whole in order:\n" +
                                columnTexts.join(u'\n')));
        checkOnPage(canvas, 0.01);
        checkNoOverlap(canvas);
    }

    // On A6 under a logo that leaves no room beside it, the company goes below the logo and the
    // invoice's ID is the last line that fits on page 1: it stays there, at its height, and the
    // date goes on at the top of page 2, the items below it.
    void invoiceHeadCrossingTheFootKeepsEachLineOnItsPage() {
        RecordingCanvas canvas(QSizeF(298, 420));
        ReceiptStyle printStyle;
        printStyle.logo = logoOf(QSize(600, 900));
        ReceiptLayout::printSale(canvas, sampleReceipt(40), true, printStyle);
        // The logo is drawn 304 high, leaving three lines of the page; the company's three
        // lines and an empty one below it.
        QCOMPARE(canvas.pictures().first().box.height(), 304.0);
        const std::optional<Drawn> id = canvas.find("Invoice ID: DFCACECAHAK");
        QVERIFY(id);
        QCOMPARE(id->page, 1);
        QCOMPARE(id->box.top(), 40 + 304 + kLine + 4 * kLine);
        const std::optional<Drawn> date = canvas.find("3/5/2024 @ 2:07:09 PM");
        QVERIFY(date);
        QCOMPARE(date->page, 2);
        QCOMPARE(date->box.top(), InvoiceLayout::kMargin);
        const std::optional<Drawn> headings = canvas.find("Product ID");
        QCOMPARE(headings->page, 2);
        QCOMPARE(headings->box.top(), date->box.bottom() + kLine);
        checkLaidOut(canvas);
    }

    // The usual logo on A5 leaves too little room beside it for the company: the company goes
    // below it, its lines whole, and the invoice's head follows on page 1.
    void companyGoesBelowALogoThatLeavesNoRoomBesideIt() {
        RecordingCanvas canvas(QSizeF(420, 595));
        ReceiptStyle printStyle;
        printStyle.logo = logoOf(QSize(300, 120));
        ReceiptText receipt = sampleReceipt(1);
        receipt.companyName = "Nuts and Bolts Supplies";
        ReceiptLayout::printSale(canvas, receipt, true, printStyle);
        const std::optional<Drawn> company = canvas.find("Nuts and Bolts Supplies");
        QVERIFY(company);
        QCOMPARE(company->page, 1);
        QCOMPARE(company->box.left(), 40.0);
        QVERIFY(company->box.top() >= 40 + 120);
        const std::optional<Drawn> id = canvas.find("Invoice ID: DFCACECAHAK");
        QVERIFY(id);
        QCOMPARE(id->page, 1);
        QVERIFY(id->box.top() >= company->box.bottom());
        QVERIFY(canvas.find("1 Main St"));
        QVERIFY(canvas.find("Springfield"));
        checkLaidOut(canvas);
    }

    // Without a logo an invoice prints as a receipt: product IDs beside their quantities.
    void invoiceWithoutLogoPrintsAsAReceipt() {
        RecordingCanvas canvas(kPage);
        ReceiptLayout::printSale(canvas, sampleReceipt(1), true, style(false));
        QVERIFY(!canvas.find("Product ID"));
        QCOMPARE(canvas.find("1")->box.top(), canvas.find("ID0")->box.top());
        QVERIFY(canvas.find(" $1,324.64"));
        checkLaidOut(canvas);
    }
};

QTEST_MAIN(ReceiptLayoutTest)
#include "ReceiptLayoutTest.moc"
