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
        // Every section the version announces (at most 23) was read whole.
        bool complete = false;
        // load: why a file that is there could not be read (no right to read it, a folder or
        // a pipe in its place, a link that loops or leads nowhere, a read error), as the
        // system says it, or that it is past its bound (FileBounds); empty otherwise, also
        // when no file is there.
        QString unreadable;
    };

    // Version 23 with all sections. Texts carry UTF-8; a text or blob longer than kMaxBytes is
    // cut at a character boundary and an Int16 field out of range is clamped, so that no later
    // field moves.
    static QByteArray encode(const SettingsValues& values);

    // Reads the sections the version announces into `into`, field by field. A field that the
    // end of the data cuts off (or whose length is negative) is not applied, nor is anything
    // after it: `into` keeps the values the caller put there.
    static ReadResult decode(const QByteArray& bytes, SettingsValues& into);

    // Replaces the file whole through a hidden temporary file in the same folder, readable and
    // writable by its owner only; false when it could not be written, and then the old file is
    // as it was.
    static bool save(const QString& path, const SettingsValues& values);
    // A missing or unreadable file reads nothing: opened is false and `into` is untouched;
    // `unreadable` tells the second from the first.
    static ReadResult load(const QString& path, SettingsValues& into);

    // One text: True, the UTF-8 triple, the Int16 byte length, the bytes.
    static void WriteString(platform::BinaryWriter& out, const QString& text);
    // One text in the current form, or in the old one-byte-length form when oldForm is set
    // (files older than kFirstEncodedVersion). A text without encoding or with an unknown one
    // reads as UTF-8 when valid, else Latin-1. On a cut text the reader's failed() is set and
    // the result is empty.
    static QString ReadString(platform::BinaryReader& in, bool oldForm);
};
