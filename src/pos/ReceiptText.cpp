/*
 * Builds a sale's receipt either from a live cart sale or from a stored record. It then renders
 * the receipt as two-column rows for the print layouts, or as one text whose lines end in CR. Both
 * renderings walk the same head lines, separator, items and totals rows, so their order stays the
 * same. The rows also mark which pieces must print unbroken.
 */
#include "pos/ReceiptText.h"

#include "platform/Clock.h"
#include "platform/PrintCanvas.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"

const QString ReceiptText::kSeparator = QStringLiteral("--------------------");

namespace {
const QString kField = QStringLiteral("::");
}

ReceiptText ReceiptText::of(const SaleCompletion::Sale& sale, const QDateTime& date) {
    ReceiptText receipt;
    receipt.companyName = Globals::CompanyName;
    receipt.companyAddress = Globals::CompanyAddress;
    receipt.date = date;
    // Cart cells are taken as shown, so the amounts are the cart's own money texts.
    for (const CartRow& row : sale.rows)
        receipt.items << ReceiptItem{row.cell(CartRow::ProductId), row.cell(CartRow::Quantity),
                                     row.cell(CartRow::Name), row.cell(CartRow::LineTotal)};
    receipt.paymentType = sale.paymentName;
    receipt.subTotal = sale.subTotal;
    receipt.taxFees = sale.taxFees;
    receipt.total = sale.total;
    receipt.cashTender = sale.cashTender;
    receipt.changeDue = sale.changeDue;
    return receipt;
}

ReceiptText ReceiptText::ofRecord(const SaleRecord& record, const QDateTime& date) {
    ReceiptText receipt;
    receipt.companyName = Globals::CompanyName;
    receipt.companyAddress = Globals::CompanyAddress;
    receipt.date = date;
    receipt.storedId = record.receiptId;
    // The record keeps its amounts as numbers; getDollar turns each one back into a money text.
    for (const SaleLine& line : record.lines)
        receipt.items << ReceiptItem{line.id, line.quantity, line.name,
                                     Globals::getDollar(line.amount)};
    receipt.paymentType = record.paymentType;
    receipt.subTotal = Globals::getDollar(record.subTotal);
    receipt.taxFees = Globals::getDollar(record.taxFees);
    receipt.total = Globals::getDollar(record.total);
    receipt.cashTender = Globals::getDollar(record.cashTender);
    receipt.changeDue = Globals::getDollar(record.changeDue);
    return receipt;
}

QString ReceiptText::receiptId() const {
    return storedId.isEmpty() ? SaleRecord::receiptIdOf(date) : storedId;
}

QString ReceiptText::dateText() const { return dateParts().join(QStringLiteral(" @ ")); }

QStringList ReceiptText::dateParts() const {
    return {platform::Clock::shortDate(date.date()), platform::Clock::longTime(date.time())};
}

QStringList ReceiptText::headLines() const {
    QStringList out;
    // The head starts with an empty line either way; a company name puts itself before it.
    if (companyName.isEmpty())
        out << QString();
    else
        out << companyName << QString();
    if (!companyAddress.isEmpty())
        out << platform::PrintCanvas::linesOf(companyAddress) << QString();
    out << QStringLiteral("Receipt: ") + receiptId() << QString() << dateText() + u':';
    return out;
}

QString ReceiptText::receiptLabel(const ReceiptItem& item) {
    return SaleRecord::receiptLabel(item.quantity, item.name);
}

QList<ReceiptRow> ReceiptText::totalsRows() const {
    const auto amount = [](const char* label, const QString& value) {
        // The value is padded with a leading blank, but only the bare amount is kept whole, so the
        // blank never counts as part of what must not break.
        return ReceiptRow{QString::fromLatin1(label), u' ' + value, {value}};
    };
    // The default row is the empty line after the total; text() writes it as a bare CR because its
    // label is empty.
    return {{QStringLiteral("Payment Type"), u' ' + paymentType},
            amount("Sub Total", subTotal),
            amount("+ Tax/Fees", taxFees),
            amount("Total", total),
            {},
            amount("Cash Tender", cashTender),
            amount("Change Due", changeDue)};
}

QList<ReceiptRow> ReceiptText::rows(bool invoice) const {
    QList<ReceiptRow> out;
    for (const QString& line : headLines()) out << ReceiptRow{line, {}};
    // The head ends with the receipt's ID, an empty line and the date.
    out[out.size() - 3].whole = QStringList{receiptId()};
    out.last().whole = dateParts();
    out << ReceiptRow{kSeparator, {}};
    for (const ReceiptItem& item : items) {
        const QString quantity = SaleRecord::shownQuantity(item.quantity);
        if (invoice) {
            // The ID goes in the label column and the quantity beside it, both kept whole.
            out << ReceiptRow{item.id, quantity, {item.id, quantity}};
        } else {
            const QString label = receiptLabel(item);
            // A single piece shows no count.
            const QStringList whole = label.startsWith(quantity + u' ')
                                          ? QStringList{quantity, item.amount}
                                          : QStringList{item.amount};
            out << ReceiptRow{label, item.amount, whole};
        }
    }
    out << ReceiptRow{kSeparator, {}} << ReceiptRow{};
    out << totalsRows();
    return out;
}

QString ReceiptText::text(bool invoice) const {
    // Each line ends with a lone CR (character 13), not LF.
    const QString cr(QChar(13));
    QString out;
    for (const QString& line : headLines()) out += line + cr;
    out += kSeparator + cr;
    for (const ReceiptItem& item : items) {
        if (invoice)
            out += item.id + kField + SaleRecord::shownQuantity(item.quantity) + kField +
                   item.name + kField + item.amount + cr;
        else
            out += receiptLabel(item) + kField + item.amount + cr;
    }
    out += kSeparator + cr + cr;
    for (const ReceiptRow& row : totalsRows())
        out += (row.label.isEmpty() ? QString() : row.label + kField + row.value) + cr;
    return out;
}
