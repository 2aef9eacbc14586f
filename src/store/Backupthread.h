#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Database;
}

// Keeps the backup of the item database: after a commit, a background run copies a committed
// state of the live file into "temp.rsd" in the backup's folder with SQLite's online backup, a
// few pages at a time, so that a commit waits for one step at most, never for the whole copy
// (a commit of another connection starts the copy again); then it reads every page of the copy
// to prove it sound (the copy holds the live file's pages, so damage in it is damage in the
// live file), syncs it and renames it over the backup in one step. So the backup is always a
// whole, committed state that checked out, and a live file damaged inside never replaces a good
// backup. A live file in write-ahead logging is copied as it stands, its log included. Running
// copies of the program that back up into one folder take turns through a lock file there,
// since they share its "temp.rsd".
//
// Shared with the main thread through Globals::copying (a run is under way) and
// Globals::databasechanged_bak (a commit since the last good copy). The mark is cleared only by
// a copy that succeeded with no commit landing while it ran; a run that fails leaves it set.
class Backupthread {
public:
    enum class Outcome {
        NothingChanged,  // no commit since the last good copy
        AlreadyCopying,  // another run is under way
        Refused,         // the backup would replace the live database or another file of ours,
                         // or its place holds no file this user may replace, or a backup kept
                         // as it is
        NoDatabase,      // the live file is missing
        Locked,          // another running copy is backing up into the same folder
        Failed,          // the copy did not check out or could not be made
        Copied,
        Checked,    // a check without a copy found the live file sound
        ReadError,  // a check could not read the live file to the end: no damage for that
        Busy,       // another connection kept writing, starting the copy again each time
    };

    // The files of one run, taken on the main thread when the run starts. A backup that is a
    // symbolic link is the file the link leads to, and the temporary copy and the lock lie
    // beside that file.
    struct Files {
        QString source;
        // The backup's name as the user knows it, before any link is followed.
        QString named;
        QString backup;
        QString temporary;
        // Held while a run uses the temporary copy: ".temp.rsd.lock" beside it.
        QString lock;
        // Other files of ours that a backup must never replace.
        QStringList kept;
        // The program's connection to the live file (Globals::thedatabase), when it has one:
        // the copy reads through it, so its commits never start the copy again.
        std::shared_ptr<platform::Database> connection;
    };
    static Files currentFiles();
    // A backup that is the live database or one of SQLite's companions of it ("-journal",
    // "-wal", "-shm"), the settings file, the stamp file or the temporary copy itself is never
    // written; nor is anything while the backup, the temporary copy or the lock is no regular
    // file, or while the backup's links loop.
    static bool isRefused(const Files& files);
    // Why the backup is refused so, in words for the user; empty when it is not.
    static QString whyRefused(const Files& files);

    // The backup file the owner chose (Globals::databaseBackupFile), empty for the default
    // beside the application: set and read under one lock, since the Settings window changes
    // it while a run may be taking its files.
    static void setBackupFile(const QString& path);
    static QString backupFile();

    // From the main window's timer: when a commit is waiting for its copy and no run is under
    // way, starts one on a background thread; with none waiting, starts the check again when
    // the last one could not read the live file to the end. True when a run or a check was
    // started.
    static bool start();
    // One run on the calling thread.
    static Outcome runOnce();
    // Reads every page of the live file on a background thread, as a run does with its copy:
    // the whole-file check that the opening leaves out. False when a run is under way (it
    // checks the file itself).
    static bool startCheck();
    // The check alone on the calling thread: Checked, Failed, ReadError or AlreadyCopying. A
    // read of the file that the system failed is told once (through the failure handler, as no
    // damage) until the file reads whole again, and the check is due again at the next start().
    static Outcome checkOnce();

    // True once after a run or a check found the live file damaged inside; the finding is
    // cleared by taking it. The same damage found again is not reported again; a run or a check
    // that finds the file sound ends it, so that a later damage is reported anew.
    static bool takeDamageFound();
    // Called on the main thread, through its event loop, after a run or a check found the live
    // file damaged; empty removes it.
    using DamageHandler = std::function<void()>;
    static void setDamageHandler(DamageHandler handler);
    // True once after a run was given up because another connection kept writing to the live
    // file; the backup waits for the next run. Told once, until a copy succeeds again.
    static bool takePauseFound();
    // Called on the main thread, through its event loop, when a run was given up so; empty
    // removes it.
    static void setPauseHandler(DamageHandler handler);
    // The message for a backup that could not be made, with its reason, once: a run that fails
    // again is not told again until a backup has been made in between; or for a check that
    // could not read the live file to the end. None when there is nothing new to tell; taking
    // it clears it.
    static std::optional<QString> takeFailureFound();
    // Called on the main thread, through its event loop, when a run could not make the backup
    // and the user has not been told since the last backup was made; empty removes it.
    static void setFailureHandler(DamageHandler handler);
    // The file that bears `path` now is kept as it is: no run replaces it while that file bears
    // the backup's name. For a backup that could not be loaded at the opening, which then made
    // an empty store: it may be the shop's only copy of its items. Empty keeps none.
    static void keepBackup(const QString& path);
    // Forgets what the user was told of, as a new start of the program does.
    static void forgetToldForTesting();

    // Waits until a run started by start() has ended; the outcome of that run.
    static Outcome wait();
    // Asks a run under way to stop at its next step (its unfinished copy never replaces the
    // backup) and waits for it. Called at the quit.
    static void stop();

    // Called on the copying thread once a copy has been taken and the live file released,
    // before the copy is checked, synced and takes the backup's name; empty removes it.
    using CopyTakenHook = std::function<void()>;
    static void setCopyTakenHookForTesting(CopyTakenHook hook);

    // Called on the copying thread after each step of the copy; empty removes it.
    static void setStepHookForTesting(CopyTakenHook hook);

    // Makes the copy at `path` durable on its drive; false fails the run. Called on the copying
    // thread after the live file is released. The default fsyncs the file; empty restores it.
    using SyncHook = std::function<bool(const QString& path)>;
    static void setSyncHookForTesting(SyncHook hook);

private:
    static Outcome run(const Files& files);
    static Outcome check();
    // Runs `work` on the background thread, its outcome kept for wait(); the claim on
    // Globals::copying is taken by the caller and released by the work.
    static void launch(const std::function<Outcome()>& work);
};
