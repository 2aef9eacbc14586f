#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"
#include "pos/ReceiptLayout.h"
#include "support/PrintChecks.h"
#include "support/SampleReceipt.h"

using platform::RecordingCanvas;
using Drawn = RecordingCanvas::Drawn;

namespace {

// How a sale prints: a receipt, an invoice (it needs the logo) or an invoice without a logo,
// which prints as a receipt with the IDs and counts in place of the names and amounts.
enum class Mode { Receipt, Invoice, InvoiceWithoutLogo };

// A print into a PDF file at 1200 dots an inch, recorded as it is drawn: the measures are
// those of the font the PDF holds.
class PdfPrint {
public:
    PdfPrint(const QPageSize& paper, double marginMm)
        : writer_(folder_.filePath("print.pdf")), painter_() {
        writer_.setResolution(1200);
        writer_.setPageSize(paper);
        writer_.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm),
                               QPageLayout::Millimeter);
        painter_.begin(&writer_);
        device_ = std::make_unique<platform::PainterCanvas>(
            painter_, writer_.pageLayout().paintRect(QPageLayout::Point).size(),
            writer_.resolution(), [this] { writer_.newPage(); });
        canvas = std::make_unique<RecordingCanvas>(*device_);
    }

    // Prints the sale and ends the file.
    void print(const ReceiptText& receipt, Mode mode, int size) {
        QImage logo;
        if (mode == Mode::Invoice) {
            logo = QImage(120, 60, QImage::Format_RGB32);
            logo.fill(QColor(30, 60, 160));
        }
        ReceiptLayout::printSale(*canvas, receipt, mode != Mode::Receipt,
                                 ReceiptStyle{"DejaVu Sans", size, logo});
        painter_.end();
    }

    QString file() const { return folder_.filePath("print.pdf"); }

    std::unique_ptr<RecordingCanvas> canvas;

private:
    QTemporaryDir folder_;
    QPdfWriter writer_;
    QPainter painter_;
    std::unique_ptr<platform::PainterCanvas> device_;
};

// Three items with IDs of seven characters and amounts in the thousands.
ReceiptText threeItems() {
    ReceiptText receipt = sampleReceipt(3, "Widget of a rather long name", 1234.5);
    for (int i = 0; i < 3; ++i) receipt.items[i].id = QString("PID00%1X").arg(i);
    return receipt;
}

// The size every text was drawn in; 0 when they differ.
int sizeDrawn(const RecordingCanvas& canvas) {
    const QList<Drawn> texts = canvas.texts();
    if (texts.isEmpty()) return 0;
    const int size = texts.first().size;
    return std::all_of(texts.begin(), texts.end(),
                       [size](const Drawn& d) { return d.size == size; })
               ? size
               : 0;
}

// The first text drawn that holds `text` whole, as it prints, on one of its lines.
std::optional<Drawn> drawnWhole(const RecordingCanvas& canvas, const QString& text) {
    const QString printed = platform::PrintCanvas::printable(text);
    for (const Drawn& drawn : canvas.texts())
        for (const QString& line : platform::PrintCanvas::linesOf(drawn.text))
            if (line.contains(printed)) return drawn;
    return std::nullopt;
}

// The sale printed into a PDF on `paper` (margins of 4 mm).
std::unique_ptr<PdfPrint> printed(const ReceiptText& receipt, const QPageSize& paper, Mode mode,
                                  int size) {
    auto pdf = std::make_unique<PdfPrint>(paper, 4);
    pdf->print(receipt, mode, size);
    return pdf;
}

// Two prints drew the same texts in the same size at the same places on the same pages.
void checkPrintedAlike(const RecordingCanvas& a, const RecordingCanvas& b) {
    QCOMPARE(sizeDrawn(a), sizeDrawn(b));
    QCOMPARE(a.pages, b.pages);
    QCOMPARE(a.drawn.size(), b.drawn.size());
    for (qsizetype i = 0; i < a.drawn.size(); ++i) {
        QCOMPARE(a.drawn[i].text, b.drawn[i].text);
        QCOMPARE(a.drawn[i].box, b.drawn[i].box);
        QCOMPARE(a.drawn[i].page, b.drawn[i].page);
    }
}

