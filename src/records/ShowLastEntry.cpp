/*
 * Decides whether a typed Show Last count is taken: a blank text or a whole number passes.
 */
#include "records/ShowLastEntry.h"

#include <cmath>

#include "platform/Num.h"

QString ShowLastEntry::refusal(const QString& typed) {
    if (typed.trimmed().isEmpty()) return {};
    const std::optional<double> count = platform::ValTyped(typed);
    if (count && std::trunc(*count) == *count) return {};
    return platform::TypedRefusal(typed, kWholeNumber);
}
