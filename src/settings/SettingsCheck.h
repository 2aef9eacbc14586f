#pragma once

#include <QString>

// The checks that the Settings and Receipt Settings windows make of the typed values before
// their OK asks for the password: a value that would break the next sale, the next backup or
// the next print is refused with a message, and the window stays open for it to be corrected.
class SettingsCheck {
public:
    // The Settings window's fields that are checked.
    enum class Field { None, Currency, TaxRate, LimitResults, BackUpTime };

    struct Entered {
        QString currency;
        QString taxRate;
        bool doBackUp = false;
        QString backUpTime;
        QString limitResults;
    };

    struct Refusal {
        Field field = Field::None;
        QString message;  // empty when nothing is refused
    };

    // The largest tax rate in percent, either way, and the largest print size in points: a
    // letter that size already fills a page.
    static constexpr int kMaxTaxRatePercent = 1000;
    static constexpr int kMaxPrintSize = 1000;

    // The shortest backup interval we take, in seconds: a backup copies the whole database and
    // shorter periods would copy it without pause. The longest is the 32-bit timer's longest
    // period, in whole seconds.
    static constexpr int kMinBackupSeconds = 1;
    static constexpr int kMaxBackupSeconds = 2147483;

    // The first value of the Settings window that cannot be stored. Numbers are read as typed in
    // the system's way (platform::PlainTyped). A tax rate must be a number, with or without the
    // percent sign after it, and lie within kMaxTaxRatePercent; the result limit a whole number
    // within 32 bits; the backup interval a number, and while backups are on one from
    // kMinBackupSeconds to kMaxBackupSeconds. A currency symbol must hold no digit of any script
    // and not be made of "-", "," and "." alone, which the money texts could not tell from the
    // amount (the empty symbol passes).
    static Refusal check(const Entered& entered);

    // The message for a print size that does not give a whole number of points from 1 to
    // kMaxPrintSize; empty when the size can be stored.
    static QString printSizeRefusal(const QString& size);

    // The backup's milliseconds for an interval in seconds, as the backup timer takes them;
    // -1 when the interval gives no period the timer can keep.
    static long long backupPeriodMs(double seconds);
    // Whether an interval in seconds lies within our bounds for a backup that is on.
    static bool backupIntervalFits(double seconds);

    // Whether a chosen backup file would replace the live database or another file of ours
    // (the settings file, the stamp file, the backup's own temporary copy or lock).
    static bool backupTargetRefused(const QString& path);
    static QString backupTargetMessage();
};
