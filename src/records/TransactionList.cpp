#include "records/TransactionList.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <QFile>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateParser.h"
#include "platform/Num.h"
#include "store/FolderUnreadable.h"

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

// The entries of a folder as readdir gives them. A name of up to 24 bytes (every record's)
// is kept whole in its entry, so that years of records cost no string per name until one is
// shown and most of the sort compares three numbers; a longer name's bytes go to one block.
struct FolderEntries {
    struct Entry {
        char head[24];
        quint32 offset;
        quint16 size;
        bool folder;

        // The name's first 24 bytes as three big-endian numbers, zeros past its end.
        quint64 key(int part) const { return qFromBigEndian<quint64>(head + 8 * part); }
    };
    static constexpr std::size_t kHeld = sizeof(Entry::head);
    std::string bytes;
    std::vector<Entry> entries;
    // Every name is ASCII, so that its bytes order as its string's code units do.
    bool ascii = true;
    // The system's reason when the folder could not be opened or read to its end; 0 when it
    // was.
    int error = 0;

    std::string_view name(const Entry& entry) const {
        if (entry.size <= kHeld) return std::string_view(entry.head, entry.size);
        return std::string_view(bytes).substr(entry.offset, entry.size);
    }
};

// Asks for large pages under a big block that is about to be filled: years of records make
// tens of megabytes of rows at once, and a fault for each small page costs more than writing
// it. Only advice: where the system gives none, the block fills as before.
void adviseLargePages(const void* start, std::size_t size) {
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const std::uintptr_t from =
        (reinterpret_cast<std::uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Read straight from the directory: years of records are many thousands of names, and the
// entry itself tells a folder from a file. Only a link, or a file system that does not say,
// costs a look at what the name leads to, and only when `folders` asks.
FolderEntries readFolder(const QString& folder, bool folders) {
    FolderEntries read;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        read.error = errno ? errno : EIO;
        return read;
    }
    // Room for as many entries as the folder's size could hold (an entry takes at least 12
    // bytes of it where the size counts bytes), so that the list is not copied as it grows;
    // room never filled is never touched.
    struct stat self {};
    if (::fstat(::dirfd(dir), &self) == 0 && self.st_size > 0) {
        const std::size_t room = std::min<std::size_t>(std::size_t(self.st_size) / 12, 1 << 22);
        try {
            read.entries.reserve(room);
            adviseLargePages(read.entries.data(), room * sizeof(FolderEntries::Entry));
        } catch (const std::bad_alloc&) {
            // The list grows as it is read instead.
        }
    }
    for (;;) {
        // Only a zero errno after the last entry tells the end of the folder from a failure.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            read.error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::size_t size = std::strlen(name);
        struct stat target {};
        const bool isFolder =
            folders &&
            (entry->d_type == DT_DIR ||
             ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
              ::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode)));
        FolderEntries::Entry& kept =
            read.entries.emplace_back(FolderEntries::Entry{{}, 0, quint16(size), isFolder});
        std::memcpy(kept.head, name, std::min(size, FolderEntries::kHeld));
        if (size > FolderEntries::kHeld) {
            kept.offset = quint32(read.bytes.size());
            read.bytes.append(name, size);
        }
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

// The local day and time of the name's leading number of seconds (second 0 for none), through
// the date object.
template <typename Char>
SaleTime numberTime(std::basic_string_view<Char> name) {
    const QDateTime date = Clock::fromTotalSeconds(leadingNumber(name));
    return {date.date(), date.time()};
}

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
    return numberTime(name);
}

// The labels of sales seen at one moment, as TransactionList::label makes them, in two parts:
// the day with its comma, and the time. The locale's forms are worked out once and a day's
// text made once for its sales; for many sales the time texts are put together from the
// form's fields.
class SaleLabels {
public:
    SaleLabels(const QDateTime& now, bool many)
        : today_(now.date()),
          // Yesterday is named within the same month only.
          yesterday_(today_.day() > 1 ? today_.addDays(-1) : QDate()),
          dateFormat_(Clock::shortDateFormat()) {
        if (many) times_.emplace();
    }

    // The day's part of the sale's label; valid until the next call.
    QStringView dayPart(QDate day) {
        if (day == today_) return u"Today, ";
        if (day == yesterday_ && day.isValid()) return u"Yesterday, ";
        if (day != day_) {
            day_ = day;
            dayText_ = Clock::shortDate(day, dateFormat_) + QStringLiteral(", ");
        }
        return dayText_;
    }

    // The time's part of the sale's label; valid until the next call.
    QStringView timePart(QTime time) {
        if (times_ && time.msec() == 0) return times_->text(time.msecsSinceStartOfDay() / 1000);
        timeText_ = Clock::longTime(time);
        return timeText_;
    }

private:
    QDate today_;
    QDate yesterday_;
    QString dateFormat_;
    QDate day_;
    QString dayText_;
    std::optional<platform::LongTimes> times_;
    QString timeText_;
};

}  // namespace

QString TransactionList::label(const QDateTime& date, const QDateTime& now) {
    SaleLabels labels(now, false);
    QString text = labels.dayPart(date.date()).toString();
    text += labels.timePart(date.time());
    return text;
}

