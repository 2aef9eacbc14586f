/*
 * Names, finds, reads, adds to and writes the day and month totals files. The usual path is add:
 * file() makes the folder and a "0\r0\r" file when they are missing, read() loads at most
 * kMaxBytes and parses three CR-ended lines into whole cents, += adds the sale within the clamps,
 * and write() replaces the file whole. dateKey reads back what name() writes. absent walks up a
 * path so that a name that is truly free is told apart from one that cannot be reached.
 */
#include "store/SalesTotals.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/Globals.h"

using platform::Str;
using platform::StrCents;
using platform::Val;

namespace {

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

// The number of `count` digits at `from`, or -1 when any of them is no digit.
int digits(const QString& text, int from, int count) {
    // The caller keeps from + count within the text: dateKey checks the length before it reads any
    // digits.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

QString SalesTotals::name(Period period, QDate date) {
    const QString year = QString::number(date.year()).rightJustified(4, u'0');
    return period == Period::Day
               ? twoDigits(date.month()) + u'-' + twoDigits(date.day()) + u'-' + year
               : twoDigits(date.month()) + u'-' + year;
}

std::optional<int> SalesTotals::dateKey(Period period, const QString& name) {
    const bool day = period == Period::Day;
    // The length is checked first, so every index below exists: "12-31-2024" gives 20241231, and
    // the month name "05-2024" gives 202405.
    if (name.size() != (day ? 10 : 7) || name[2] != u'-' || (day && name[5] != u'-'))
        return std::nullopt;
    const int month = digits(name, 0, 2);
    const int date = day ? digits(name, 3, 2) : 1;
    const int year = digits(name, day ? 6 : 3, 4);
    // QDate rejects impossible dates such as "02-30-2024" or a month of 13, so a name that is only
    // digits and dashes still gives no key.
    if (month < 0 || date < 0 || year < 0 || !QDate(year, month, date).isValid())
        return std::nullopt;
    return year * 10000 + month * 100 + (day ? date : 0);
}

QString SalesTotals::path(Period period, QDate date) {
    const QString folder =
        platform::AppFolder::filePath(period == Period::Day ? QStringLiteral("Revenue/Daily")
                                                            : QStringLiteral("Revenue/Monthly"));
    return QDir(folder).filePath(name(period, date));
}

QString SalesTotals::file(Period period, QDate date) {
    const QString path = SalesTotals::path(period, date);
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    // Never over a file that another running copy made meanwhile.
    if (!QFileInfo::exists(path)) platform::SafeFile::writeNew(path, kMadeEmpty);
    return path;
}

bool SalesTotals::absent(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    struct stat info {};
    // Only "no such name" counts: a name that cannot be looked at (no permission, a loop above
    // it) is not known to be free.
    if (::lstat(QFile::encodeName(at).constData(), &info) == 0 || errno != ENOENT) return false;
    // Each step goes one folder up until a name exists. For /a/b/c, with c and b missing and /a a
    // folder, the result is true; a file or a dangling link at /a gives false.
    for (;;) {
        const QString up = QFileInfo(at).absolutePath();
        // At the root the path no longer changes. Nothing above the name exists, so it cannot be
        // made.
        if (up == at) return false;
        const QByteArray name = QFile::encodeName(up);
        if (::lstat(name.constData(), &info) == 0)
            return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        if (errno != ENOENT) return false;
        at = up;
    }
}

qint64 SalesTotals::cents(double amount) {
    const double most = double(kMostCents);
    // Val reads no NaN; the largest double is held at the bound like any amount beyond it.
    const double cents = std::isnan(amount) ? 0 : std::clamp(amount * 100, -most, most);
    return static_cast<qint64>(Globals::roundCents(cents));
}

SalesTotals SalesTotals::of(qint32 units, double netProfit, double taxFees) {
    return {units, cents(netProfit), cents(taxFees)};
}

namespace {

SalesTotals fromLines(const QStringList& lines) {
    // value() gives an empty text for a missing line, which reads as 0. A made-empty file
    // therefore reads as 0 units.
    return SalesTotals::of(platform::ValInt32(lines.value(0)), Val(lines.value(1)),
                           Val(lines.value(2)));
}

qint32 unitsWithin(qint64 units) {
    // The sum is taken in 64 bits and then clamped: 2147483647 + 1 stays 2147483647 and does not
    // wrap.
    return static_cast<qint32>(std::clamp<qint64>(units, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

// Both counts lie within kMostCents, so their sum cannot overflow.
qint64 centsWithin(qint64 cents) {
    return std::clamp(cents, -SalesTotals::kMostCents, SalesTotals::kMostCents);
}

}  // namespace

std::optional<QByteArray> SalesTotals::load(const QString& path) {
    return platform::SafeFile::readBounded(path, kMaxBytes);
}

std::optional<SalesTotals> SalesTotals::read(const QString& path) {
    const std::optional<QByteArray> bytes = load(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

SalesTotals SalesTotals::parse(const QByteArray& bytes) {
    // Dropping LF makes a CRLF file read like a CR file. The empty entry after the last CR is
    // ignored.
    return fromLines(platform::TextEncoding::decodeUnknown(bytes).remove(u'\n').split(u'\r'));
}

QByteArray SalesTotals::bytes() const {
    // The amounts are written as whole cents, so writing a file and reading it back gives the same
    // totals.
    return (Str(units) + u'\r' + StrCents(netProfitCents) + u'\r' + StrCents(taxFeesCents) + u'\r')
        .toUtf8();
}

bool SalesTotals::write(const QString& path) const {
    return platform::SafeFile::write(path, bytes());
}

bool SalesTotals::add(Period period, QDate date, const SalesTotals& sale) {
    // A missing file is created holding zeros first, so a period's first sale reads 0 and adds to
    // it. When the read fails, nothing is written.
    const QString path = file(period, date);
    std::optional<SalesTotals> totals = read(path);
    if (!totals) return false;
    *totals += sale;
    return totals->write(path);
}

SalesTotals& SalesTotals::operator-=(const SalesTotals& other) {
    // The difference is taken in 64 bits before it is clamped, so taking INT32_MAX units off a
    // negative count does not overflow.
    units = unitsWithin(qint64(units) - other.units);
    netProfitCents = centsWithin(netProfitCents - other.netProfitCents);
    taxFeesCents = centsWithin(taxFeesCents - other.taxFeesCents);
    return *this;
}

SalesTotals& SalesTotals::operator+=(const SalesTotals& other) {
    units = unitsWithin(qint64(units) + other.units);
    netProfitCents = centsWithin(netProfitCents + other.netProfitCents);
    taxFeesCents = centsWithin(taxFeesCents + other.taxFeesCents);
    return *this;
}
