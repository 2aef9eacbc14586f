#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/WriteAccess.h"
#include "store/SaleJournal.h"

// Every sales totals file a sale, an undo or a re-dating will write is checked for writing
// before anything of it lasts: a folder ("Revenue", "Daily", "Monthly") or a file this user may
// not write (read-only, another user's) would otherwise leave the change half done, with a retry
// at the next start that fails the same way.
class TotalsWriteCheck {
public:
    // Why the files of `steps` may not be written, as the user is told it; none when each may.
    static std::optional<QString> refusal(const QList<SaleJournal::Totals>& steps);
    // Why the files a journal's change writes may not be written: its totals files and, when
    // it changes the list of uncounted sales, every file of the list it writes.
    static std::optional<QString> refusal(const SaleJournal& journal);
    // Why the file at `path` may not be written; none when it may.
    static std::optional<QString> refusal(const QString& path);
    // "the folder "…" cannot be written by this user (Permission denied)"
    static QString told(const platform::WriteAccess::Refusal& refusal);
};
