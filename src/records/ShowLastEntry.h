#pragma once

#include <QString>

// What the Show Last fields of the history and of the Sales window take: a whole count of
// records, typed as the locale writes numbers, or nothing (every record).
class ShowLastEntry {
public:
    // Why a typed count is refused, as the field tells it; "" when it is taken. Refused: a text
    // that reads as no number or as two ("1.000" in French), and a number with a fraction,
    // which counts no records.
    static QString refusal(const QString& typed);

    static inline const QString kWholeNumber =
        QStringLiteral("The Show Last count must be a whole number. It is left as it was.");
};
