#include "records/Reprint.h"

namespace {
const QString kField = QStringLiteral("::");
const QString kReceiptLine = QStringLiteral("Receipt: ");
const QString kAt = QStringLiteral(" @ ");

// The whole parts of the head's last lines: the receipt's ID, and the date and the time on the
// line just above the items.
void keepHeadWhole(QList<ReceiptRow>& rows, qsizetype opening) {
    if (opening < 1) return;
    ReceiptRow& date = rows[opening - 1];
    const qsizetype at = date.label.indexOf(kAt);
    if (at >= 0) date.whole = {date.label.left(at), date.label.mid(at + kAt.size()).trimmed()};
    for (qsizetype i = opening - 1; i >= 0; --i)
        if (rows[i].label.startsWith(kReceiptLine)) {
            rows[i].whole = {rows[i].label.mid(kReceiptLine.size())};
            return;
        }
}
}  // namespace

QList<ReceiptRow> Reprint::receiptRows(const QString& reprintText) {
    QStringList lines = reprintText.split(u'\r');
    // The text ends with CR: nothing follows the last one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const qsizetype closing = lines.lastIndexOf(ReceiptText::kSeparator);
    const qsizetype opening =
        closing > 0 ? lines.lastIndexOf(ReceiptText::kSeparator, closing - 1) : -1;
    QList<ReceiptRow> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const bool item = opening >= 0 && i > opening && i < closing;
        const qsizetype split = item ? line.lastIndexOf(kField) : line.indexOf(kField);
        if (split < 0 || (closing >= 0 && i < closing && !item)) {
            rows << ReceiptRow{line, {}};
            continue;
        }
        ReceiptRow row{line.left(split), line.mid(split + kField.size())};
        // An item's label starts with its count unless it is a single piece (three blanks);
        // every value is an amount but the payment type's name.
        if (item && !row.label.startsWith(u' ')) row.whole << row.label.section(u' ', 0, 0);
        if (item || row.label != QStringLiteral("Payment Type")) row.whole << row.value;
        rows << row;
    }
    keepHeadWhole(rows, opening);
    return rows;
}
