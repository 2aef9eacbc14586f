#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The most bytes the program reads of each kind of file, all in one place. Each bound lies far
// above what the program writes, so only a file that is not what its name says reaches it: one
// padded or damaged, or another file put under the name. Such a file is never read whole (its
// size is looked at first, so even a file of gigabytes costs nothing) and counts as a file that
// cannot be read: it is told so where it is read, and it is kept as it is. Past its bound:
// - the settings file: the start-up tells it, the program runs on the defaults, and no save
//   (the quit's included) writes over it;
// - the logo: the start-up tells it and receipts print without a logo; a chosen logo that large
//   is told and not copied, the former logo kept;
// - a picture chosen for an item: told, the item keeps its former picture;
// - a totals file: the sale or undo that needs it is refused before anything of it lasts;
// - a sale record: listed as one that cannot be read, never undone or re-dated;
// - a journal: set aside and told, never finished;
// - the list of ended journals: read as one that cannot be read;
// - an inventory list chosen for import: told, nothing imported;
// - the note of a salvage to try again: told, and the file set aside found by its own name;
// - the list of sales the Sales window moved away from their dates: the undo, re-dating or move
//   that needs it is refused before anything of it lasts.
class FileBounds {
public:
    enum class Kind {
        Settings,
        Logo,
        Picture,
        Totals,
        Record,
        Journal,
        EndedJournals,
        Import,
        PendingSalvage,
        Uncounted
    };

    // The program writes a few hundred bytes of settings; each text or blob is cut to 32767
    // bytes, so a file past this would need well over a hundred of the longest texts.
    static constexpr qint64 kSettings = qint64(4) << 20;
    // A picture file, the logo's or an item's: any file the owner chose. A file holds its
    // picture in no more bytes than the picture takes decoded, and the picture reader decodes
    // none larger than 256 MB (Qt's own limit, which the item windows keep), so a larger file
    // holds no picture the program would show; a camera's photo takes a few MB.
    static constexpr qint64 kPicture = qint64(256) << 20;
    // Three short lines of numbers.
    static constexpr qint64 kTotals = 4096;
    // A sale writes a few hundred bytes and one line per cart row: even a cart of thousands of
    // rows stays far below this.
    static constexpr qint64 kRecord = qint64(1) << 20;
    // A journal holds a record of up to kRecord in base64 (4 bytes for every 3) with its rows
    // and totals, with room to spare; a larger journal is never written either.
    static constexpr qint64 kJournal = qint64(16) << 20;
    static_assert(kJournal > kRecord * 4 / 3);
    // Its first two lines and at most 1024 ids, one line of at most 64 bytes each, and one
    // line to spare.
    static constexpr int kEndedJournalIds = 1024;
    static constexpr qint64 kEndedJournals = 128 + qint64(kEndedJournalIds + 1) * 64;
    // The sales whose totals the Sales window moved away from their dates: one line of some 40
    // bytes per sale and period, kept in parts of a day's sales or of one period file. No change
    // writes a part past kUncountedWritten (some two hundred thousand lines); a list of an
    // earlier form, every line in one file, is still read up to kUncounted, so that undos and
    // removals can go on. A journal of an earlier version carries that list whole, in base64,
    // within its own bound; one of this version carries only the lines a change sets or drops.
    static constexpr qint64 kUncountedWritten = qint64(8) << 20;
    static constexpr qint64 kUncounted = qint64(64) << 20;
    static_assert(kJournal > kUncountedWritten * 4 / 3 + kRecord * 4 / 3);
    // An inventory list of a hundred thousand items with long descriptions takes some tens of
    // MB; the import holds its text and rows in memory too, a few times the file's size.
    static constexpr qint64 kImport = qint64(256) << 20;
    // One file name, which the system keeps far shorter.
    static constexpr qint64 kPendingSalvage = 4096;

    static constexpr qint64 most(Kind kind) {
        switch (kind) {
            case Kind::Settings:
                return kSettings;
            case Kind::Logo:
            case Kind::Picture:
                return kPicture;
            case Kind::Totals:
                return kTotals;
            case Kind::Record:
                return kRecord;
            case Kind::Journal:
                return kJournal;
            case Kind::EndedJournals:
                return kEndedJournals;
            case Kind::Import:
                return kImport;
            case Kind::PendingSalvage:
                return kPendingSalvage;
            case Kind::Uncounted:
                return kUncounted;
        }
        return 0;
    }

    // Why a file past its kind's bound was not read, in the way the system words a reason:
    // "larger than 4 MB".
    static QString tooLarge(Kind kind);

    struct Read {
        // Every byte of the file; none when it could not be read or is past its bound.
        std::optional<QByteArray> bytes;
        bool tooLarge = false;
        // Why there are no bytes: tooLarge(kind), or the reason the system gave (for a file
        // that is not there too).
        QString why;
    };
    // The file at `path`, read whole when it holds no more than its kind's bound.
    static Read read(Kind kind, const QString& path);
};
