#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "store/FileBounds.h"

// The ids of the sales, undos and re-dates whose journal has ended (finished or refused), so
// that a copy of a journal that turns up later, under its own name or another, is never run a
// second time. Kept in the hidden file ".ended" beside the journals: a first line
// "Quorvel ended journals 1", a line "before <ms>", then one line "<ms> <key>" per ended change,
// every line ending with CR; <ms> is when its journal was written (milliseconds since 1970, 0
// when the journal does not say) and <key> a digest of its id.
//
// Only the latest kKeep are kept: older ones go once no journal still in the folder was written
// before them, and "before" then says up to when ids were let go. A journal written no later
// than that, whose id is not kept, cannot be told finished or not.
class EndedJournals {
public:
    static constexpr int kKeep = 256;
    // The file never holds more than this many ids, whatever waits in the folder.
    static constexpr int kMostKept = 4 * kKeep;
    // Its bound: the first two lines and kMostKept lines of at most 64 bytes.
    static constexpr qint64 kMaxBytes = FileBounds::kEndedJournals;
    static_assert(kMaxBytes == 128 + qint64(kMostKept + 1) * 64);

    static QString path();

    // What the file holds; an empty set when there is none; none when it cannot be read, is
    // larger than kMaxBytes or is not of this kind.
    static std::optional<EndedJournals> load();
    // load(), telling why there is none: `unread` when the file could not be read because of an
    // error of the system (SafeFile::lastError() tells which), which is no damage and is left
    // for the next try; otherwise it was read and is no list of this kind.
    struct Loaded;
    static Loaded read();
    // A file that reads and is no list of this kind is set aside under a hidden name beside it
    // and a new list begun that knows no id and counts every journal written up to now as too
    // old to be told: none of them can be vouched for as not ended. The name it was set aside
    // under; none when the file is sound, missing or unreadable for an error, or when it could
    // not be replaced (it then stays as it was).
    static std::optional<QString> setAsideDamaged();

    // Whether the change `id` of a journal written at `written` has ended, or cannot be told
    // because ids of its time were let go.
    bool ended(const QString& id) const;
    bool tooOld(qint64 written) const;

    // Notes the change `id` as ended, written at `written`; false when the file could not be
    // read or written (SafeFile::lastError() tells why). `oldestWaiting` gives when the oldest
    // journal still in the folder was written, asked only when ids are to be let go.
    static bool note(const QString& id, qint64 written,
                     const std::function<qint64()>& oldestWaiting);

    static QByteArray keyOf(const QString& id);

private:
    struct Entry {
        qint64 written = 0;
        QByteArray key;
    };
    static std::optional<EndedJournals> parse(const QByteArray& bytes);
    QByteArray bytes() const;

    qint64 before_ = 0;
    QList<Entry> entries_;
    QSet<QByteArray> keys_;
};

struct EndedJournals::Loaded {
    std::optional<EndedJournals> list;
    bool unread = false;
};
