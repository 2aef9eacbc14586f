#include "pos/PaymentFee.h"

#include <cmath>

#include "platform/Num.h"
#include "settings/PaymentTypeEntry.h"
#include "store/Globals.h"

QString PaymentFee::name(const QString& entry) { return PaymentTypeEntry::name(entry); }

double PaymentFee::percentOf(const QString& entry) {
    return platform::Val(PaymentTypeEntry::fee(entry));
}

double PaymentFee::percent(const QStringList& paymentTypes, int row) {
    const qsizetype element = qsizetype(row) + 1;
    if (element < 1 || element >= paymentTypes.size()) return 0;
    return percentOf(paymentTypes[element]);
}

double PaymentFee::amount(double total, double percent) {
    // Rounded as the money texts round: half away from zero after snapping to a millionth of
    // a cent, so 2.5 % of 1.00 is .03 and never .02 from binary noise.
    const double cents = total * percent;  // the fee in cents is total x percent
    if (!std::isfinite(cents * 1e6)) return 0;
    return Globals::roundCents(cents) / 100;
}
