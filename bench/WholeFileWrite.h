// The bare whole-file write the benches hold the program's safe writes against: as safe as
// theirs, no less (the file synced before its rename, the folder synced after it, so that the
// new name lasts through a power cut).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench {

// `text` written to a new temporary file beside `path`, synced and renamed to `path`: over
// whatever is there when `replace`, else only when nothing is; then the folder synced.
inline bool writeWhole(const std::string& path, const std::string& text, bool replace) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) return false;
    const bool renamed = replace ? std::rename(temp.c_str(), path.c_str()) == 0
                                 : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(),
                                               RENAME_NOREPLACE) == 0;
    if (!renamed) return false;
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool synced = ::fsync(folder) == 0;
    return ::close(folder) == 0 && synced;
}

}  // namespace bench
