/*
 * Checks that every sales totals file and uncounted-sales file a journal's change will write can
 * be written by this user, and returns the first refusal as a sentence for the user. The journal
 * check tries its totals steps first, then the uncounted list's files. Each path goes through
 * platform::WriteAccess, and told() words the refusal.
 */
#include "store/TotalsWriteCheck.h"

#include <QDir>
#include <QFileInfo>

#include "store/SalesTotals.h"
#include "store/UncountedStore.h"

std::optional<QString> TotalsWriteCheck::refusal(const QList<SaleJournal::Totals>& steps) {
    // Stops at the first refused file, so only one reason is told and later steps go unchecked.
    for (const SaleJournal::Totals& step : steps)
        if (std::optional<QString> why = refusal(SalesTotals::path(step.period, step.date)))
            return why;
    return std::nullopt;
}

std::optional<QString> TotalsWriteCheck::refusal(const SaleJournal& journal) {
    if (std::optional<QString> why = refusal(journal.totals)) return why;
    QStringList list;
    // A change to the uncounted list names every file it writes. Without one, a set uncounted flag
    // checks only the single file at UncountedSales::path().
    if (journal.uncountedChange)
        list = UncountedStore::pathsOf(*journal.uncountedChange);
    else if (journal.uncounted)
        list << UncountedSales::path();
    for (const QString& path : list)
        if (std::optional<QString> why = refusal(path)) return why;
    return std::nullopt;
}

std::optional<QString> TotalsWriteCheck::refusal(const QString& path) {
    const std::optional<platform::WriteAccess::Refusal> refused =
        platform::WriteAccess::refusal(path);
    if (!refused) return std::nullopt;
    return told(*refused);
}

QString TotalsWriteCheck::told(const platform::WriteAccess::Refusal& refusal) {
    // The refused place may be a folder rather than the file, so the disk is asked which it is to
    // choose the wording.
    return QStringLiteral("%1 \"%2\" cannot be written by this user (%3)")
        .arg(QFileInfo(refusal.place).isDir() ? QStringLiteral("the folder")
                                              : QStringLiteral("the sales totals file"),
             QDir::toNativeSeparators(refusal.place), refusal.why);
}
