#pragma once

#include <QByteArray>
#include <QString>

#include "store/SettingsValues.h"

namespace platform {
class BinaryReader;
class BinaryWriter;
}  // namespace platform

// The settings file: an Int16 version, then sections 1 to version back to back, without tags,
// so every field is found by its position alone. Each version only appends sections.
class SettingsFile {
public:
    static constexpr char kFileName[] = "Quorvel Settings.bin";
    // The version written, and the last section this reader knows.
    static constexpr int kVersion = 23;
    // Files older than this keep every text in the one-byte-length form.
    static constexpr int kFirstEncodedVersion = 20;
    // The most bytes a text or blob can hold behind its Int16 length.
    static constexpr int kMaxBytes = 32767;

    struct ReadResult {
        // load: the file existed and could be read. decode: always true.
        bool opened = false;
        // The version field was there whole; version is 0 when it was not.
        bool versionRead = false;
        int version = 0;
        // The version is one this format has had (1 to 23). Any other still reads: a newer one
        // as its first 23 sections, zero or a negative one as no section.
        bool versionPlausible = false;
        // Sections read whole, counted from section 1.
        int sectionsRead = 0;
        // The file read whole: every section its version announces (at most 23; a file of
        // version 20 may end before its one section, the print columns), no length leading
        // astray, no value the format forbids, and no byte left over unless a newer version's
        // own sections follow the 23 known ones.
        bool complete = false;
        // decode: why the data did not read whole, in words for the user; empty when it did.
        QString damage;
        // load: why a file that is there could not be read (no right to read it, a folder or
        // a pipe in its place, a link that loops or leads nowhere, a read error), as the
        // system says it, that it is past its bound (FileBounds), or that it is damaged (it
        // did not read whole); empty otherwise, also when no file is there.
        QString unreadable;
    };

    // How a save ended. True only when the file was written.
    struct Saved {
        bool written = false;
        // The file there is one this user may not change (read-only, or another user's), and
        // was left as it is.
        bool refused = false;
        // Why the write failed, as the system says it; only when it was tried (not refused).
        QString why;
        explicit operator bool() const { return written; }
    };

    // Version 23 with all sections. Texts carry UTF-8; a text or blob longer than kMaxBytes is
    // cut at a character boundary and an Int16 field out of range is clamped, so that no later
    // field moves.
    static QByteArray encode(const SettingsValues& values);

    // Reads the sections the version announces into `into`, only when the data reads whole
    // (complete): a file read in part is damaged, and nothing of it is taken, since a length
    // changed in it shifts every later field into another. Otherwise `into` keeps the values
    // the caller put there.
    static ReadResult decode(const QByteArray& bytes, SettingsValues& into);

    // Replaces the file whole through a hidden temporary file in the same folder, readable and
    // writable by its owner only. A file there that this user may not change is its owner's,
    // and is not replaced (refused); when the file could not be written, the old file is as it
    // was.
    static Saved save(const QString& path, const SettingsValues& values);
    // A missing, unreadable or damaged file reads nothing: `into` is untouched; opened is false
    // for the first two, `unreadable` tells the others from the first.
    static ReadResult load(const QString& path, SettingsValues& into);

    // One text: True, the UTF-8 triple, the Int16 byte length, the bytes.
    static void WriteString(platform::BinaryWriter& out, const QString& text);
    // One text in the current form, or in the old one-byte-length form when oldForm is set
    // (files older than kFirstEncodedVersion). A text without encoding or with an unknown one
    // reads as UTF-8 when valid, else Latin-1. On a cut text the reader's failed() is set and
    // the result is empty.
    static QString ReadString(platform::BinaryReader& in, bool oldForm);
};
