#include "records/TransactionList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/Clock.h"
#include "platform/DateParser.h"
#include "platform/Num.h"

using platform::Clock;
using platform::Val;

bool TransactionList::isRecordName(const QString& name) {
    return name.size() == 20 &&
           std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringList TransactionList::folderItems(const QString& folder, QSet<QString>* folders) {
    QStringList names;
    // Read straight from the directory: years of records are many thousands of names, and the
    // entry itself tells a folder from a file. Only a link, or a file system that does not say,
    // costs a look at what the name leads to.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        names << QFile::decodeName(name);
        if (!folders || entry->d_type == DT_REG) continue;
        struct stat target {};
        const bool isFolder =
            entry->d_type == DT_DIR ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             ::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode));
        if (isFolder) folders->insert(names.constLast());
    }
    ::closedir(dir);
    // Plain code-unit order: 20 zero-padded digits sort as the sales' times.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A sale's local day and time.
struct SaleTime {
    QDate day;
    QTime time;
};

// The local day and time of a record name's seconds. For the seconds of 1970 to 2038 they come
// straight from the system's time-zone rules, which the date object consults there too; any
// other name goes through the date object.
SaleTime saleTime(const QString& name) {
    // Twenty digits; with nine leading zeros (under 10^11 seconds) they fit a 64-bit number.
    qint64 seconds = 0;
    bool small = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int digit = name[i].unicode() - u'0';
        if (i < 9 && digit != 0) small = false;
        seconds = seconds * 10 + digit;
        if (!small) break;
    }
    const qint64 unixSeconds = seconds - Clock::kSecondsBefore1970;
    if (small && unixSeconds >= 0 && unixSeconds <= std::numeric_limits<qint32>::max()) {
        const auto at = static_cast<time_t>(unixSeconds);
        struct tm local {};
        // A leap second of the rules has no time of its own in a day.
        if (::localtime_r(&at, &local) && local.tm_sec < 60)
            return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                    QTime(local.tm_hour, local.tm_min, local.tm_sec)};
    }
    const QDateTime date = Clock::fromTotalSeconds(Val(name));
    return {date.date(), date.time()};
}

// The labels of many sales seen at one moment, as TransactionList::label makes them: the
// locale's forms worked out once, a day's text made once for its sales and a time's text once
// for the sales at that time of day.
class SaleLabels {
public:
    explicit SaleLabels(const QDateTime& now)
        : today_(now.date()),
          dateFormat_(Clock::shortDateFormat()),
          timeFormat_(Clock::longTimeFormat()) {}

    QString label(const SaleTime& sale) {
        const QString time = timeText(sale.time);
        const QDate day = sale.day;
        if (day == today_) return QStringLiteral("Today, ") + time;
        if (day.year() == today_.year() && day.month() == today_.month() &&
            today_.day() - day.day() == 1)
            return QStringLiteral("Yesterday, ") + time;
        if (day != day_) {
            day_ = day;
            dayText_ = Clock::shortDate(day, dateFormat_) + QStringLiteral(", ");
        }
        return dayText_ + time;
    }

private:
    QString timeText(QTime time) {
        if (time.msec() != 0) return Clock::longTime(time, timeFormat_);
        QString& text = times_[time.msecsSinceStartOfDay() / 1000];
        if (text.isNull()) text = Clock::longTime(time, timeFormat_);
        return text;
    }

    QDate today_;
    QString dateFormat_;
    QString timeFormat_;
    QDate day_;
    QString dayText_;
    QHash<int, QString> times_;
};

}  // namespace

QString TransactionList::label(const QDateTime& date, const QDateTime& now) {
    return SaleLabels(now).label({date.date(), date.time()});
}

QList<HistoryRow> TransactionList::rows(const QStringList& items, int showLast, bool todayOnly,
                                        const QDateTime& now,
                                        const std::function<bool(const QString&)>& isFolder) {
    const qsizetype count = items.size();
    qsizetype first = 0;
    if (!todayOnly && showLast > 0) first = std::max<qsizetype>(0, count - showLast);
    const QDate today = now.date();
    // The time zone as it is set now: localtime_r reads it only when asked, the date object at
    // each conversion.
    ::tzset();
    SaleLabels labels(now);
    QList<HistoryRow> out;
    // Room for a row per item examined, so that the rows are never copied as they grow.
    if (!todayOnly) out.reserve(count - first);
    for (qsizetype i = count - 1; i >= first; --i) {
        const QString& name = items[i];
        if (name.startsWith(u'.') || (isFolder && isFolder(name))) continue;
        // A stray name dates from its leading number (second 0 for none), so it can be seen and
        // removed; it is never one of today's sales, nor does it end their walk.
        const bool record = isRecordName(name);
        if (todayOnly && !record) continue;
        const QDateTime strayDate = record ? QDateTime() : Clock::fromTotalSeconds(Val(name));
        const SaleTime sale =
            record ? saleTime(name) : SaleTime{strayDate.date(), strayDate.time()};
        if (todayOnly && sale.day != today) {
            // A clock set wrong wrote a later sale: it hides none of today's.
            if (sale.day > today) continue;
            break;
        }
        out.append({labels.label(sale), name});
    }
    return out;
}

QList<HistoryRow> TransactionList::list(const QString& folder, const QString& showLastText,
                                        bool todayOnly, const QDateTime& now) {
    QSet<QString> folders;
    const QStringList items = folderItems(folder, &folders);
    return rows(items, showLastCount(showLastText), todayOnly, now,
                [&folders](const QString& name) { return folders.contains(name); });
}

int TransactionList::showLastCount(const QString& text) {
    // The walk starts at the whole number of Count - (N - 1), so a fraction takes one more item.
    const double count = Val(text);
    if (!(count > 0)) return platform::ValInt32(text);
    return count >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                            : int(std::ceil(count));
}

std::optional<QDateTime> TransactionList::redatedTime(const QString& dateText,
                                                      const QString& timeText) {
    const std::optional<QDate> day = platform::DateParser::parse(dateText);
    if (!day) return std::nullopt;
    const std::optional<QTime> time = platform::DateParser::parseTime(timeText);
    if (!time) return std::nullopt;
    const QDateTime at(*day, *time);
    if (!at.isValid() || Clock::toTotalSeconds(at) < 0) return std::nullopt;
    return at;
}
