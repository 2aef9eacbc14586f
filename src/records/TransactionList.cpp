#include "records/TransactionList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateParser.h"
#include "platform/Num.h"

using platform::Clock;
using platform::Val;

namespace {

// A record's name: exactly 20 digits, whether read as the folder's bytes or as a string.
template <typename Char>
bool isRecord(std::basic_string_view<Char> name) {
    return name.size() == 20 &&
           std::all_of(name.cbegin(), name.cend(), [](Char c) { return c >= '0' && c <= '9'; });
}

std::u16string_view viewOf(const QString& text) {
    return {QStringView(text).utf16(), std::size_t(text.size())};
}

double leadingNumber(std::u16string_view name) { return Val(QStringView(name)); }
double leadingNumber(std::string_view name) { return Val(QByteArrayView(name)); }

// The entries of a folder as readdir gives them, their names' bytes kept in one block so that
// years of records cost no string per name until one is shown.
struct FolderEntries {
    struct Entry {
        // The name's first 16 bytes as two big-endian numbers (zeros past its end), so that
        // most comparisons of the sort need no look at the block.
        quint64 head;
        quint64 next;
        quint32 offset;
        quint16 size;
        bool folder;
    };
    std::string bytes;
    std::vector<Entry> entries;
    // Every name is ASCII, so that its bytes order as its string's code units do.
    bool ascii = true;

    std::string_view name(const Entry& entry) const {
        return std::string_view(bytes).substr(entry.offset, entry.size);
    }
};

// Read straight from the directory: years of records are many thousands of names, and the
// entry itself tells a folder from a file. Only a link, or a file system that does not say,
// costs a look at what the name leads to, and only when `folders` asks.
FolderEntries readFolder(const QString& folder, bool folders) {
    FolderEntries read;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return read;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::size_t size = std::strlen(name);
        struct stat target {};
        const bool isFolder =
            folders &&
            (entry->d_type == DT_DIR ||
             ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
              ::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode)));
        unsigned char prefix[16] = {};
        std::memcpy(prefix, name, std::min<std::size_t>(size, sizeof prefix));
        read.entries.push_back({qFromBigEndian<quint64>(prefix),
                                qFromBigEndian<quint64>(prefix + 8), quint32(read.bytes.size()),
                                quint16(size), isFolder});
        read.bytes.append(name, size);
        read.ascii = read.ascii && std::all_of(name, name + size, [](char c) {
                         return static_cast<unsigned char>(c) < 0x80;
                     });
    }
    ::closedir(dir);
    return read;
}

