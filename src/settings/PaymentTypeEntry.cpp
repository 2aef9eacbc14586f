/*
 * Converts between a payment type as kept (name, one NUL, fee text) and the three-cell rows of the
 * Payment Types list, and checks typed names and fees. `rows` and `names` skip element 0 of the
 * kept list, and `entries` puts an empty element 0 back in front, so the rows line up with the
 * kept entries from index 1. A row holds the kept fee beside the shown one, so writing rows back
 * uses the kept text instead of parsing the locale's form.
 */
#include "settings/PaymentTypeEntry.h"

#include "platform/Num.h"

namespace {

const QChar kSeparator(0);
const QString kPercent = QStringLiteral("%");

}  // namespace

QStringList PaymentTypeEntry::row(const QString& name, const QString& fee) {
    // For example, name "Card" with fee "2.5" gives {"Card", ShownNumber("2.5") + "%", "2.5"}.
    return {name, feeCell(fee), fee};
}

QString PaymentTypeEntry::make(const QString& name, const QString& feeCell) {
    // The "%" removal matters only when `entries` falls back to a shown cell; a kept fee has no
    // "%" to remove.
    return name + kSeparator + feeOfCell(feeCell);
}

QString PaymentTypeEntry::feeOfCell(const QString& feeCell) {
    QString fee = feeCell;
    // Every "%" is removed, wherever it stands, not only a trailing one.
    fee.remove(kPercent);
    return fee;
}

// An entry with no NUL gives its whole text as the name and an empty fee.
QString PaymentTypeEntry::name(const QString& entry) { return entry.section(kSeparator, 0, 0); }

QString PaymentTypeEntry::fee(const QString& entry) { return entry.section(kSeparator, 1, 1); }

QString PaymentTypeEntry::feeCell(const QString& fee) {
    return platform::ShownNumber(fee) + kPercent;
}

QString PaymentTypeEntry::newFee(const QString& typed) {
    // Any text that does not read as a percent gives "", not only empty text.
    return platform::PlainTypedPercent(typed).value_or(QString());
}

QString PaymentTypeEntry::editedFee(const QString& typed) {
    return platform::Str(platform::Val(newFee(typed)));
}

bool PaymentTypeEntry::feeReads(const QString& typed) {
    // Empty text passes here, and `newFee` then keeps it as "".
    return typed.isEmpty() || platform::PlainTypedPercent(typed);
}

QString PaymentTypeEntry::feeMessage(const QString& typed) {
    return platform::TypedPercentRefusal(
        typed, QStringLiteral("The fee must be a number of percent, such as 2.5."));
}

PaymentTypeEntry::NameFault PaymentTypeEntry::checkName(const QString& name) {
    // The empty check comes first, so "" is reported as Empty, never as Forbidden.
    if (name.isEmpty()) return NameFault::Empty;
    if (name.contains(QChar(u'\r')) || name.contains(QChar(u'\n')) || name.contains(kSeparator) ||
        name.contains(QStringLiteral("::")))
        return NameFault::Forbidden;
    return NameFault::None;
}

QString PaymentTypeEntry::forbiddenNameMessage() {
    return QStringLiteral(
        "A payment name cannot hold a line break or \"::\". Please choose another name.");
}

QStringList PaymentTypeEntry::names(const QStringList& paymentTypes) {
    QStringList out;
    // Element 0 is skipped, so a list with zero or one element gives no names.
    for (qsizetype i = 1; i < paymentTypes.size(); ++i) out.append(name(paymentTypes[i]));
    return out;
}

QList<QStringList> PaymentTypeEntry::rows(const QStringList& paymentTypes) {
    QList<QStringList> out;
    for (qsizetype i = 1; i < paymentTypes.size(); ++i)
        out.append(row(name(paymentTypes[i]), fee(paymentTypes[i])));
    return out;
}

QStringList PaymentTypeEntry::entries(const QList<QStringList>& rows) {
    // `QStringList::value` gives the default for a missing index, so a row without a third cell
    // falls back to its shown cell.
    QStringList out{QString()};
    // The kept fee, never the shown one read back: a fee kept as "1,5" stays so.
    for (const QStringList& row : rows)
        out.append(make(row.value(NameCell), row.value(KeptFeeCell, row.value(FeeCell))));
    return out;
}
