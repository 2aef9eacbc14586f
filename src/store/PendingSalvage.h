#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The start's salvage of a live file that would not open is noted before the file is set aside,
// and the note removed only once a store bears the live name again: a start cut short (killed,
// a full disk, a read or write the system failed) leaves the note, and the next start salvages
// the file again. The note is ".ItemsDatabase-salvage" in the application's folder, a file of
// the program's own that shows itself whole: the line "Quorvel salvage 1 <count> <checksum>",
// the count being the bytes that follow and the checksum their SHA-256 in hexadecimal, then the
// set-aside file's name in UTF-8; each line ended by a CR. The note of an older version (the
// name and its CR alone) still reads.
//
// The note is read and written only as the name in the folder holds it, never through a link,
// and names only a regular file of the folder itself.
class PendingSalvage {
public:
    static QString path();

    // Notes the file `kept` (in the application's folder) for the next start, synced to the
    // drive; false when the note could not be written (platform::SafeFile::lastError() says
    // why). A link at the note's name is replaced itself; anything else that is no regular file
    // refuses it.
    static bool note(const QString& kept);

    // What the note says at a start.
    struct Noted {
        enum class State {
            // No note: no salvage is pending.
            None,
            // The note reads whole and names a regular file of the folder: `file`.
            Named,
            // A note is there but is not followed; `why` says why, as the user is told it
            // after the note's name ("is a link, which is never followed").
            Refused,
            // The system failed to look the note up or read it, or to look up the file it
            // names: `why` says so, with the system's reason, as for Refused. That says nothing
            // of what the note holds, so nothing is to be made in its place.
            Unreadable,
        };
        State state = State::None;
        QString file;
        QString why;
    };
    static Noted noted();
    // Whether a note may be there: one is, or the system could not look it up.
    static bool mayBeThere();

    // Removes the note (a link there itself, never what it leads to), once the salvage is done
    // or something else bears the live name.
    static void clear();

    // The note's bytes for a set-aside file named `name`.
    static QByteArray bytes(const QString& name);
    // The name a note's bytes hold; none when they do not read whole.
    static std::optional<QString> parse(const QByteArray& bytes);
};