// The entries' names as strings in plain code-unit order (20 zero-padded digits sort as the
// sales' times), the folders' among them put in `folders`.
QStringList decodedItems(const FolderEntries& read, QSet<QString>* folders) {
    QStringList names;
    names.reserve(qsizetype(read.entries.size()));
    for (const FolderEntries::Entry& entry : read.entries) {
        const std::string_view name = read.name(entry);
        names << QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
        if (entry.folder) folders->insert(names.constLast());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool TransactionList::isRecordName(const QString& name) { return isRecord(viewOf(name)); }

QStringList TransactionList::folderItems(const QString& folder, QSet<QString>* folders) {
    return decodedItems(readFolder(folder, folders != nullptr), folders);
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
template <typename Char>
SaleTime saleTime(std::basic_string_view<Char> name) {
    // Twenty digits; with nine leading zeros (under 10^11 seconds) they fit a 64-bit number.
    qint64 seconds = 0;
    bool small = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int digit = name[i] - '0';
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
    const QDateTime date = Clock::fromTotalSeconds(leadingNumber(name));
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

    // Appends the sale's label to `out`.
    void appendLabel(const SaleTime& sale, QString& out) {
        const QDate day = sale.day;
        if (day == today_) {
            out += QLatin1String("Today, ");
        } else if (day.year() == today_.year() && day.month() == today_.month() &&
                   today_.day() - day.day() == 1) {
            out += QLatin1String("Yesterday, ");
        } else {
            if (day != day_) {
                day_ = day;
                dayText_ = Clock::shortDate(day, dateFormat_) + QStringLiteral(", ");
            }
            out += dayText_;
        }
        out += timeText(sale.time);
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
    QString text;
    SaleLabels(now).appendLabel({date.date(), date.time()}, text);
    return text;
}

namespace {

// The `size` characters of `block` from `offset`, sharing its buffer: the string holds the block
// as a copy of it would, and changing it copies its text out first while the block is shared.
QString partOf(const QString& block, qsizetype offset, qsizetype size) {
    QString::DataPointer part = block.data_ptr();
    part.ptr += offset;
    part.size = size;
    return QString(std::move(part));
}

// The walk over the folder's items (ascending) that `rows` describes, whatever form the names
// take: `Names` gives each item's name as a view, whether it gives no row (hidden or a folder)
// and its name's string for a row.
template <typename Names>
QList<HistoryRow> walk(const Names& names, int showLast, bool todayOnly, const QDateTime& now) {
    const qsizetype count = names.size();
    qsizetype first = 0;
    if (!todayOnly && showLast > 0) first = std::max<qsizetype>(0, count - showLast);
    const QDate today = now.date();
    // The time zone as it is set now: localtime_r reads it only when asked, the date object at
    // each conversion.
    ::tzset();
    SaleLabels labels(now);
    // Every row's texts go into one block, each ended by a zero as a string's text is, and the
    // rows' strings share it: years of records make no string per row.
    struct Texts {
        qsizetype label;
        qint32 labelSize;
        qint32 nameSize;
        qsizetype item;
    };
    std::vector<Texts> texts;
    QString block;
    if (!todayOnly) {
        texts.reserve(std::size_t(count - first));
        block.reserve((count - first) * 48);
    }
    for (qsizetype i = count - 1; i >= first; --i) {
        if (names.passedOver(i)) continue;
        const auto name = names.view(i);
        // A stray name dates from its leading number (second 0 for none), so it can be seen and
        // removed; it is never one of today's sales, nor does it end their walk.
        const bool record = isRecord(name);
        if (todayOnly && !record) continue;
        const QDateTime strayDate =
            record ? QDateTime() : Clock::fromTotalSeconds(leadingNumber(name));
        const SaleTime sale =
            record ? saleTime(name) : SaleTime{strayDate.date(), strayDate.time()};
        if (todayOnly && sale.day != today) {
            // A clock set wrong wrote a later sale: it hides none of today's.
            if (sale.day > today) continue;
            break;
        }
        Texts& row = texts.emplace_back(Texts{block.size(), 0, 0, i});
        labels.appendLabel(sale, block);
        row.labelSize = qint32(block.size() - row.label);
        block += u'\0';
        if constexpr (Names::kTextInBlock) {
            names.appendText(i, block);
            row.nameSize = qint32(name.size());
            block += u'\0';
        }
    }
    QList<HistoryRow> out;
    out.reserve(qsizetype(texts.size()));
    for (const Texts& row : texts) {
        QString name;
        if constexpr (Names::kTextInBlock)
            name = partOf(block, row.label + row.labelSize + 1, row.nameSize);
        else
            name = names.text(row.item);
        out.append({partOf(block, row.label, row.labelSize), std::move(name)});
    }
    return out;
}

// Names given as strings, a folder told by the caller.
struct StringNames {
    const QStringList& items;
    const std::function<bool(const QString&)>& isFolder;

    qsizetype size() const { return items.size(); }
    bool passedOver(qsizetype i) const {
        return items[i].startsWith(u'.') || (isFolder && isFolder(items[i]));
    }
    static constexpr bool kTextInBlock = false;
    std::u16string_view view(qsizetype i) const { return viewOf(items[i]); }
    QString text(qsizetype i) const { return items[i]; }
};

// Names read as ASCII bytes and put in ascending order: a string is made only for a row.
struct ByteNames {
    const FolderEntries& read;
    const std::vector<FolderEntries::Entry>& sorted;

    qsizetype size() const { return qsizetype(sorted.size()); }
    bool passedOver(qsizetype i) const { return sorted[i].folder || view(i).starts_with('.'); }
    static constexpr bool kTextInBlock = true;
    std::string_view view(qsizetype i) const { return read.name(sorted[i]); }
    void appendText(qsizetype i, QString& out) const {
        const std::string_view name = view(i);
        out += QLatin1StringView(name.data(), qsizetype(name.size()));
    }
};

}  // namespace

QList<HistoryRow> TransactionList::rows(const QStringList& items, int showLast, bool todayOnly,
                                        const QDateTime& now,
                                        const std::function<bool(const QString&)>& isFolder) {
    return walk(StringNames{items, isFolder}, showLast, todayOnly, now);
}

QList<HistoryRow> TransactionList::list(const QString& folder, const QString& showLastText,
                                        bool todayOnly, const QDateTime& now) {
    FolderEntries read = readFolder(folder, true);
    const int showLast = showLastCount(showLastText);
    if (!read.ascii) {
        // A name of other characters orders by its string's code units, not its bytes.
        QSet<QString> folders;
        const QStringList items = decodedItems(read, &folders);
        return rows(items, showLast, todayOnly, now,
                    [&folders](const QString& name) { return folders.contains(name); });
    }
    // ASCII bytes in plain byte order are the strings' code-unit order.
    std::vector<FolderEntries::Entry> sorted = std::move(read.entries);
    std::sort(sorted.begin(), sorted.end(),
              [&read](const FolderEntries::Entry& a, const FolderEntries::Entry& b) {
                  // No name holds a zero byte, so the padded prefixes order as the names do.
                  if (a.head != b.head) return a.head < b.head;
                  if (a.next != b.next) return a.next < b.next;
                  return read.name(a) < read.name(b);
              });
    return walk(ByteNames{read, sorted}, showLast, todayOnly, now);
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