namespace {

// The rows' texts, written one after another into large blocks, each followed by a zero as a
// string's text is, and handed out as strings that share their block: years of records make no
// allocation per text. A string that is changed copies its text out first while its block is
// shared, and the last string of a block frees it.
class TextBlocks {
public:
    // Room for `size` more characters at the place returned, about `rowsLeft` rows of that
    // size still to come.
    char16_t* room(qsizetype size, qsizetype rowsLeft) {
        if (end_ - next_ >= size) return next_;
        QString block;
        block.reserve(std::max(size, std::max<qsizetype>(rowsLeft, 16) * (size + size / 8)));
        adviseLargePages(block.constData(), std::size_t(block.capacity()) * sizeof(char16_t));
        // Written to only here: the strings that share it each see their own text.
        next_ = reinterpret_cast<char16_t*>(block.data());
        end_ = next_ + block.data_ptr().freeSpaceAtEnd();
        block_ = std::move(block);
        return next_;
    }

    // The `size` characters written at room()'s place, as a string; the next text goes after it.
    QString take(qsizetype size) {
        next_[size] = u'\0';
        QString::DataPointer part = block_.data_ptr();
        part.ptr = next_;
        part.size = size;
        next_ += size + 1;
        return QString(std::move(part));
    }

private:
    QString block_;
    char16_t* next_ = nullptr;
    char16_t* end_ = nullptr;
};

char16_t* written(char16_t* to, QStringView text) {
    return std::copy(text.utf16(), text.utf16() + text.size(), to);
}

// The walk over the folder's items (ascending) that `rows` describes, whatever form the names
// take: `Names` gives each item's name as a view, whether it gives no row (hidden or a folder)
// and its name's string for a row.
template <typename Names>
QList<HistoryRow> walk(const Names& names, int showLast, bool todayOnly, const QDateTime& now) {
    const qsizetype count = names.size();
    // Show Last counts the sales listed: a hidden file, a sub-folder or a stray name among the
    // newest items takes none of its places. -1: no limit.
    const qsizetype limit = !todayOnly && showLast > 0 ? showLast : -1;
    qsizetype sales = 0;
    const QDate today = now.date();
    // The time zone as it is set now: localtime_r reads it only when asked, the date object at
    // each conversion.
    ::tzset();
    SaleLabels labels(now, true);
    TextBlocks texts;
    QList<HistoryRow> out;
    if (!todayOnly) {
        out.reserve(limit < 0 ? count : std::min(count, limit));
        adviseLargePages(out.constData(), std::size_t(out.capacity()) * sizeof(HistoryRow));
    }
    for (qsizetype i = count - 1; i >= 0 && sales != limit; --i) {
        if (names.passedOver(i)) continue;
        const auto name = names.view(i);
        // A stray name dates from its leading number (second 0 for none), so it can be seen and
        // removed; it is never one of today's sales, nor does it end their walk.
        const bool record = isRecord(name);
        if (todayOnly && !record) continue;
        const SaleTime sale = record ? saleTime(name) : numberTime(name);
        if (todayOnly && sale.day != today) {
            // A clock set wrong wrote a later sale: it hides none of today's.
            if (sale.day > today) continue;
            break;
        }
        const QStringView day = labels.dayPart(sale.day);
        const QStringView time = labels.timePart(sale.time);
        const qsizetype nameSize = Names::kTextInBlock ? qsizetype(name.size()) + 1 : 0;
        // Today's sales are few, and the walk cannot tell how few before it ends.
        const qsizetype rowsLeft =
            todayOnly ? out.size() + 1 : (limit < 0 ? i + 1 : std::min(i + 1, limit - sales));
        written(written(texts.room(day.size() + time.size() + 1 + nameSize, rowsLeft), day), time);
        QString label = texts.take(day.size() + time.size());
        QString text;
        if constexpr (Names::kTextInBlock) {
            std::copy(name.cbegin(), name.cend(), texts.room(nameSize, 0));
            text = texts.take(nameSize - 1);
        } else {
            text = names.text(i);
        }
        out.append(HistoryRow{std::move(label), std::move(text)});
        if (record) ++sales;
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
};

}  // namespace

QList<HistoryRow> TransactionList::rows(const QStringList& items, int showLast, bool todayOnly,
                                        const QDateTime& now,
                                        const std::function<bool(const QString&)>& isFolder) {
    return walk(StringNames{items, isFolder}, showLast, todayOnly, now);
}

QList<HistoryRow> TransactionList::list(const QString& folder, const QString& showLastText,
                                        bool todayOnly, const QDateTime& now, QString* unreadable) {
    FolderEntries read = readFolder(folder, true);
    if (unreadable)
        *unreadable = read.error ? FolderUnreadable::why(folder, read.error) : QString();
    const int showLast = showLastCount(showLastText).value_or(0);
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
                  // No name holds a zero byte, so the padded beginnings order as the names do.
                  for (int part = 0; part < 3; ++part)
                      if (a.key(part) != b.key(part)) return a.key(part) < b.key(part);
                  return read.name(a) < read.name(b);
              });
    return walk(ByteNames{read, sorted}, showLast, todayOnly, now);
}

std::optional<int> TransactionList::showLastCount(const QString& text) {
    if (text.trimmed().isEmpty()) return 0;
    const std::optional<QString> plain = platform::PlainTyped(text);
    if (!plain) return std::nullopt;
    // The walk starts at the whole number of Count - (N - 1), so a fraction takes one more item.
    const double count = Val(*plain);
    if (!(count > 0)) return platform::ValInt32(*plain);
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

QString TransactionList::redateRefusal(const QString& dateText, const QString& timeText) {
    if (redatedTime(dateText, timeText)) return {};
    if (!platform::DateParser::parse(dateText))
        return QStringLiteral("Problem: \"%1\" is not a date!").arg(dateText);
    if (!platform::DateParser::parseTime(timeText))
        return QStringLiteral("Problem: \"%1\" is not a time of day!").arg(timeText);
    return QStringLiteral("Problem: A sale cannot be dated before 1904!");
}