// The sale's ID, its date, its time and its totals each stand whole on one line, and every
// item's amount and ID where the print shows them. On an invoice each item's ID and amount
// stands inside its own column: from its heading's left edge to the next heading's (the page's
// edge for the last).
void checkWhole(const RecordingCanvas& canvas, const ReceiptText& receipt, Mode mode) {
    QStringList whole = receipt.dateParts();
    whole << receipt.receiptId();
    for (const ReceiptRow& row : receipt.totalsRows()) whole << row.whole;
    for (const QString& text : whole)
        QVERIFY2(drawnWhole(canvas, text), qPrintable(text + " is not drawn whole"));
    if (mode == Mode::Receipt)
        for (const ReceiptItem& item : receipt.items)
            QVERIFY2(drawnWhole(canvas, item.amount), qPrintable(item.amount + " is broken"));
    if (mode == Mode::InvoiceWithoutLogo)
        for (const ReceiptItem& item : receipt.items)
            QVERIFY2(drawnWhole(canvas, item.id), qPrintable(item.id + " is broken"));
    if (mode != Mode::Invoice) return;

    QList<double> headings;
    for (const Drawn& text : canvas.texts(1))
        if (text.bold) headings << text.box.left();
    std::sort(headings.begin(), headings.end());
    QCOMPARE(headings.size(), 4);
    headings << canvas.pageSize().width();
    for (const ReceiptItem& item : receipt.items)
        for (const auto& [text, column] : {std::pair(item.id, 0), std::pair(item.amount, 3)}) {
            const std::optional<Drawn> drawn = drawnWhole(canvas, text);
            QVERIFY2(drawn, qPrintable(text + " is broken"));
            QVERIFY2(drawn->box.left() >= headings[column] &&
                         drawn->box.right() <= headings[column + 1] + 0.01,
                     qPrintable(text + " is out of its column"));
        }
}

struct Paper {
    const char* name;
    QPageSize size;
    bool roll;
};
const QList<Paper> kPapers = {
    {"A6", QPageSize(QPageSize::A6), false},
    {"A5", QPageSize(QPageSize::A5), false},
    {"A4", QPageSize(QPageSize::A4), false},
    {"Letter", QPageSize(QPageSize::Letter), false},
    {"80 mm roll", QPageSize(QSizeF(80, 297), QPageSize::Millimeter), true},
    {"58 mm roll", QPageSize(QSizeF(58, 297), QPageSize::Millimeter), true}};

}  // namespace

class ReceiptSizeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // An invoice on A6 in 12 points whose Total column is as wide as its one amount: the amount
    // stands whole in it, in the size asked.
    void totalColumnHoldsTheAmountItIsSizedTo_data() {
        QTest::addColumn<QString>("amount");
        QTest::newRow("$1,234.50") << "$1,234.50";
        QTest::newRow("$5,678.25") << "$5,678.25";
    }
    void totalColumnHoldsTheAmountItIsSizedTo() {
        QFETCH(QString, amount);
        ReceiptText receipt = sampleReceipt(1);
        receipt.items.first().amount = amount;
        PdfPrint pdf(QPageSize(QPageSize::A6), 10);
        pdf.print(receipt, Mode::Invoice, 12);
        QCOMPARE(sizeDrawn(*pdf.canvas), 12);
        checkWhole(*pdf.canvas, receipt, Mode::Invoice);
    }

    // On A6 the Product ID column is narrower than "PID000X" in 13 and 14 points: the invoice
    // takes the size in which every ID stands whole in its column, not one point smaller.
    void productIdsStandWholeInTheirColumn_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("drawn");
        QTest::newRow("12") << 12 << 12;
        QTest::newRow("13") << 13 << 12;
        QTest::newRow("14") << 14 << 12;
    }
    void productIdsStandWholeInTheirColumn() {
        QFETCH(int, asked);
        QFETCH(int, drawn);
        const ReceiptText receipt = threeItems();
        PdfPrint pdf(QPageSize(QPageSize::A6), 4);
        pdf.print(receipt, Mode::Invoice, asked);
        QCOMPARE(sizeDrawn(*pdf.canvas), drawn);
        checkWhole(*pdf.canvas, receipt, Mode::Invoice);
    }

    // Every size up to the largest the settings take, on sheets and on roll paper: the amounts,
    // totals, IDs, the date and the time stand whole on one line, nothing runs off the page or
    // into another text, and up to 10 points the size asked is the size drawn wherever that
    // held them whole before (an invoice on roll paper did not: its IDs broke).
    void amountsIdsAndDatesStandWholeAtEverySize_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("keepsSize");
        const QList<std::pair<const char*, Mode>> modes = {
            {"receipt", Mode::Receipt},
            {"invoice", Mode::Invoice},
            {"invoice without logo", Mode::InvoiceWithoutLogo}};
        QList<int> sizes;
        for (int size = 1; size <= 10; ++size) sizes << size;
        sizes << 12 << 14 << 18 << 24 << 30 << 48 << 72 << 200 << 1000;
        for (const auto& [modeName, mode] : modes)
            for (const Paper& paper : kPapers)
                for (int size : sizes)
                    QTest::addRow("%s, %s, %d", modeName, paper.name, size)
                        << int(mode) << paper.size << size
                        << (size <= 10 && !(paper.roll && mode == Mode::Invoice));
    }
    void amountsIdsAndDatesStandWholeAtEverySize() {
        QFETCH(int, mode);
        QFETCH(QPageSize, paper);
        QFETCH(int, size);
        QFETCH(bool, keepsSize);
        const ReceiptText receipt = threeItems();
        PdfPrint pdf(paper, 4);
        pdf.print(receipt, Mode(mode), size);
        const int drawn = sizeDrawn(*pdf.canvas);
        if (keepsSize) QCOMPARE(drawn, size);
        // Never smaller than the narrowest column needs: no fall to a point or two.
        QVERIFY2(drawn >= std::min(size, 4) && drawn <= size, qPrintable(QString::number(drawn)));
        checkWhole(*pdf.canvas, receipt, Mode(mode));
        checkOnPage(*pdf.canvas, 0.01);
        checkNoOverlap(*pdf.canvas);
    }

    // A tab or another control character in a name, the company or the payment type prints as
    // a blank: the same texts in the same size at the same places as with a blank there.
    void controlCharacterPrintsAsABlank_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("control");
        for (const QString control : {"\t", "\v", "\x01", "\u0085"})
            for (int size : {10, 12, 24})
                for (const Paper& paper : kPapers)
                    QTest::addRow("invoice, %s, %d, U+%04X", paper.name, size, control[0].unicode())
                        << int(Mode::Invoice) << paper.size << size << control;
        QTest::addRow("receipt, 58 mm roll, 12, tab")
            << int(Mode::Receipt) << kPapers.last().size << 12 << QString("\t");
    }
    void controlCharacterPrintsAsABlank() {
        QFETCH(int, mode);
        QFETCH(QPageSize, paper);
        QFETCH(int, size);
        QFETCH(QString, control);
        const auto receiptWith = [](const QString& blank) {
            ReceiptText receipt = threeItems();
            receipt.items[1].name = "Blue" + blank + "Widget";
            receipt.companyName = "Corner" + blank + "Shop";
            receipt.paymentType = "Gift" + blank + "Card";
            return receipt;
        };
        checkPrintedAlike(*printed(receiptWith(control), paper, Mode(mode), size)->canvas,
                          *printed(receiptWith(" "), paper, Mode(mode), size)->canvas);
    }

    // An ID holding a tab or another control character (from an import or a paste) is kept
    // whole as it prints, with a blank there: on A6 and the rolls, at every size up to 14
    // points, each ID stands whole on one line (in its own column on the invoice) and the
    // print is the one of the same IDs with blanks.
    void idHoldingAControlCharacterStandsWhole_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<int>("size");
        const QList<std::pair<const char*, Mode>> modes = {
            {"invoice", Mode::Invoice}, {"invoice without logo", Mode::InvoiceWithoutLogo}};
        for (const auto& [modeName, mode] : modes)
            for (const Paper& paper : kPapers)
                if (paper.roll || QString(paper.name) == "A6")
                    for (int size = 1; size <= 14; ++size)
                        QTest::addRow("%s, %s, %d", modeName, paper.name, size)
                            << int(mode) << paper.size << size;
    }
    void idHoldingAControlCharacterStandsWhole() {
        QFETCH(int, mode);
        QFETCH(QPageSize, paper);
        QFETCH(int, size);
        const auto receiptWith = [](const QStringList& blanks) {
            ReceiptText receipt = threeItems();
            for (int i = 0; i < 3; ++i)
                receipt.items[i].id = "SKU" + blanks[i] + "2024-0" + QString::number(i + 1);
            return receipt;
        };
        const ReceiptText receipt = receiptWith({"\t", "\v", "\x01"});
        const std::unique_ptr<PdfPrint> withControl = printed(receipt, paper, Mode(mode), size);
        checkWhole(*withControl->canvas, receipt, Mode(mode));
        checkOnPage(*withControl->canvas, 0.01);
        checkNoOverlap(*withControl->canvas);
        checkPrintedAlike(*withControl->canvas,
                          *printed(receiptWith({" ", " ", " "}), paper, Mode(mode), size)->canvas);
    }
};

QTEST_MAIN(ReceiptSizeTest)
#include "ReceiptSizeTest.moc"
