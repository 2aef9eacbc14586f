#include "store/RecordNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include "platform/FolderWatch.h"
#include "store/FolderUnreadable.h"

namespace RecordNames {
namespace {

// A record's name is 20 digits, after a minus sign for a date before 1904.
constexpr int kDigits = 20;

// The seconds a record's name stands for; none for any other name. Read from the entry's own
// bytes, as every name of the folder is asked this.
std::optional<double> secondsOf(const char* name) {
    const bool negative = name[0] == '-';
    const char* digits = name + (negative ? 1 : 0);
    double seconds = 0;
    int count = 0;
    for (; digits[count] != '\0'; ++count) {
        if (count == kDigits || digits[count] < '0' || digits[count] > '9') return std::nullopt;
        seconds = seconds * 10 + (digits[count] - '0');
    }
    if (count != kDigits) return std::nullopt;
    return negative ? -seconds : seconds;
}

// A record name with the seconds it stands for, ordered by them: a span is a run of them.
struct Kept {
    double seconds;
    std::array<char, kDigits + 2> name;  // the minus sign, the digits, the end
    auto operator<=>(const Kept&) const = default;
};

std::optional<Kept> keptOf(const char* name) {
    const std::optional<double> seconds = secondsOf(name);
    if (!seconds) return std::nullopt;
    Kept kept{*seconds, {}};
    std::strncpy(kept.name.data(), name, kept.name.size() - 1);
    return kept;
}

// What is known of one folder's record names while the system reports its changes.
struct Known {
    QString folder;
    platform::FolderWatch watch;
    std::vector<Kept> names;  // in order

    void clear() {
        watch.stop();
        std::vector<Kept>().swap(names);
    }
    void added(const char* name) {
        if (const std::optional<Kept> kept = keptOf(name)) {
            const auto at = std::lower_bound(names.begin(), names.end(), *kept);
            if (at == names.end() || *at != *kept) names.insert(at, *kept);
        }
    }
    void gone(const char* name) {
        if (const std::optional<Kept> kept = keptOf(name)) {
            const auto at = std::lower_bound(names.begin(), names.end(), *kept);
            if (at != names.end() && *at == *kept) names.erase(at);
        }
    }
    bool takeChanges() {
        return watch.take([this](platform::FolderWatch::Change change, const char* name) {
            change == platform::FolderWatch::Change::Added ? added(name) : gone(name);
        });
    }
};

QMutex mutex;
// The folders looked at last, the latest first: the program looks at one, its tests at several.
constexpr std::size_t kMostFolders = 4;
std::list<Known>& known() {
    static std::list<Known> folders;
    return folders;
}

// What is kept of `folder`, made the latest; a fresh one, not watching yet, where none is.
Known& knownOf(const QString& folder) {
    std::list<Known>& folders = known();
    auto at = std::find_if(folders.begin(), folders.end(),
                           [&](const Known& kept) { return kept.folder == folder; });
    if (at != folders.end()) {
        folders.splice(folders.begin(), folders, at);
    } else {
        if (folders.size() == kMostFolders) folders.pop_back();
        folders.emplace_front().folder = folder;
    }
    return folders.front();
}

std::optional<QStringList> unread(const QString& folder, int error, QString* why) {
    const QString reason = FolderUnreadable::why(folder, error);
    if (reason.isEmpty()) return QStringList();
    if (why) *why = reason;
    return std::nullopt;
}

// Every entry of the open folder, handed to `each` with its name and type; the system's error
// when the listing failed, else 0.
template <typename Each>
int listAll(DIR* dir, Each each) {
    for (;;) {
        // Only a zero errno after the last entry tells the end of the folder from a failure.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) return errno;
        each(*entry);
    }
}

// Whether the entry `name` of the folder open as `dir` is a file, or a link to one, as a
// listing of files follows links; the system's error where it could not be looked up.
std::optional<bool> isFile(int dir, const char* name, unsigned char type, int* error) {
    if (type == DT_REG) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat target {};
    if (::fstatat(dir, name, &target, 0) == 0) return S_ISREG(target.st_mode);
    // Gone since it was listed, a link to nothing, or one that loops: no record.
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return false;
    *error = errno;
    return std::nullopt;
}

std::optional<QStringList> failed(int error, QString* why) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

// The span's names in one plain read of the folder, where its changes are not reported.
std::optional<QStringList> listed(DIR* dir, double from, double to, QString* why) {
    QStringList names;
    int lookUp = 0;
    const int error = listAll(dir, [&](const dirent& entry) {
        const std::optional<double> seconds = secondsOf(entry.d_name);
        if (lookUp != 0 || !seconds || *seconds < from || *seconds >= to) return;
        if (isFile(::dirfd(dir), entry.d_name, entry.d_type, &lookUp).value_or(false))
            names << QString::fromLatin1(entry.d_name);
    });
    ::closedir(dir);
    if (error != 0 || lookUp != 0) return failed(error != 0 ? error : lookUp, why);
    return names;
}

}  // namespace

std::optional<QStringList> within(const QString& folder, double from, double to, QString* why) {
    QMutexLocker lock(&mutex);
    Known& kept = knownOf(folder);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int error = errno ? errno : EIO;
        kept.clear();
        return unread(folder, error, why);
    }
    if (!kept.watch.watching() || !kept.takeChanges()) {
        kept.clear();
        // The watch goes on before the listing, so no change made while it lists is missed.
        if (!kept.watch.start(folder)) return listed(dir, from, to, why);
        const int error = listAll(dir, [&](const dirent& entry) {
            if (const std::optional<Kept> name = keptOf(entry.d_name)) kept.names.push_back(*name);
        });
        if (error != 0) {
            ::closedir(dir);
            kept.clear();
            return failed(error, why);
        }
        std::sort(kept.names.begin(), kept.names.end());
        // What changed while the folder was listed, applied in order, leaves each name as its
        // last change left it.
        if (!kept.takeChanges()) {
            kept.clear();
            ::rewinddir(dir);
            return listed(dir, from, to, why);
        }
    }
    QStringList names;
    const auto take = [&](const char* name) -> bool {
        int error = 0;
        const std::optional<bool> file = isFile(::dirfd(dir), name, DT_UNKNOWN, &error);
        if (!file) {
            failed(error, why);
            return false;
        }
        if (*file) names << QString::fromLatin1(name);
        return true;
    };
    bool whole = true;
    auto at =
        std::lower_bound(kept.names.begin(), kept.names.end(), from,
                         [](const Kept& name, double seconds) { return name.seconds < seconds; });
    for (; whole && at != kept.names.end() && at->seconds < to; ++at) whole = take(at->name.data());
    ::closedir(dir);
    if (!whole) return std::nullopt;
    return names;
}

void forget() {
    QMutexLocker lock(&mutex);
    known().clear();
}

}  // namespace RecordNames
