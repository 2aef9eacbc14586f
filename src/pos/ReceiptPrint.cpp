/*
 * Starts a printer job with the page setup stored for the mode, lays the sale out on the job's
 * canvas, and returns the printer's setup text so it can be stored. afterSale decides whether to
 * print at all and whether to show the dialog, then writes the returned setup back into the same
 * global the job started from.
 */
#include "pos/ReceiptPrint.h"

#include <QGuiApplication>
#include <QPrinter>

#include "platform/widgets/PrinterCanvas.h"
#include "pos/ReceiptLayout.h"
#include "store/Globals.h"

std::optional<QString> ReceiptPrint::print(const ReceiptText& receipt, bool invoice, bool dialog,
                                           QWidget* parent, bool* nowhere) {
    QPrinter printer(QPrinter::HighResolution);
    bool failed = false;
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::start(
        printer, invoice ? Globals::invoiceSetup : Globals::ReceiptSetup, outputFileForTesting,
        dialog, parent, &failed);
    // Without the dialog no one chose not to print: a job that did not start had nowhere to go.
    if (nowhere) *nowhere = !canvas && (failed || !dialog);
    // No canvas means nothing is printed, whether the dialog was cancelled or the job was refused,
    // so nothing is drawn.
    if (!canvas) return std::nullopt;
    ReceiptLayout::printSale(*canvas, receipt, invoice, ReceiptStyle::fromSettings());
    return platform::PrinterCanvas::setupText(printer);
}

bool ReceiptPrint::afterSale(const ReceiptText& receipt) {
    if (!Globals::printreceipt) return true;
    const bool invoice = Globals::useInvoice;
    bool nowhere = false;
    const std::optional<QString> used = print(receipt, invoice, optionKeyDown(), nullptr, &nowhere);
    // Only a print that happened stores its setup, and into the mode's own setting, so a receipt
    // never overwrites the invoice setup.
    if (used) (invoice ? Globals::invoiceSetup : Globals::ReceiptSetup) = *used;
    return !nowhere;
}

QString ReceiptPrint::notPrintedMessage(bool invoice) {
    return QStringLiteral(
               "The %1 was not printed: no printer could take it. Check that a printer "
               "is set up.")
        .arg(invoice ? QStringLiteral("invoice") : QStringLiteral("receipt"));
}

bool ReceiptPrint::optionKeyDown() {
    // A test's set state takes the place of the real keyboard.
    if (optionKeyForTesting) return *optionKeyForTesting;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}
