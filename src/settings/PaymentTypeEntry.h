#pragma once

#include <QString>
#include <QStringList>

// One payment type as the program keeps it: its name, one NUL, and its fee in percent as text
// ("5" is 5 %). The Payment Types window's list shows a row per entry, the fee as the locale
// writes it followed by "%", and keeps unseen beside it the fee as kept; OK writes the rows back
// as entries.
class PaymentTypeEntry {
public:
    // The cells of a list row: the name, the fee cell, the fee as kept.
    enum Cell { NameCell, FeeCell, KeptFeeCell };
    static QStringList row(const QString& name, const QString& fee);
    // The entry of a list row: its kept fee (the fee cell of a row without one) with every "%"
    // taken out.
    static QString make(const QString& name, const QString& feeCell);
    static QString feeOfCell(const QString& feeCell);
    // Field 1 and field 2 of the entry split at NUL; empty when the entry has no such field.
    static QString name(const QString& entry);
    static QString fee(const QString& entry);
    // The fee cell a row shows for a fee text: a plain number as the locale writes it
    // (platform::ShownNumber), and "%".
    static QString feeCell(const QString& fee);
    // A new fee as it is kept: the typed number in its plain form, "" when nothing is typed.
    static QString newFee(const QString& typed);
    // An edited fee as it is kept: the typed number (0 when nothing is typed), as number text.
    static QString editedFee(const QString& typed);
    // Whether a typed fee in percent reads as a number (platform::PlainTypedPercent), or is
    // empty; the message that refuses it otherwise.
    static bool feeReads(const QString& typed);
    static QString feeMessage(const QString& typed);

    // Whether a typed name can be a payment type's. A line break would split the sale's record,
    // a NUL the entry itself, and "::" the record's fields; names already stored still load.
    enum class NameFault { None, Empty, Forbidden };
    static NameFault checkName(const QString& name);
    static QString forbiddenNameMessage();

    // The names of Globals::paymenttypes' entries from element 1, as the payment pop-ups list them.
    static QStringList names(const QStringList& paymentTypes);

    // Globals::paymenttypes' entries (from element 1) as list rows, and list rows as entries.
    static QList<QStringList> rows(const QStringList& paymentTypes);
    static QStringList entries(const QList<QStringList>& rows);
};
