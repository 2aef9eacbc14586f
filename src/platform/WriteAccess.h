#pragma once

#include <QString>
#include <optional>

namespace platform {

// Whether this process may write a file, asked of the system with the process's own effective
// rights (root's too, so that a test can take them away), before a change that must not be
// left half done writes it.
class WriteAccess {
public:
    // The place that refuses it and the system's reason ("Permission denied").
    struct Refusal {
        QString place;
        QString why;

        bool operator==(const Refusal&) const = default;
    };
    // What refuses a safe write (SafeFile::write) of `path`: the file there (a link's target,
    // which the write replaces) when it exists, and the folder the write makes its new file
    // in, or, where that folder is still to be made, the nearest folder above it that exists.
    // None when each may be written; a place the system cannot tell of for another reason is
    // left to the write itself.
    static std::optional<Refusal> refusal(const QString& path);
};

}  // namespace platform
