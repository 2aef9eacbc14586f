#pragma once

#include <QString>

// The checks that the Settings and Receipt Settings windows make of the typed values before
// their OK asks for the password: a value that would break the next sale, the next backup or
// the next print is refused with a message, and the window stays open for it to be corrected.
class SettingsCheck {
public:
    // The Settings window's fields that are checked.
    enum class Field { None, Currency, TaxRate, BackUpTime };

    struct Entered {
        QString currency;
        QString taxRate;
        bool doBackUp = false;
        QString backUpTime;
    };

    struct Refusal {
        Field field = Field::None;
        QString message;  // empty when nothing is refused
    };

    // The largest tax rate in percent, either way, and the largest print size in points: a
    // letter that size already fills a page.
    static constexpr int kMaxTaxRatePercent = 1000;
    static constexpr int kMaxPrintSize = 1000;

    // The first value of the Settings window that cannot be stored. Numbers are read as typed,
    // with the system's decimal comma. A tax rate must start with a number ("8%" and "0" pass)
    // and lie within kMaxTaxRatePercent; while backups are on, the interval must come to at least
    // one millisecond and at most the 32-bit timer's longest period; a currency symbol must not be
    // made of digits, "-", "," and "." alone, which the money texts could not tell from the
    // amount (the empty symbol passes).
    static Refusal check(const Entered& entered);

    // The message for a print size that does not give a whole number of points from 1 to
    // kMaxPrintSize; empty when the size can be stored.
    static QString printSizeRefusal(const QString& size);

    // Whether the text starts with the number that Val reads (blanks first are skipped).
    static bool startsWithNumber(const QString& text);

    // The backup's milliseconds for an interval in seconds, as the backup timer takes them;
    // -1 when the interval gives no period the timer can keep.
    static long long backupPeriodMs(double seconds);

    // Whether a chosen backup file would replace the live database or another file of ours
    // (the settings file, the stamp file, the backup's own temporary copy or lock).
    static bool backupTargetRefused(const QString& path);
    static QString backupTargetMessage();
};
