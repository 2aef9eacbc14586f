/*
 * Checks typed settings before they are stored. `check` tests the currency, tax rate, result limit
 * and backup interval in that order, and returns the first refusal. The default Refusal, with
 * Field::None and an empty message, means every value passed. The other members bound print sizes
 * and backup periods, and test a chosen backup file against the files Backupthread already uses.
 */
#include "settings/SettingsCheck.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Num.h"
#include "store/Backupthread.h"

SettingsCheck::Refusal SettingsCheck::check(const Entered& entered) {
    const QString& currency = entered.currency;
    // Money texts lose the symbol wherever it stands when they are read back, digits of the
    // amount with it.
    const QList<uint> symbol = currency.toUcs4();
    if (std::any_of(symbol.cbegin(), symbol.cend(), [](uint c) { return QChar::isDigit(c); }))
        return {Field::Currency, QStringLiteral("The currency symbol cannot hold a digit. Please "
                                                "enter another symbol.")};
    // `all_of` is true on an empty range, so the emptiness test is what lets the empty symbol
    // pass. For example, "." is refused and "$." passes.
    if (!currency.isEmpty() && std::all_of(currency.begin(), currency.end(), [](QChar c) {
            return c == u'-' || c == u',' || c == u'.';
        }))
        return {Field::Currency,
                QStringLiteral("The currency symbol cannot be made of \"-\", \",\" or \".\" "
                               "alone. Please enter another symbol.")};
    const std::optional<QString> taxRate = platform::PlainTypedPercent(entered.taxRate);
    if (!taxRate)
        return {Field::TaxRate,
                platform::TypedPercentRefusal(
                    entered.taxRate,
                    QStringLiteral("The tax rate must be a number. Please enter it in percent."))};
    // Past this no tax exists, and the cart's totals would grow beyond what money text can show.
    if (!(std::abs(platform::Val(*taxRate)) <= kMaxTaxRatePercent))
        return {Field::TaxRate,
                QStringLiteral("The tax rate must be a number of percent from -%1 to %1.")
                    .arg(kMaxTaxRatePercent)};
    if (!platform::Int32Typed(entered.limitResults))
        return {Field::LimitResults,
                platform::TypedRefusal(
                    entered.limitResults,
                    QStringLiteral("The result limit must be a whole number of items."))};
    // The interval is kept while backups are off, so it must read as a number then too.
    const std::optional<double> backUpTime = platform::ValTyped(entered.backUpTime);
    // While backups are off, any number passes, 0 included.
    if (!backUpTime || (entered.doBackUp && !backupIntervalFits(*backUpTime)))
        return {Field::BackUpTime,
                platform::TypedRefusal(
                    entered.backUpTime,
                    QStringLiteral("The backup interval must be a number of seconds from %1 to %2.")
                        .arg(kMinBackupSeconds)
                        .arg(kMaxBackupSeconds))};
    return {};
}

QString SettingsCheck::printSizeRefusal(const QString& size) {
    // One whole point at least (the fraction is dropped where the size is kept).
    const std::optional<double> points = platform::ValTyped(size);
    // The range is 1 up to but not including 1001, so 1000.9 passes and keeps 1000 once its
    // fraction is dropped, while 0.5 is refused.
    if (points && *points >= 1 && *points < kMaxPrintSize + 1) return {};
    return platform::TypedRefusal(
        size, QStringLiteral("The text size must be a number of points from 1 to %1.")
                  .arg(kMaxPrintSize));
}

bool SettingsCheck::backupIntervalFits(double seconds) {
    return seconds >= kMinBackupSeconds && backupPeriodMs(seconds) >= 0;
}

long long SettingsCheck::backupPeriodMs(double seconds) {
    // The interval is rounded to whole milliseconds, and zero, negative, infinite and NaN results
    // give -1. For example, 2147483.647 s gives 2147483647 ms, exactly INT_MAX, and passes;
    // 2147484 s gives 2147484000 ms and is refused.
    const double ms = std::round(seconds * 1000);
    if (!std::isfinite(ms) || ms < 1 || ms > static_cast<double>(INT_MAX)) return -1;
    return static_cast<long long>(ms);
}

bool SettingsCheck::backupTargetRefused(const QString& path) {
    // The current file set is kept, but the backup, its temporary copy and its lock are replaced
    // by those the chosen folder would hold, so `isRefused` judges the whole set the backup would
    // use there.
    Backupthread::Files files = Backupthread::currentFiles();
    const QDir folder = QFileInfo(path).absoluteDir();
    files.backup = path;
    files.temporary = folder.filePath(QStringLiteral("temp.rsd"));
    files.lock = folder.filePath(QStringLiteral(".temp.rsd.lock"));
    return Backupthread::isRefused(files);
}

QString SettingsCheck::backupTargetMessage() {
    return QStringLiteral(
        "This file is one the program keeps for itself and cannot hold the backup. Please "
        "choose another file.");
}
