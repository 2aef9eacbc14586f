/*
 * Tests the printing of a sale as a receipt or an invoice. Most tests wrap a real device (an image
 * painter or a PDF printer job) in a RecordingCanvas, run ReceiptLayout::printSale through it, and
 * then compare the recording with rendered pixels, PDF page counts or the text extracted from the
 * PDF. The last three tests drive ReceiptPrint::print, ReceiptPrint::afterSale and the check-out
 * window, with ModalAnswer answering any dialog. init and cleanup run around the test functions:
 * they fix the locale and globals and send ReceiptPrint's output to a file in a temporary folder,
 * then undo all of that.
 */
#include <QComboBox>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"
#include "platform/widgets/PrinterCanvas.h"
#include "pos/CartWin.h"
#include "pos/ReceiptLayout.h"
#include "pos/ReceiptPrint.h"
#include "pos/cOutWin.h"
#include "store/Globals.h"
#include "support/PrintChecks.h"
#include "support/SampleReceipt.h"
#include "support/TempAppFolder.h"
#include "support/windows/ModalAnswer.h"

using platform::RecordingCanvas;

namespace {

// A plain 120 by 60 image of one colour, used as the logo in most tests.
QImage logo() {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 160));
    return image;
}

// A job on `printer` writing the PDF file `pdf`; it ends when the canvas goes.
std::unique_ptr<platform::PrinterCanvas> openPdf(QPrinter& printer, const QString& pdf) {
    // The format and the file name are set before open starts the job on this printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return platform::PrinterCanvas::open(printer);
}

}  // namespace

class ReceiptPrintTest : public QObject {
    Q_OBJECT
private:
    // A fresh temporary folder made in init and dropped in cleanup; every PDF the tests write
    // lives in it.
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void init() {
        // A fixed locale, so amounts and dates format the same on every machine the test runs on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        folder_ = std::make_unique<TempAppFolder>();
        // Reset first, so the font, size and currency set next replace the defaults rather than
        // being replaced by them.
        Globals::ResetAll();
        Globals::rTextFont = "DejaVu Sans";
        Globals::rTextSize = 10;
        Globals::Currency = "$";
        // Tests decide whether anything printed by checking whether this file exists.
        ReceiptPrint::outputFileForTesting = folder_->file("job.pdf");
        // Alt counts as not held unless a test says so, so the real keyboard state never decides
        // whether the dialog shows.
        ReceiptPrint::optionKeyForTesting = false;
    }
    void cleanup() {
        ReceiptPrint::outputFileForTesting.clear();
        ReceiptPrint::optionKeyForTesting.reset();
        // Closes the cart window if a test created it.
        if (CartWin::exists()) CartWin::instance().close();
        // Deletes the objects scheduled with deleteLater now, before the globals they may read are
        // reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Globals::ResetAll();
        // The folder goes last, after nothing is left that refers to its files.
        folder_.reset();
    }

