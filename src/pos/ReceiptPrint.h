#pragma once

#include <QString>
#include <optional>

#include "pos/ReceiptText.h"

class QWidget;

// Prints a sale's receipt or invoice on a printer: with the page setup stored for the mode
// (Globals::invoiceSetup for invoices, Globals::ReceiptSetup for receipts; an empty or unreadable
// one gives the printer's defaults), straight to the printer or through the print dialog.
class ReceiptPrint {
public:
    // Prints `receipt`; the setup of the printer it went to, as the settings keep it, or none
    // when nothing was printed (the dialog cancelled, no printer here). `nowhere`, when given,
    // tells whether the job had nowhere to go (no printer, or it refused the job), which a
    // cancelled dialog is not.
    static std::optional<QString> print(const ReceiptText& receipt, bool invoice, bool dialog,
                                        QWidget* parent = nullptr, bool* nowhere = nullptr);

    // The print after a confirmed sale, when Globals::printreceipt asks for it: through the
    // print dialog only while Alt (the Option key) is held, and the setup used is stored back
    // for the mode. A print that does not happen changes nothing. False when the print was
    // asked for and had nowhere to go, which the caller tells.
    static bool afterSale(const ReceiptText& receipt);
    // What the caller tells then.
    static QString notPrintedMessage(bool invoice);

    // Whether Alt is held at this moment.
    static bool optionKeyDown();

    // For tests: where every job goes instead of a printer (a PDF file), and the state of Alt.
    static inline QString outputFileForTesting;
    static inline std::optional<bool> optionKeyForTesting;
};
