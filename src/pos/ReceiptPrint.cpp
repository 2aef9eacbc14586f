#include "pos/ReceiptPrint.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/widgets/PrinterCanvas.h"
#include "pos/ReceiptLayout.h"
#include "store/Globals.h"

std::optional<QString> ReceiptPrint::print(const ReceiptText& receipt, bool invoice, bool dialog,
                                           QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    const QString& setup = invoice ? Globals::invoiceSetup : Globals::ReceiptSetup;
    if (!setup.isEmpty()) platform::PrinterCanvas::applySetupText(setup, printer);
    if (!outputFileForTesting.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFileForTesting);
    }
    if (dialog) {
        QPrintDialog printDialog(&printer, parent);
        if (printDialog.exec() != QDialog::Accepted) return std::nullopt;
    }
    // Without a printer here the job would be a PDF with no file to go to.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return std::nullopt;
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::open(printer);
    if (!canvas) return std::nullopt;
    ReceiptLayout::printSale(*canvas, receipt, invoice, ReceiptStyle::fromSettings());
    return platform::PrinterCanvas::setupText(printer);
}

void ReceiptPrint::afterSale(const ReceiptText& receipt) {
    if (!Globals::printreceipt) return;
    const bool invoice = Globals::useInvoice;
    const std::optional<QString> used = print(receipt, invoice, optionKeyDown());
    if (!used) return;
    (invoice ? Globals::invoiceSetup : Globals::ReceiptSetup) = *used;
}

bool ReceiptPrint::optionKeyDown() {
    if (optionKeyForTesting) return *optionKeyForTesting;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}
