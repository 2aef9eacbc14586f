#include "inventory/ResultRow.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>

#include "platform/Num.h"

QVariant ResultRow::tag() const { return QVariant::fromValue(Place{table, rowid}); }

QString ResultRow::tableOf(const QVariant& tag) { return tag.value<Place>().table; }

qint64 ResultRow::rowidOf(const QVariant& tag) { return tag.value<Place>().rowid; }

double ResultRow::unitSalesOf(QByteArrayView cellUtf8) {
    // Whole numbers, and every number where the point is the decimal sign, read as they are
    // without asking the locale: a sort reads every row's cell.
    const bool plain = std::all_of(cellUtf8.begin(), cellUtf8.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    if (plain) return platform::Val(cellUtf8);
    const QByteArray decimal = QLocale().decimalPoint().toUtf8();
    const qsizetype at = decimal.isEmpty() ? -1 : cellUtf8.indexOf(decimal);
    if (at < 0 || decimal == ".") return platform::Val(cellUtf8);
    QVarLengthArray<char, 64> number;
    number.append(cellUtf8.data(), at);
    number.append('.');
    number.append(cellUtf8.data() + at + decimal.size(), cellUtf8.size() - at - decimal.size());
    return platform::Val(QByteArrayView(number.constData(), number.size()));
}
