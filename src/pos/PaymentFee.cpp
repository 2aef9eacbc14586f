#include "pos/PaymentFee.h"

#include <cmath>

#include "platform/Num.h"

QString PaymentFee::name(const QString& entry) { return entry.section(QChar(0), 0, 0); }

double PaymentFee::percentOf(const QString& entry) {
    return platform::Val(entry.section(QChar(0), 1, 1));
}

double PaymentFee::percent(const QStringList& paymentTypes, int row) {
    const qsizetype element = qsizetype(row) + 1;
    if (element < 1 || element >= paymentTypes.size()) return 0;
    return percentOf(paymentTypes[element]);
}

double PaymentFee::amount(double total, double percent) {
    // Rounded as the money texts round: half away from zero after snapping to a millionth of
    // a cent, so 2.5 % of 1.00 is .03 and never .02 from binary noise.
    const double millionths = total * percent * 1e6;  // the fee in cents is total x percent
    if (!std::isfinite(millionths)) return 0;
    return std::round(std::round(millionths) / 1e6) / 100;
}
