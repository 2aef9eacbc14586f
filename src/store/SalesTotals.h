#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "store/FileBounds.h"

// The running totals of the sales of one day or one month: a text file of three CR-ended lines,
// the units sold, the net profit and the taxes and fees, each a plain number (Str), in
// "Revenue/Daily" named MM-DD-YYYY or "Revenue/Monthly" named MM-YYYY. A file made before its
// first sale holds only "0" and "0"; a missing line, or one holding no number, reads as 0.
//
// The amounts are kept, added and compared in whole cents and written as whole cents ("42.71"):
// sums of binary fractions drift (24.98 - 24.89 is 0.0899999999999999), and a period that holds
// exactly a sale must come to exactly 0 when the sale is taken off. An amount a file holds with
// more places (an older version's sum, another program's) is read to the nearest cent.
class SalesTotals {
public:
    qint32 units = 0;
    qint64 netProfitCents = 0;
    qint64 taxFeesCents = 0;

    // No shop's totals come near this (ten trillion dollars); an amount beyond it is read as
    // it, and sums stop there, so no count of cents ever overflows.
    static constexpr qint64 kMostCents = 1'000'000'000'000'000;
    // An amount to the nearest whole cent (half a cent away from zero, after the noise of
    // binary fractions is snapped off), held within kMostCents either way.
    static qint64 cents(double amount);
    // The amount a count of cents stands for.
    static double amount(qint64 cents) { return double(cents) / 100; }
    // A sale's units and amounts, the amounts to the nearest cent.
    static SalesTotals of(qint32 units, double netProfit, double taxFees);
    double netProfit() const { return amount(netProfitCents); }
    double taxFees() const { return amount(taxFeesCents); }

    enum class Period { Day, Month };

    // What a file made before its first sale holds.
    static inline const QByteArray kMadeEmpty = QByteArrayLiteral("0\r0\r");

    // "MM-DD-YYYY" for a day, "MM-YYYY" for a month.
    static QString name(Period period, QDate date);
    // The date a totals name stands for, as year * 10000 + month * 100 + day (day 0 for a
    // month), so that keys compare as dates; none for any other name (a note, a hidden file, a
    // day's name in the months' folder), which the Sales window never lists.
    static std::optional<int> dateKey(Period period, const QString& name);

    // Where the file of the day or month that holds `date` lies; nothing is made.
    static QString path(Period period, QDate date);
    // The file of the day or month that holds `date`, the folders made when missing and a
    // missing file created holding "0" and "0". The path is returned all the same when they
    // cannot be made.
    static QString file(Period period, QDate date);
    // Whether nothing at all bears the name `path`, not even a link, and the nearest name above
    // it that something bears is a folder: a write then makes the file. A link that leads
    // nowhere or loops, and a file or link where a folder belongs, make a place that cannot be
    // read, never a missing file.
    static bool absent(const QString& path);

    // A totals file is three short lines: a larger one is no totals file and is never read
    // whole.
    static constexpr qint64 kMaxBytes = FileBounds::kTotals;
    // The file's bytes; none when it cannot be read or holds more than kMaxBytes.
    static std::optional<QByteArray> load(const QString& path);
    // The three lines read in order; none when the file cannot be read (load).
    static std::optional<SalesTotals> read(const QString& path);
    // A file's bytes read as read() reads the file.
    static SalesTotals parse(const QByteArray& bytes);
    QByteArray bytes() const;
    // Replaces the file whole (a safe write); false when it could not, the old file then left
    // as it was.
    bool write(const QString& path) const;

    // Adds `sale` to the file of the day or month that holds `date`: read, added up, written
    // whole. False when the file could not be read or written; it then keeps what it held.
    static bool add(Period period, QDate date, const SalesTotals& sale);

    // Adds (takes off) the other's values; the units stay in the 32-bit range, the amounts
    // within kMostCents.
    SalesTotals& operator+=(const SalesTotals& other);
    SalesTotals& operator-=(const SalesTotals& other);

    bool operator==(const SalesTotals&) const = default;
};
