/*
 * Joins a category's name, fee and rate into one ":"-separated entry and reads them back by field
 * position. It also turns the Category dialog's typed fee and percent into the text an entry
 * keeps, with typedNumbersProblem giving the refusal for input that reads as no number.
 */
#include "maintenance/CategoryEntry.h"

#include "platform/Num.h"
#include "store/Globals.h"

namespace {
constexpr QChar kSeparator(u':');
}

QString CategoryEntry::compose(const QString& name, const QString& fee, const QString& rate) {
    return name + kSeparator + fee + kSeparator + rate;
}

QString CategoryEntry::field(const QString& entry, int n) {
    // The guard is needed because QString::section counts a negative position from the end, so n =
    // 0 would otherwise return the last field.
    if (n < 1) return QString();
    // For example, "Tools:1.5:0.07" gives "1.5" as field 2, and "None" gives "None" as field 1 and
    // "" as field 2.
    return entry.section(kSeparator, n - 1, n - 1);
}

QString CategoryEntry::name(const QString& entry) { return field(entry, 1); }

double CategoryEntry::fee(const QString& entry) { return platform::Val(field(entry, 2)); }

double CategoryEntry::rate(const QString& entry, double defaultRate) {
    const QString text = field(entry, 3);
    return text.isEmpty() ? defaultRate : platform::Val(text);
}

double CategoryEntry::rate(const QString& entry) { return rate(entry, Globals::taxRate); }

QString CategoryEntry::feeOfTyped(const QString& typed) {
    // An empty typed fee is stored as "0", never as "".
    if (typed.isEmpty()) return QStringLiteral("0");
    return platform::Str(platform::ValTyped(typed).value_or(0));
}

QString CategoryEntry::rateOfTyped(const QString& percent) {
    if (percent.isEmpty()) return QString();
    // A typed "7.5" or "7.5%" is stored as 0.075.
    return platform::Str(platform::Val(platform::PlainTypedPercent(percent).value_or(QString())) /
                         100);
}

QString CategoryEntry::typedNumbersProblem(const QString& fee, const QString& percent) {
    // Each field is checked only when it is non-empty, because empty is allowed for both. The fee
    // is tested first, so its message wins when both are wrong.
    if (!fee.isEmpty() && !platform::PlainTyped(fee))
        return platform::TypedRefusal(fee,
                                      QStringLiteral("The fee must be a number, such as 1.50."));
    if (!percent.isEmpty() && !platform::PlainTypedPercent(percent))
        return platform::TypedPercentRefusal(
            percent,
            QStringLiteral(
                "The tax rate must be a number of percent, or empty for the default rate."));
    return {};
}
