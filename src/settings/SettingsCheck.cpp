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
    if (!currency.isEmpty() && std::all_of(currency.begin(), currency.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'-' || c == u',' || c == u'.';
        }))
        return {Field::Currency,
                QStringLiteral("The currency symbol cannot be made of digits, \"-\", \",\" or "
                               "\".\" alone. Please enter another symbol.")};
    const QString taxRate = platform::PlainNumberText(entered.taxRate);
    if (!startsWithNumber(taxRate))
        return {Field::TaxRate,
                QStringLiteral("The tax rate must be a number. Please enter it in percent.")};
    // Past this no tax exists, and the cart's totals would grow beyond what money text can show.
    if (!(std::abs(platform::Val(taxRate)) <= kMaxTaxRatePercent))
        return {Field::TaxRate,
                QStringLiteral("The tax rate must be a number of percent from -%1 to %1.")
                    .arg(kMaxTaxRatePercent)};
    const QString backUpTime = platform::PlainNumberText(entered.backUpTime);
    if (entered.doBackUp &&
        (!startsWithNumber(backUpTime) || backupPeriodMs(platform::Val(backUpTime)) < 0))
        return {Field::BackUpTime,
                QStringLiteral("The backup interval must be a number of seconds above 0 and "
                               "at most 2147483.")};
    return {};
}

QString SettingsCheck::printSizeRefusal(const QString& size) {
    const QString plain = platform::PlainNumberText(size);
    if (startsWithNumber(plain) && platform::ValInt32(plain) > 0 &&
        platform::Val(plain) < kMaxPrintSize + 1)
        return {};
    return QStringLiteral("The text size must be a number of points from 1 to %1.")
        .arg(kMaxPrintSize);
}

bool SettingsCheck::startsWithNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    if (i < n && text[i] == u'.') ++i;
    return i < n && text[i] >= u'0' && text[i] <= u'9';
}

long long SettingsCheck::backupPeriodMs(double seconds) {
    const double ms = std::round(seconds * 1000);
    if (!std::isfinite(ms) || ms < 1 || ms > static_cast<double>(INT_MAX)) return -1;
    return static_cast<long long>(ms);
}

bool SettingsCheck::backupTargetRefused(const QString& path) {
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
