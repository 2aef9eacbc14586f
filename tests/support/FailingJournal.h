#pragma once

#include <QFileInfo>
#include <QString>

#include "platform/SafeFile.h"

// Whether a file call on a sale's journal goes through when the journal of a refused change is
// to end `journal`: "removed" (its removal works), "cancelled" (its removal fails, writing it
// again works) or "kept" (both fail: only its first writing goes through).
inline bool journalCallGoesThrough(const QString& journal, platform::SafeFile::Call call,
                                   const QString& path) {
    if (call == platform::SafeFile::Call::Remove) return journal == "removed";
    return !(call == platform::SafeFile::Call::Rename && journal == "kept" &&
             QFileInfo::exists(path));
}
