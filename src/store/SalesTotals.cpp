#include "store/SalesTotals.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"

using platform::Str;
using platform::Val;

namespace {

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

}  // namespace

QString SalesTotals::name(Period period, QDate date) {
    const QString year = QString::number(date.year()).rightJustified(4, u'0');
    return period == Period::Day
               ? twoDigits(date.month()) + u'-' + twoDigits(date.day()) + u'-' + year
               : twoDigits(date.month()) + u'-' + year;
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
    for (;;) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) return false;
        const QByteArray name = QFile::encodeName(up);
        if (::lstat(name.constData(), &info) == 0)
            return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        if (errno != ENOENT) return false;
        at = up;
    }
}

namespace {

SalesTotals fromLines(const QStringList& lines) {
    SalesTotals totals;
    totals.units = platform::ValInt32(lines.value(0));
    totals.netProfit = Val(lines.value(1));
    totals.taxFees = Val(lines.value(2));
    return totals;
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
    return fromLines(platform::TextEncoding::decodeUnknown(bytes).remove(u'\n').split(u'\r'));
}

QByteArray SalesTotals::bytes() const {
    return (Str(units) + u'\r' + Str(netProfit) + u'\r' + Str(taxFees) + u'\r').toUtf8();
}

bool SalesTotals::write(const QString& path) const {
    return platform::SafeFile::write(path, bytes());
}

bool SalesTotals::add(Period period, QDate date, const SalesTotals& sale) {
    const QString path = file(period, date);
    std::optional<SalesTotals> totals = read(path);
    if (!totals) return false;
    *totals += sale;
    return totals->write(path);
}

SalesTotals& SalesTotals::operator-=(const SalesTotals& other) {
    units = static_cast<qint32>(std::clamp<qint64>(qint64(units) - other.units,
                                                   std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max()));
    netProfit -= other.netProfit;
    taxFees -= other.taxFees;
    return *this;
}

SalesTotals& SalesTotals::operator+=(const SalesTotals& other) {
    units = static_cast<qint32>(std::clamp<qint64>(qint64(units) + other.units,
                                                   std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max()));
    netProfit += other.netProfit;
    taxFees += other.taxFees;
    return *this;
}
