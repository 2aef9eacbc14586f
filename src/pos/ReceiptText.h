#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "pos/SaleCompletion.h"

// One line of a printed receipt in its two columns; a plain line has no value.
struct ReceiptRow {
    QString label;
    QString value;
    // What a reader must see whole, each on one line: the amounts, quantities, IDs, date and
    // time that the label or the value holds (names and labels may break between words).
    QStringList whole = {};

    bool operator==(const ReceiptRow&) const = default;
};

// One item of a printed sale, its cells as the cart shows them.
struct ReceiptItem {
    // "None" when the item has no product ID, and for a special cost.
    QString id;
    QString quantity;
    QString name;
    // Money text.
    QString amount;

    bool operator==(const ReceiptItem&) const = default;
};

// What a receipt or an invoice of a sale says: the company, the receipt id and the date, one
// line per item and the payment and its totals. Kept as fields, never as one text to be split
// again, so a name holding "::" or a company line of hyphens stays where it belongs. Amounts
// are the money texts of the sale, the very texts its record reads.
class ReceiptText {
public:
    QString companyName;
    // May hold several lines.
    QString companyAddress;
    // The sale's date and time, in whole seconds.
    QDateTime date;
    QList<ReceiptItem> items;
    QString paymentType;
    QString subTotal;
    QString taxFees;
    QString total;
    QString cashTender;
    QString changeDue;
    // The receipt id a recorded sale keeps; empty for a new sale, whose id comes from its date.
    QString storedId;

    // The receipt of `sale`, dated `date` (the date it is filed under), with the company of the
    // settings.
    static ReceiptText of(const SaleCompletion::Sale& sale, const QDateTime& date);

    // The receipt of a recorded sale (SaleRecord::details) filed under `date`, for a reprint:
    // the record's own id and amounts, never computed again, with the company of the settings.
    static ReceiptText ofRecord(const SaleRecord& record, const QDateTime& date);

    // The receipt id of the sale's record: the one it keeps, else the one its date gives.
    QString receiptId() const;
    // "<short date> @ <long time>".
    QString dateText() const;
    // The short date and the long time, each to be printed whole.
    QStringList dateParts() const;

    // The receipt's head: the company name (or an empty line when there is none) and an empty
    // line, the address's lines and an empty line, "Receipt: <id>", an empty line, the date and
    // ":".
    QStringList headLines() const;
    // An item as the receipt shows it (SaleRecord::receiptLabel): a quantity of exactly one as
    // the name indented by three blanks, any other quantity in the locale's form and a blank
    // before the name. The invoice too shows the quantity in the locale's form.
    static QString receiptLabel(const ReceiptItem& item);
    // The payment type and the totals (the labels without their "::"; each value after a blank),
    // with the empty line after the total. The amounts are kept whole, the payment type's name
    // is not.
    QList<ReceiptRow> totalsRows() const;
    // The whole receipt in its two columns, line by line: head, the separator, the items, the
    // separator and an empty line, the totals. An invoice's item shows its product ID beside its
    // quantity.
    QList<ReceiptRow> rows(bool invoice) const;
    // The same as text, every line ended by CR: a row with a value as label "::" value, a plain
    // row as its label; an invoice's item as ID::quantity::name::amount.
    QString text(bool invoice) const;

    static const QString kSeparator;
};