    // Drawn on a picture at printer resolution through the painter that prints, every dot of ink
    // lies inside what the recording says was drawn there, and every text has ink: nothing is
    // lost and nothing runs where the recording has no text.
    void pictureMatchesTheRecording_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<int>("dpi");
        QTest::newRow("receipt, 150 dpi") << false << 150;
        QTest::newRow("invoice, 150 dpi") << true << 150;
        QTest::newRow("receipt, 300 dpi") << false << 300;
        QTest::newRow("invoice, 300 dpi") << true << 300;
    }
    void pictureMatchesTheRecording() {
        QFETCH(bool, invoice);
        QFETCH(int, dpi);
        const QSizeF page(540, 720);
        // The recording is in points, 72 to the inch: at 150 dpi the scale is about 2.083 and a
        // page becomes a 1125 by 1500 image, at 300 dpi a 2250 by 3000 one.
        const double scale = dpi / 72.0;
        QList<QImage> pages{QImage((page * scale).toSize(), QImage::Format_RGB32)};
        pages.last().fill(Qt::white);
        QPainter painter(&pages.last());
        // At each new page the canvas asks for, the painter ends on the current image and begins
        // on a fresh white one, so pages ends with one image per printed page.
        platform::PainterCanvas device(painter, page, dpi, [&] {
            painter.end();
            pages << QImage((page * scale).toSize(), QImage::Format_RGB32);
            pages.last().fill(Qt::white);
            painter.begin(&pages.last());
        });
        RecordingCanvas canvas(device);
        ReceiptStyle style{"DejaVu Sans", 10, logo()};
        ReceiptLayout::printSale(canvas, sampleReceipt(40, "Widget of a rather long name", 1000.5),
                                 invoice, style);
        // The painter must end before the images are read.
        painter.end();
        QCOMPARE(pages.size(), canvas.pages);
        // Forty items must overflow the page, so that the page breaks are checked too.
        QVERIFY(canvas.pages >= 2);

        for (int p = 0; p < canvas.pages; ++p) {
            // The recording numbers its pages from 1.
            checkInkMatches(pages[p], canvas, p + 1, scale, {});
            // A failing check inside a helper returns only from that helper, so the loop stops
            // here on the first bad page.
            if (QTest::currentTestFailed()) return;
        }
        checkNoOverlap(canvas);
    }

    // The PDF itself, rendered by a PDF reader when one is at hand (poppler's pdftoppm), against
    // what was recorded while it was printed.
    void pdfPicturesMatchTheRecording_data() {
        QTest::addColumn<bool>("invoice");
        QTest::newRow("receipt") << false;
        QTest::newRow("invoice") << true;
    }
    void pdfPicturesMatchTheRecording() {
        QFETCH(bool, invoice);
        const QString pdf = folder_->file("job.pdf");
        QPrinter printer(QPrinter::HighResolution);
        std::unique_ptr<platform::PrinterCanvas> device = openPdf(printer, pdf);
        QVERIFY(device);
        RecordingCanvas canvas(*device);
        ReceiptLayout::printSale(canvas, sampleReceipt(60, "Widget of a rather long name", 1000.5),
                                 invoice, ReceiptStyle{"DejaVu Sans", 10, logo()});
        // Ending the job writes the PDF; it has to happen before the file is counted or rendered.
        device.reset();
        QCOMPARE(pdfPages(pdf), canvas.pages);

        bool rendered = false;
        // Besides the recording, the check gets the top-left corner in points of the printer's
        // printable area.
        checkPdfMatches(pdf, folder_->file("page"), printer.pageRect(QPrinter::Point).topLeft(),
                        canvas, rendered);
        // With no renderer, rendered stays false and nothing was compared, so the test is skipped
        // rather than passed.
        if (!rendered) QSKIP("no pdftoppm here to render the PDF");
    }

    // A one-item invoice keeps its totals whole, each label and value on one line below the
    // item, on the first page whenever they fit there; rendered, the PDF shows them where the
    // recording says.
    void invoiceTotalsStayWholeAtEverySize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("totalsPage");
        QTest::newRow("10") << 10 << 1;
        QTest::newRow("24") << 24 << 1;
        // The head and the item fill most of the page: the totals go on whole to the next.
        QTest::newRow("36") << 36 << 2;
    }
    void invoiceTotalsStayWholeAtEverySize() {
        QFETCH(int, size);
        QFETCH(int, totalsPage);
        const QString pdf = folder_->file("invoice.pdf");
        QPrinter printer(QPrinter::HighResolution);
        std::unique_ptr<platform::PrinterCanvas> device = openPdf(printer, pdf);
        QVERIFY(device);
        RecordingCanvas canvas(*device);
        const ReceiptText receipt = sampleReceipt(1);
        ReceiptLayout::printSale(canvas, receipt, true, ReceiptStyle{"DejaVu Sans", size, logo()});
        device.reset();
        // The page count doubles as a check of where the totals went: at 36 points the PDF has two
        // pages.
        QCOMPARE(pdfPages(pdf), totalsPage);

        const std::optional<RecordingCanvas::Drawn> found = canvas.find("Widget");
        QVERIFY(found);
        const RecordingCanvas::Drawn item = *found;
        QCOMPARE(item.page, 1);
        QList<RecordingCanvas::Drawn> totals;
        for (const ReceiptRow& row : receipt.totalsRows()) {
            // Rows without a label have nothing to look for.
            if (row.label.isEmpty()) continue;
            for (const QString& text : {row.label, row.value}) {
                const auto drawn = std::find_if(
                    canvas.drawn.begin(), canvas.drawn.end(),
                    [&](const RecordingCanvas::Drawn& d) { return d.text == text && !d.bold; });
                QVERIFY2(drawn != canvas.drawn.end(), qPrintable(text + " not drawn whole"));
                QCOMPARE(drawn->page, totalsPage);
                // The item is always on page 1, so the totals lie below its box only when they
                // share that page.
                if (totalsPage == 1) QVERIFY(drawn->box.top() >= item.box.bottom());
                totals << *drawn;
            }
        }
        // Each pair of total texts is compared once, e.g. 6 texts give 15 pairs.
        for (qsizetype i = 0; i < totals.size(); ++i)
            for (qsizetype j = i + 1; j < totals.size(); ++j)
                QVERIFY2(!totals[i].box.intersects(totals[j].box),
                         qPrintable(totals[i].text + " runs into " + totals[j].text));
        checkOnPage(canvas, 0.01);

        bool rendered = false;
        checkPdfMatches(pdf, folder_->file("page"), printer.pageRect(QPrinter::Point).topLeft(),
                        canvas, rendered, 144, false);
        if (!rendered) QSKIP("no pdftoppm here to render the PDF");
    }

    // On A6 in large type, on A5 and on A4, with a logo of the usual size and with one taller
    // than the page, the PDF holds the company, the date, the invoice's ID and every total,
    // each word apart from the next, and no text runs into another or off its page.
    void smallPaperAndLargeLogosLoseNothing_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("logoSize");
        const QList<std::tuple<const char*, QPageSize::PageSizeId, int>> papers = {
            {"A6", QPageSize::A6, 24}, {"A5", QPageSize::A5, 10}, {"A4", QPageSize::A4, 10}};
        for (bool invoice : {false, true})
            for (const auto& [name, paper, size] : papers)
                for (const QSize logoSize : {QSize(300, 120), QSize(1600, 1000)})
                    QTest::addRow("%s, %s, logo %dx%d", invoice ? "invoice" : "receipt", name,
                                  logoSize.width(), logoSize.height())
                        << invoice << int(paper) << size << logoSize;
    }
    void smallPaperAndLargeLogosLoseNothing() {
        QFETCH(bool, invoice);
        QFETCH(int, paper);
        QFETCH(int, size);
        QFETCH(QSize, logoSize);
        const QString pdf = folder_->file("paper.pdf");
        QPrinter printer(QPrinter::HighResolution);
        // The paper column holds an int, so it is turned back into a page size id here.
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        std::unique_ptr<platform::PrinterCanvas> device = openPdf(printer, pdf);
        QVERIFY(device);
        RecordingCanvas canvas(*device);
        QImage picture(logoSize, QImage::Format_RGB32);
        picture.fill(QColor(30, 60, 160));
        ReceiptText receipt = sampleReceipt(3, "Widget", 1000.5);
        receipt.companyName = "Nuts and Bolts Supplies";
        receipt.paymentType = "Visa";
        ReceiptLayout::printSale(canvas, receipt, invoice,
                                 ReceiptStyle{"DejaVu Sans", size, picture});
        device.reset();
        QCOMPARE(pdfPages(pdf), canvas.pages);
        checkNoOverlap(canvas);
        checkOnPage(canvas, 0.01);
        // The first picture is the logo: even at 1600 by 1000 it must fit inside the page.
        QVERIFY(QRectF(QPointF(), canvas.pageSize()).contains(canvas.pictures().first().box));

        const std::optional<QString> text = pdfText(pdf);
        if (!text) QSKIP("no pdftotext here to read the PDF");
        // The extracted text is cut into words at any run of whitespace, so the line breaks of
        // pdftotext do not matter.
        const QStringList words = text->split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // The receipt's date line ends with ":".
        QStringList wanted{receipt.companyName, receipt.dateText() + (invoice ? "" : ":")};
        if (invoice) wanted << "Invoice ID: " + receipt.receiptId();
        for (const ReceiptRow& row : receipt.totalsRows()) wanted << row.label << row.value;
        for (const QString& want : wanted)
            for (const QString& word : want.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(words.contains(word), qPrintable(word + " is not printed:\n" + *text));
    }

    void printsToPdf_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pages");
        QTest::newRow("receipt") << false << 1 << 1;
        QTest::newRow("invoice") << true << 1 << 1;
        QTest::newRow("long receipt") << false << 80 << 2;
        QTest::newRow("long invoice") << true << 80 << 2;
    }
    void printsToPdf() {
        QFETCH(bool, invoice);
        QFETCH(int, items);
        QFETCH(int, pages);
        // print takes the logo from the globals, not from a style.
        Globals::logoPic = logo();
        const std::optional<QString> used = ReceiptPrint::print(
            sampleReceipt(items, "Widget of a rather long name", 1000.5), invoice, false);
        // print returns the page setup it used, which begins with this header.
        QVERIFY(used && used->startsWith("PageSetup 1\n"));
        // Eighty items take a second page.
        QCOMPARE(pdfPages(ReceiptPrint::outputFileForTesting), pages);
    }

    // Printed after a sale only when the settings ask; the dialog only while Alt is held; the
    // setup used is kept for its own mode.
    void printAfterSale_data() {
        QTest::addColumn<bool>("printreceipt");
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("printed");
        QTest::newRow("not asked") << false << false << false << false << false;
        QTest::newRow("receipt straight") << true << false << false << false << true;
        QTest::newRow("invoice straight") << true << true << false << false << true;
        QTest::newRow("Alt, dialog accepted") << true << false << true << true << true;
        QTest::newRow("Alt, dialog cancelled") << true << false << true << false << false;
    }
    void printAfterSale() {
        QFETCH(bool, printreceipt);
        QFETCH(bool, invoice);
        QFETCH(bool, alt);
        QFETCH(bool, accept);
        QFETCH(bool, printed);
        Globals::printreceipt = printreceipt;
        Globals::useInvoice = invoice;
        ReceiptPrint::optionKeyForTesting = alt;
        Globals::ReceiptSetup = "";
        Globals::invoiceSetup = "";
        ModalAnswer answer([accept](QDialog* dialog) {
            // Only accepted dialogs are answered; the rows that leave the dialog unanswered expect
            // nothing printed.
            if (accept) dialog->accept();
        });
        ReceiptPrint::afterSale(sampleReceipt(2));
        // Lets queued events run before anything is checked.
        QCoreApplication::processEvents();
        // The dialog shows only when Alt is held and the settings ask for a print.
        QCOMPARE(answer.seen, alt && printreceipt);
        QCOMPARE(QFile::exists(ReceiptPrint::outputFileForTesting), printed);
        // With invoice true, the kept setup is invoiceSetup and the receipt's must stay empty;
        // with invoice false it is the other way round.
        const QString& kept = invoice ? Globals::invoiceSetup : Globals::ReceiptSetup;
        const QString& other = invoice ? Globals::ReceiptSetup : Globals::invoiceSetup;
        QCOMPARE(kept.startsWith("PageSetup 1\n"), printed);
        QVERIFY(other.isEmpty());
    }

    // The check-out window's button prints the sale in progress through the dialog and keeps
    // no setting; a cancelled dialog prints nothing.
    void checkoutButtonPrintsThroughTheDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void checkoutButtonPrintsThroughTheDialog() {
        QFETCH(bool, accept);
        CartWin& cart = CartWin::instance();
        // The window checks out the cart window's sale in progress.
        cOutWin window(CheckoutCart::of(cart));
        // A fixed sale date, so what is printed does not depend on the day the test runs.
        window.lastdate = kSampleSaleDate;
        window.show();
        ModalAnswer answer([accept](QDialog* dialog) {
            if (accept) dialog->accept();
        });
        // Clicking the button must bring up the dialog, which ModalAnswer records as seen.
        window.PushButton3->click();
        QVERIFY(answer.seen);
        QCOMPARE(QFile::exists(ReceiptPrint::outputFileForTesting), accept);
        // A print from this button leaves the stored receipt setup empty.
        QVERIFY(Globals::ReceiptSetup.isEmpty());
        // Printing leaves the check-out window open.
        QVERIFY(window.isVisible());
    }
};

// Builds a main that runs every private slot of the class, with each _data function supplying the
// rows of its test.
QTEST_MAIN(ReceiptPrintTest)
#include "ReceiptPrintTest.moc"
