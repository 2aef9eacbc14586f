#include "pos/ReceiptPrint.h"

#include <QGuiApplication>
#include <QPrinter>

#include "platform/widgets/PrinterCanvas.h"
#include "pos/ReceiptLayout.h"
#include "store/Globals.h"

std::optional<QString> ReceiptPrint::print(const ReceiptText& receipt, bool invoice, bool dialog,
                                           QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::start(
        printer, invoice ? Globals::invoiceSetup : Globals::ReceiptSetup, outputFileForTesting,
        dialog, parent);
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
