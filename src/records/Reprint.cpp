#include "records/Reprint.h"

namespace {
const QString kField = QStringLiteral("::");
}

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
        if (split < 0 || (closing >= 0 && i < closing && !item))
            rows << ReceiptRow{line, {}};
        else
            rows << ReceiptRow{line.left(split), line.mid(split + kField.size())};
    }
    return rows;
}
