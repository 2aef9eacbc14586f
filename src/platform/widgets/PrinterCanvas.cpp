/*
 * Opens print jobs on a QPrinter and forwards every drawing call to a PainterCanvas built over the
 * job's QPainter. start prepares the printer from stored setup text, an optional PDF file and an
 * optional print dialog, then calls open, which begins painting. Destroying the canvas ends the
 * job. setupText and applySetupText turn the printer's name and page layout into text and back.
 */
#include "platform/widgets/PrinterCanvas.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/PageSetupText.h"

namespace platform {

std::unique_ptr<PrinterCanvas> PrinterCanvas::start(QPrinter& printer, const QString& setup,
                                                    const QString& pdfFile, bool askFirst,
                                                    QWidget* parent, bool* failed) {
    if (failed) *failed = false;
    // The setup is applied before the dialog, so the dialog opens with it and the user's choices
    // override it.
    if (!setup.isEmpty()) applySetupText(setup, printer);
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    }
    if (askFirst) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    // Without a printer here the job would be a PDF with no file to go to.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return nullptr;
    std::unique_ptr<PrinterCanvas> canvas = open(printer);
    // failed is set only when painting could not begin, not when the dialog was cancelled or no
    // PDF file was named.
    if (!canvas && failed) *failed = true;
    return canvas;
}

std::unique_ptr<PrinterCanvas> PrinterCanvas::open(QPrinter& printer) {
    std::unique_ptr<PrinterCanvas> canvas(new PrinterCanvas);
    // If begin fails, the unique_ptr drops the half-made canvas.
    if (!canvas->painter_.begin(&printer)) return nullptr;
    canvas->canvas_ =
        std::make_unique<PainterCanvas>(canvas->painter_, printer.pageRect(QPrinter::Point).size(),
                                        printer.resolution(), [&printer] { printer.newPage(); });
    return canvas;
}

PrinterCanvas::~PrinterCanvas() {
    // The drawing canvas is released first, as it refers to painter_; ending the painter
    // afterwards finishes the job.
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
}

QSizeF PrinterCanvas::pageSize() const { return canvas_->pageSize(); }

int PrinterCanvas::resolution() const { return canvas_->resolution(); }

void PrinterCanvas::setFont(const QString& family, int size, bool bold) {
    canvas_->setFont(family, size, bold);
}

double PrinterCanvas::lineHeight() const { return canvas_->lineHeight(); }

double PrinterCanvas::textWidth(const QString& line) const { return canvas_->textWidth(line); }

void PrinterCanvas::drawText(double x, double y, const QString& text) {
    canvas_->drawText(x, y, text);
}

void PrinterCanvas::drawPicture(const QImage& picture, double x, double y) {
    canvas_->drawPicture(picture, x, y);
}

void PrinterCanvas::newPage() { canvas_->newPage(); }

QString PrinterCanvas::setupText(const QPrinter& printer) {
    return PageSetupText{printer.printerName(), printer.pageLayout()}.text();
}

bool PrinterCanvas::applySetupText(const QString& text, QPrinter& printer) {
    const std::optional<PageSetupText> setup = PageSetupText::read(text);
    if (!setup) return false;
    // A printer since removed would leave no printer at all: the one chosen prints instead.
    if (!setup->printerName.isEmpty() && setup->printerName != printer.printerName() &&
        QPrinterInfo::availablePrinterNames().contains(setup->printerName))
        printer.setPrinterName(setup->printerName);
    // The layout is applied even when the stored printer name was not taken.
    printer.setPageLayout(setup->layout);
    return true;
}

}  // namespace platform
