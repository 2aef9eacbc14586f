#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Whole files: read whole, and written so that they never leave a half-written file under the real
// name: the bytes go to a hidden temporary file in the same folder, which then replaces the old
// file in one step. The temporary name starts with "." so that a reader listing the folder skips
// it. Every new name and every rename is followed by a sync of its folder, so what a later step
// counts on lasts through a power cut.
//
// Only a regular file is read or replaced: a name that leads to anything else (a named pipe, a
// device, a socket, a folder) counts as a file that cannot be read, and is never opened in a way
// that could wait for a writer. Every read takes a bound, so that a file far larger than any of
// its kind (a damaged one, or another put under its name) costs no more memory than a sound one.
class SafeFile {
public:
    // The file's first `maxBytes` bytes at most; `whole` tells whether that was all of it. A
    // larger file costs no more memory than that. None when it cannot be opened or read to
    // its end.
    struct Part {
        QByteArray bytes;
        bool whole = true;
    };
    static std::optional<Part> readUpTo(const QString& path, qint64 maxBytes);
    // The whole file when it holds at most `maxBytes` bytes (whole). A larger one is not read:
    // whole false and no bytes. None as for readUpTo().
    static std::optional<Part> readWhole(const QString& path, qint64 maxBytes);
    // The whole file when it holds at most `maxBytes` bytes; none when it is larger (never read
    // whole) or cannot be read.
    static std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes);
    // How a bounded read ended, for a reader that must tell a file it could not read because of
    // an error of the system (an input/output error, no right to read it), which is worth
    // trying again, from one it read, one larger than the bound, one that is not there and
    // something other than a regular file (a link that loops counts as such).
    enum class ReadOutcome { Read, TooLarge, Missing, NotAFile, Failed };
    struct Checked {
        ReadOutcome outcome = ReadOutcome::Failed;
        // Every byte of the file when it was read.
        QByteArray bytes;
    };
    // Whether a symbolic link at the name is followed. A file of the program's own that it only
    // ever writes itself is read as the name holds it: a link there counts as no regular file,
    // whatever it leads to.
    enum class Links { Follow, Refuse };
    static Checked readChecked(const QString& path, qint64 maxBytes, Links links = Links::Follow);
    // A descriptor open for reading on the regular file at `path`, which the caller closes; -1
    // when it cannot be opened or is no regular file (a named pipe is never waited on, a device
    // never opened).
    static int openRegular(const QString& path, Links links = Links::Follow);
    // Reads up to `size` bytes into `buffer` from where the descriptor `fd`, open on the file at
    // `path`, stands: how many it read, 0 at the file's end, -1 when the system failed the
    // read (lastError() says why).
    static qint64 readSome(int fd, const QString& path, char* buffer, qint64 size);

    // True when the name leads to something that is not a regular file; false for a regular
    // file and for a name that nothing bears.
    static bool isOtherThanFile(const QString& path);

    // The name that a chain of symbolic links at `path` ends in, whether anything bears it or
    // not; `path` itself when it is no link. None for a chain that loops or runs too long.
    static std::optional<QString> linkTarget(const QString& path);

    // What a name leads to, its links followed. A link that leads nowhere is no free name:
    // LinkToNothing when the name at the end of its links is free (linkTarget() gives it),
    // LinkLoop when its links loop or run on too long. Unreachable when the name cannot be
    // looked up at all (a path too long, a folder this user may not enter); `systemError`, when
    // given, then holds the system's errno value.
    enum class Kind {
        Nothing,
        File,
        Folder,
        Pipe,
        Socket,
        Device,
        LinkToNothing,
        LinkLoop,
        Unreachable
    };
    static Kind kindOf(const QString& path, int* systemError = nullptr);
    // What the name itself bears, a link at it not followed: Nothing when nothing does (no such
    // name, or a name on the way that is no folder). None when the system could not look it up
    // (lastError() says why): that says nothing of whether the file is there.
    enum class Entry { Nothing, File, Link, Other };
    static std::optional<Entry> lookUp(const QString& path);

    // True when the name leads to a regular file that this user may not change (read-only, or
    // another user's): a rename would replace it all the same, needing only the right to write
    // its folder, but it is its owner's. Asked with the calling thread's own rights (effective
    // ids and capabilities), so that it holds for a thread that has given up root's.
    static bool mayNotChange(const QString& path);
    // Hands the file at `path` to its drive; `dataOnly` leaves its metadata to a later whole
    // sync. False when it cannot be opened or the drive fails it (or the call hook fails it);
    // lastError() then says why.
    static bool syncToDrive(const QString& path, bool dataOnly = false);

    // False when anything fails; the old file, if any, is then left as it was and the
    // temporary file is removed. What is not a regular file is never replaced. A symbolic link
    // stays a link: the file it leads to is the one written, its temporary file made beside it.
    // Given permissions, the file is readable only as they allow, whatever the old one allowed:
    // the temporary file has them before it holds a byte.
    static bool write(const QString& path, const QByteArray& bytes,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // Written as write() writes, but never through a link: a link at the name is itself
    // replaced by the file, and the file it leads to is neither written nor looked at. Anything
    // else that is no regular file is never replaced.
    static bool writeInPlace(const QString& path, const QByteArray& bytes);

    // A new file that must never replace another: written as write() writes, but the temporary
    // file takes the name only while nothing bears it, in one step, so two writers racing for
    // one name cannot both have it. Taken leaves the file of that name as it was.
    enum class NewFile { Written, Taken, Failed };
    static NewFile writeNew(const QString& path, const QByteArray& bytes);

    // Gives the file `from` the name `to` in one step unless something bears that name already
    // (Taken, both files left as they were).
    static NewFile renameNoReplace(const QString& from, const QString& to);

    // Removes the file and syncs its folder; a file already gone counts as removed. With
    // `Folder::Later` the folder is left to the caller's next write in it (a new name or a rename
    // syncs it), with which the removal lasts.
    enum class Folder { Synced, Later };
    static bool remove(const QString& path, Folder folder = Folder::Synced);

    // Why the last failed write, rename or removal of this thread failed, as the system says
    // it ("No space left on device").
    static QString lastError();
    // The system's error number behind lastError(); 0 when the failure was none of the system's
    // (a name that leads to no regular file).
    static int lastSystemError();
    // Whether that failure was a disk (or this user's share of it) without room.
    static bool lastErrorWasDiskFull();

    // Called with the temporary file's path once it holds every byte, just before it replaces
    // the old file; returning false aborts the write as a failure would, for the reason errno
    // then holds (none: an input/output error). Empty removes it.
    using BeforeReplaceHook = std::function<bool(const QString& tempPath)>;
    static void setBeforeReplaceHookForTesting(BeforeReplaceHook hook);

    // Called before each rename, removal and fsync these writes and syncToDrive() make, and each
    // lookUp(), with the path it concerns; returning false fails that call as the system would,
    // for the reason errno then holds (none: an input/output error). Empty removes it.
    enum class Call { Rename, Remove, Sync, LookUp };
    using CallHook = std::function<bool(Call call, const QString& path)>;
    static void setCallHookForTesting(CallHook hook);

    // Called before each read with the path read; returning false fails the read as the system
    // would, as the hooks above do. Empty removes it.
    using ReadHook = std::function<bool(const QString& path)>;
    static void setReadHookForTesting(ReadHook hook);
};

}  // namespace platform
