// The bare whole-file write the benches hold the program's safe writes against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench {

// `text` written to a new temporary file beside `path`, synced and renamed to `path`: over
// whatever is there when `replace`, else only when nothing is.
inline bool writeWhole(const std::string& path, const std::string& text, bool replace) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
                         ::fsync(fd) == 0 && ::close(fd) == 0;
    if (!written) return false;
    return replace
               ? std::rename(temp.c_str(), path.c_str()) == 0
               : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace bench
