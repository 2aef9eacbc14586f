#include "records/TransactionList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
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

QString TransactionList::label(const QDateTime& date, const QDateTime& now) {
    const QString time = Clock::longTime(date.time());
    const QDate day = date.date();
    const QDate today = now.date();
    if (day == today) return QStringLiteral("Today, ") + time;
    if (day.year() == today.year() && day.month() == today.month() && today.day() - day.day() == 1)
        return QStringLiteral("Yesterday, ") + time;
    return Clock::shortDate(day) + QStringLiteral(", ") + time;
}

QList<HistoryRow> TransactionList::rows(const QStringList& items, int showLast, bool todayOnly,
                                        const QDateTime& now,
                                        const std::function<bool(const QString&)>& isFolder) {
    const qsizetype count = items.size();
    qsizetype first = 0;
    if (!todayOnly && showLast > 0) first = std::max<qsizetype>(0, count - showLast);
    const QDate today = now.date();
    QList<HistoryRow> out;
    for (qsizetype i = count - 1; i >= first; --i) {
        const QString& name = items[i];
        if (name.startsWith(u'.') || (isFolder && isFolder(name))) continue;
        // A stray name dates from its leading number (second 0 for none), so it can be seen and
        // removed; it is never one of today's sales, nor does it end their walk.
        if (todayOnly && !isRecordName(name)) continue;
        const QDateTime date = Clock::fromTotalSeconds(Val(name));
        if (todayOnly && date.date() != today) {
            // A clock set wrong wrote a later sale: it hides none of today's.
            if (date.date() > today) continue;
            break;
        }
        out.append({label(date, now), name});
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
