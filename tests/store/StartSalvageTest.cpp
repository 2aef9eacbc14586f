#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QtTest>
#include <atomic>
#include <csignal>

#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "platform/SqlitePages.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/PendingSalvage.h"
#include "support/AlertRecorder.h"
#include "support/FailingReads.h"
#include "support/FullDisk.h"
#include "support/PageReadFault.h"
#include "support/PermissionsEnforced.h"
#include "support/ShimFiles.h"
#include "support/ShopFile.h"
#include "support/SqliteFileShim.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/UnopenableShop.h"

using platform::SafeFile;

namespace {

const QString kLive = "ItemsDatabase.rsd";
const QString kDamagedName = "ItemsDatabase(Damaged).rsd";
const QString kNote = ".ItemsDatabase-salvage";
const QString kFresh = ".ItemsDatabase.rsd.salvaging";

// A shop whose header SQLite does not take, small enough for a start at every step of its
// salvage: its bytes, made once.
const QByteArray& unopenableShop() {
    static const QByteArray bytes = [] {
        QTemporaryDir folder;
        ShopShape shape;
        shape.tables = 2;
        shape.rowsPerTable = 8;
        shape.bigTableRows = 40;
        shape.descriptionLength = 200;
        writeUnopenableShop(folder.filePath(kLive), shape);
        return readFile(folder.filePath(kLive));
    }();
    return bytes;
}

// The store a start makes of the unopenable shop when nothing goes wrong, and the size of its
// file.
struct Salvaged {
    QStringList dump;
    qint64 size = 0;
};
const Salvaged& salvagedWithoutFault() {
    static const Salvaged salvaged = [] {
        Salvaged made;
        TempAppFolder folder;
        writeFile(folder.file(kLive), unopenableShop());
        AlertRecorder alerts;
        ItemDatabase::open();
        if (Globals::thedatabase && Globals::thedatabase->isConnected())
            made.dump = storeDump(*Globals::thedatabase);
        Globals::ResetAll();
        made.size = QFileInfo(folder.file(kLive)).size();
        return made;
    }();
    return salvaged;
}

// What a start whose salvage was cut short leaves: the file set aside as it was, the note
// naming it, nothing under the live name or the fresh store's, and no database to back up.
void leftForTheNextStart(const TempAppFolder& folder, const QByteArray& harmed) {
    QVERIFY(!Globals::thedatabase || !Globals::thedatabase->isConnected());
    QVERIFY(!QFileInfo::exists(folder.file(kLive)));
    QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
    const PendingSalvage::Noted noted = PendingSalvage::noted();
    QCOMPARE(noted.state, PendingSalvage::Noted::State::Named);
    QCOMPARE(noted.file, folder.file(kDamagedName));
    QCOMPARE(filesIn(folder.path()), QStringList({kNote, kDamagedName}));
}

// The next start, without the fault: every item the salvage finds comes back, the file set
// aside stays as it was, and nothing else is left.
void nextStartBringsEveryItemBack(const TempAppFolder& folder, const QByteArray& harmed) {
    Globals::ResetAll();
    AlertRecorder alerts;
    ItemDatabase::open();
    QVERIFY2(Globals::thedatabase && Globals::thedatabase->isConnected(),
             qPrintable(alerts.events.join('\n')));
    QCOMPARE(storeDump(*Globals::thedatabase), salvagedWithoutFault().dump);
    QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
    QCOMPARE(filesIn(folder.path()), QStringList({kDamagedName, kLive}));
    Globals::ResetAll();
}

// The message that a salvage cut short ends with.
bool toldCutShort(const AlertRecorder& alerts, const QString& reason) {
    const QString told = alerts.messages().value(alerts.messages().size() - 1);
    return told.startsWith("The items could not be read from the damaged file") &&
           told.contains(reason) &&
           told.endsWith(
               "The damaged file was left as it is, and nothing was made in its place: "
               "quit, " +
               QString(reason == "the disk is full" ? "make room on the disk, " : "") +
               "and start again.");
}

// The steps of a start, each a point where it may be killed: each read, write, truncation and
// sync of a SQLite file, each read of the page reader, each whole-file write, rename, removal
// and sync of platform::SafeFile, and each of its reads.
std::atomic<long> stepsTaken{0};
long killAt = 0;

void step() {
    if (++stepsTaken == killAt) ::raise(SIGKILL);
}
int stepRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    step();
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xRead(real, b, n, o);
}
int stepWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    step();
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xWrite(real, b, n, o);
}
int stepTruncate(sqlite3_file* f, sqlite3_int64 size) {
    step();
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xTruncate(real, size);
}
int stepSync(sqlite3_file* f, int flags) {
    step();
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xSync(real, flags);
}
bool everyFile(const char*, int) { return true; }

// Starts the program in the application folder in a child process that kills itself at the
// step numbered `at`; false when the child ran to its end without being killed.
bool startKilledAt(long at) {
    const pid_t child = ::fork();
    if (child == 0) {
        killAt = at;
        sqlite3_io_methods steps{};
        steps.xRead = stepRead;
        steps.xWrite = stepWrite;
        steps.xTruncate = stepTruncate;
        steps.xSync = stepSync;
        const ShimFiles shim("kill-at-step", everyFile, steps);
        platform::SqlitePages::setReadFaultForTesting([](qint64) {
            step();
            return false;
        });
        SafeFile::setCallHookForTesting([](SafeFile::Call, const QString&) {
            step();
            return true;
        });
        SafeFile::setBeforeReplaceHookForTesting([](const QString&) {
            step();
            return true;
        });
        SafeFile::setReadHookForTesting([](const QString&) {
            step();
            return true;
        });
        AlertRecorder alerts;
        ItemDatabase::open();
        ::_exit(Globals::thedatabase && Globals::thedatabase->isConnected() ? 0 : 3);
    }
    int status = 0;
    [&] { QCOMPARE(::waitpid(child, &status, 0), child); }();
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
    [&] { QCOMPARE(WEXITSTATUS(status), 0); }();
    return false;
}

// A note that is not to be followed, or that reads as an older version wrote it.
enum class Note { LinkInFolder, ItselfALink, Folder, Cut, Unreadable, NamesOutside, OlderVersion };

// Puts `note` in the folder, whose file set aside is `kDamagedName`; files it could lead to
// lie in `outside` and in the folder under other names, each a store of its own category.
void putNote(Note note, const TempAppFolder& folder, const QTemporaryDir& outside) {
    const QString path = folder.file(kNote);
    switch (note) {
        case Note::LinkInFolder:
            QVERIFY(QFile::link(outside.filePath("Outside.rsd"), folder.file("Linked.rsd")));
            writeFile(path, PendingSalvage::bytes("Linked.rsd"));
            break;
        case Note::ItselfALink:
            writeFile(outside.filePath("note"), PendingSalvage::bytes("Other.rsd"));
            QVERIFY(QFile::link(outside.filePath("note"), path));
            break;
        case Note::Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        case Note::Cut: {
            const QByteArray bytes = PendingSalvage::bytes(kDamagedName);
            writeFile(path, bytes.left(bytes.size() / 2));
            break;
        }
        case Note::Unreadable:
            writeFile(path, PendingSalvage::bytes(kDamagedName));
            // Another user's note, which this one may not read.
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), ::geteuid() == 0 ? 0600 : 0), 0);
            break;
        case Note::NamesOutside:
            writeFile(path, PendingSalvage::bytes("../" + QFileInfo(outside.path()).fileName() +
                                                  "/Outside.rsd"));
            break;
        case Note::OlderVersion:
            writeFile(path, kDamagedName.toUtf8() + '\r');
            break;
    }
}

// Every name in `folder` with its bytes (a folder's by its listing), to tell that nothing in it
// changed.
QStringList contentsOf(const QString& folder) {
    QStringList contents;
    for (const QFileInfo& info : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        contents << info.fileName() + ':' +
                        QCryptographicHash::hash(readFile(info.filePath()),
                                                 QCryptographicHash::Sha256)
                            .toHex();
    return contents;
}

// A call of a start that the system fails, on the file whose name ends with the one given: its
// look-up, its opening by the program itself, SQLite's opening of it (the one numbered
// `nth`), a write of SQLite's to it or its journal (numbered `nth`), or its sync.
enum class Call { LookUp, Open, DatabaseOpen, Write, Sync };

QByteArray failingName;
Call failingCall = Call::LookUp;
int failingNth = 0;
int failingError = 0;
std::atomic<int> failingCount{0};
std::atomic<bool> failingFired{false};

bool failsNow() {
    if (++failingCount != failingNth) return false;
    failingFired = true;
    return true;
}
int failOpen(const char* name, int flags) {
    return failingCall == Call::DatabaseOpen && (flags & SQLITE_OPEN_MAIN_DB) && name &&
                   QByteArray(name).endsWith(failingName) && failsNow()
               ? failingError
               : 0;
}
int failWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (QByteArray(ShimFiles::shim(f)->name).contains(failingName) && failsNow()) {
        return ShimFiles::fail(f, SQLITE_IOERR_WRITE, failingError);
    }
    sqlite3_file* real = ShimFiles::real(f);
    return real->pMethods->xWrite(real, b, n, o);
}
bool namesFailingFile(const QString& path) { return path.toUtf8().endsWith(failingName); }

// For its lifetime, the call `call` of the file whose name ends with `name` fails as the system
// failing it with `error` would: each one for a look-up, an opening of the program's or a sync,
// the one numbered `nth` of SQLite's openings and writes.
class SystemFault {
public:
    SystemFault(Call call, const QString& name, int error, int nth = 1)
        : shim_("system-fault", everyFile, writes(call), failOpen) {
        failingName = name.toUtf8();
        failingCall = call;
        failingNth = nth;
        failingError = error;
        failingCount = 0;
        failingFired = false;
        const auto failed = [] {
            failingFired = true;
            errno = failingError;
            return false;
        };
        if (call == Call::LookUp || call == Call::Sync)
            SafeFile::setCallHookForTesting(
                [call, failed](SafeFile::Call made, const QString& path) {
                    const bool asked = call == Call::LookUp ? made == SafeFile::Call::LookUp
                                                            : made == SafeFile::Call::Sync;
                    return !asked || !namesFailingFile(path) || failed();
                });
        if (call == Call::Open)
            SafeFile::setReadHookForTesting(
                [failed](const QString& path) { return !namesFailingFile(path) || failed(); });
    }
    ~SystemFault() {
        failingNth = 0;
        failingCall = Call::LookUp;
        SafeFile::setCallHookForTesting({});
        SafeFile::setReadHookForTesting({});
    }
    SystemFault(const SystemFault&) = delete;
    SystemFault& operator=(const SystemFault&) = delete;

    bool fired() const { return failingFired; }

private:
    static sqlite3_io_methods writes(Call call) {
        sqlite3_io_methods methods{};
        if (call == Call::Write) methods.xWrite = failWrite;
        return methods;
    }
    ShimFiles shim_;
};

// Where a first copy of the program stops in its salvage while a second one starts.
enum class Pause {
    BeforeTheNoteTakesItsName,
    WhileReadingPages,
    BeforeTheLiveName,
    BeforeTheNoteGoes
};

// Starts the program in the application folder in a child process that stops at `pause`, says
// so through `paused` and goes on once `resume` gives a byte. Its exit status is 0 when it
// opened the salvaged store and told that the items came back, and nothing else.
pid_t startPausedAt(Pause pause, int paused, int resume) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    static int pausedTo = paused;
    static int resumeFrom = resume;
    const auto stop = [] {
        static bool stopped = false;
        if (stopped) return true;
        stopped = true;
        char byte = 'p';
        if (::write(pausedTo, &byte, 1) != 1 || ::read(resumeFrom, &byte, 1) != 1) ::_exit(5);
        return true;
    };
    const auto at = [stop](SafeFile::Call wanted, const QString& name) {
        return [stop, wanted, name](SafeFile::Call call, const QString& path) {
            return call != wanted || !path.endsWith("/" + name) || stop();
        };
    };
    switch (pause) {
        case Pause::BeforeTheNoteTakesItsName:
            SafeFile::setCallHookForTesting(at(SafeFile::Call::Rename, kNote));
            break;
        case Pause::WhileReadingPages:
            platform::SqlitePages::setReadFaultForTesting([stop](qint64) { return !stop(); });
            break;
        case Pause::BeforeTheLiveName:
            SafeFile::setCallHookForTesting(at(SafeFile::Call::Rename, kLive));
            break;
        case Pause::BeforeTheNoteGoes:
            SafeFile::setCallHookForTesting(at(SafeFile::Call::Remove, kNote));
            break;
    }
    AlertRecorder alerts;
    ItemDatabase::open();
    const bool opened = Globals::thedatabase && Globals::thedatabase->isConnected();
    const bool toldTheItemsBack =
        alerts.messages().size() == 2 &&
        alerts.messages().at(0).startsWith("The database file could not be opened.") &&
        alerts.messages().at(1).startsWith(
            "No backup could be loaded, so the items were read from the damaged file itself");
    ::_exit(opened && toldTheItemsBack ? 0 : 4);
}

// How a start finds the damaged file: under the live name, or set aside by an earlier start
// cut short, with the note naming it.
enum class Found { UnderLiveName, SetAside };

void putDamagedShop(const TempAppFolder& folder, Found found) {
    if (found == Found::UnderLiveName) {
        writeFile(folder.file(kLive), unopenableShop());
        return;
    }
    writeFile(folder.file(kDamagedName), unopenableShop());
    writeFile(folder.file(kNote), PendingSalvage::bytes(kDamagedName));
}

// The words a message gives the system's reason in.
QString systemSaid(int error) {
    return "the system said \"" + QString::fromLocal8Bit(strerror(error)) + "\"";
}

}  // namespace

Q_DECLARE_METATYPE(Note)
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Pause)

class StartSalvageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        SafeFile::setCallHookForTesting({});
        Globals::ResetAll();
    }

    void initTestCase() { QVERIFY(salvagedWithoutFault().dump.size() > 50); }

    // The note shows itself whole: a byte-exact note, its round trip over names of every kind,
    // an older version's note, and every cut and every changed byte refused.
    void theNoteReadsBackAsWrittenAndOnlyWhole() {
        const QByteArray body = "ItemsDatabase(Damaged).rsd\r";
        QCOMPARE(PendingSalvage::bytes(kDamagedName),
                 "Quorvel salvage 1 27 " +
                     QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\r' +
                     body);
        for (const QString& name :
             {kDamagedName, QString("ItemsDatabase(Damaged 12).rsd"), QString("Ünïcødé 店.rsd"),
              QString("a \"quoted\" name;.rsd"), QString("Quorvel salvage 1 27 x")})
            QCOMPARE(PendingSalvage::parse(PendingSalvage::bytes(name)), std::optional(name));
        QCOMPARE(PendingSalvage::parse(kDamagedName.toUtf8() + '\r'), std::optional(kDamagedName));

        const QByteArray whole = PendingSalvage::bytes(kDamagedName);
        for (qsizetype cut = 0; cut < whole.size(); ++cut)
            QVERIFY2(!PendingSalvage::parse(whole.left(cut)), qPrintable(whole.left(cut)));
        for (qsizetype at = 0; at < whole.size(); ++at) {
            QByteArray changed = whole;
            changed[at] = char(changed[at] ^ 0x01);
            QVERIFY2(!PendingSalvage::parse(changed), qPrintable(changed));
        }
    }

    // A kill at any step of the start that salvages a damaged store, from setting the file
    // aside to putting the fresh store in place: the next start brings every item back, and
    // never takes an empty store for the shop's.
    void aKillAtEveryStepLeavesEveryItemToTheNextStart() {
        const QByteArray& harmed = unopenableShop();
        long steps = 0;
        for (long at = 1;; ++at) {
            TempAppFolder folder;
            writeFile(folder.file(kLive), harmed);
            if (!startKilledAt(at)) {
                steps = at - 1;
                break;
            }
            nextStartBringsEveryItemBack(folder, harmed);
            if (QTest::currentTestFailed()) {
                qWarning("killed at step %ld", at);
                return;
            }
        }
        QVERIFY(steps > 50);
    }

    // A disk that fills at any point of the fresh store, from no room at all to the room it
    // needs: told as a full disk, nothing made, and every item back once room is made.
    void aFullDiskIsToldAndEveryItemComesBackOnceRoomIsMade() {
        const qint64 needed = salvagedWithoutFault().size;
        QVERIFY(needed > 0);
        for (qint64 room = 0;; room += 4096) {
            TempAppFolder folder;
            writeFile(folder.file(kLive), unopenableShop());
            const QByteArray harmed = readFile(folder.file(kLive));
            AlertRecorder alerts;
            {
                const FullDisk full(kFresh, room);
                ItemDatabase::open();
            }
            if (Globals::thedatabase && Globals::thedatabase->isConnected()) {
                QCOMPARE(storeDump(*Globals::thedatabase), salvagedWithoutFault().dump);
                QVERIFY(room >= needed);
                break;
            }
            QVERIFY2(toldCutShort(alerts, "the disk is full"),
                     qPrintable(alerts.events.join('\n')));
            leftForTheNextStart(folder, harmed);
            nextStartBringsEveryItemBack(folder, harmed);
            if (QTest::currentTestFailed()) {
                qWarning("with %lld bytes of room", room);
                return;
            }
        }
    }

    // One read or one write of the fresh store that the system fails, while it is written, read
    // back or opened once in place (and, under the live name, a read of the damaged file
    // before it is set aside): told with the system's reason, never an empty store, and every
    // item back at the next start.
    void aFailedReadOrWriteOfTheFreshStoreIsTriedAgain_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<int>("failAt");
        int freshReads = 0;
        int liveReads = 0;
        int writes = 0;
        {
            TempAppFolder folder;
            writeFile(folder.file(kLive), unopenableShop());
            AlertRecorder alerts;
            // The reads of each file itself, as FailingReads counts them, and the writes of the
            // fresh store and its journal.
            const SqliteFileShim counted(
                [&](const QByteArray& name, qint64, int) {
                    freshReads += name.endsWith(kFresh.toUtf8()) ? 1 : 0;
                    liveReads += name.endsWith("/" + kLive.toUtf8()) ? 1 : 0;
                    return SQLITE_OK;
                },
                [&writes](const QByteArray& name, qint64, int) {
                    if (name.contains(kFresh.toUtf8())) ++writes;
                    return SQLITE_OK;
                });
            ItemDatabase::open();
            QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
            Globals::ResetAll();
        }
        if (freshReads < 10 || writes < 10 || liveReads < 2)
            QTest::newRow("counting") << kFresh << true << -1;
        for (int n = 1; n <= freshReads; ++n) QTest::addRow("read %d", n) << kFresh << true << n;
        for (int n = 1; n <= writes; ++n) QTest::addRow("write %d", n) << kFresh << false << n;
        for (int n = 1; n <= liveReads; ++n)
            QTest::addRow("read %d of the live name", n) << "/" + kLive << true << n;
    }
    void aFailedReadOrWriteOfTheFreshStoreIsTriedAgain() {
        QFETCH(QString, file);
        QFETCH(bool, reading);
        QFETCH(int, failAt);
        QVERIFY(failAt > 0);
        TempAppFolder folder;
        writeFile(folder.file(kLive), unopenableShop());
        const QByteArray harmed = readFile(folder.file(kLive));
        AlertRecorder alerts;
        if (reading) {
            const FailingReads failing(file, failAt);
            ItemDatabase::open();
            QVERIFY(failing.failed());
        }
        if (!reading) {
            // As the system fails a write: SQLite's file layer keeps the error as the file's.
            const SystemFault failing(Call::Write, kFresh, EIO, failAt);
            ItemDatabase::open();
            QVERIFY(failing.fired());
        }
        QVERIFY2(!Globals::thedatabase || !Globals::thedatabase->isConnected(),
                 qPrintable(alerts.events.join('\n')));
        if (file == kFresh) {
            // Told with the system's reason, never the database's words for it, that of a
            // journal SQLite has closed by the time it tells the failure included.
            QVERIFY2(toldCutShort(alerts, systemSaid(EIO)), qPrintable(alerts.events.join('\n')));
            leftForTheNextStart(folder, harmed);
        } else {
            // The damaged file before it was set aside, left as it is; or the salvaged store
            // once in place, kept there.
            const QString told = "The database file \"" + folder.file(kLive) +
                                 "\" could not be read: the system said \"" +
                                 QString::fromLocal8Bit(strerror(EIO)) + "\".";
            QVERIFY2(alerts.messages().value(alerts.messages().size() - 1).startsWith(told),
                     qPrintable(alerts.events.join('\n')));
            QVERIFY(!QFileInfo::exists(folder.file(kNote)));
        }
        nextStartBringsEveryItemBack(folder, harmed);
    }

    // A note that cannot be written before the file is set aside (a full disk, a failed write,
    // a folder under its name): told, the live file left as it was and nothing set aside,
    // restored or made, so the next start, the cause gone, salvages every item.
    void aNoteThatCannotBeWrittenLeavesTheLiveFileAsItWas_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("disk full") << "full"
                                   << "the disk is full. Quit, make room on the disk, and start "
                                      "again.";
        QTest::newRow("failed write")
            << "rename"
            << "the system said \"" + QString::fromLocal8Bit(strerror(EIO)) +
                   "\". Quit, and start again.";
        QTest::newRow("a folder under its name")
            << "folder"
            << "the system said \"Not a regular file\". Quit, and start again.";
    }
    void aNoteThatCannotBeWrittenLeavesTheLiveFileAsItWas() {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        TempAppFolder folder;
        writeFile(folder.file(kLive), unopenableShop());
        const QByteArray harmed = readFile(folder.file(kLive));
        AlertRecorder alerts;
        {
            std::optional<FullDisk> full;
            if (fault == "full") full.emplace(kNote, 0);
            if (fault == "rename")
                SafeFile::setCallHookForTesting([](SafeFile::Call call, const QString& path) {
                    return call != SafeFile::Call::Rename || !path.endsWith(kNote);
                });
            if (fault == "folder") QVERIFY(QDir().mkdir(folder.file(kNote)));
            ItemDatabase::open();
            SafeFile::setCallHookForTesting({});
        }
        QCOMPARE(alerts.events,
                 QStringList({"beep",
                              "message: The database file could not be opened. It was "
                              "left as it is, and nothing was restored or made in its "
                              "place, because the note \"" +
                                  folder.file(kNote) +
                                  "\" that has the next start read its items again could "
                                  "not be written: " +
                                  why}));
        QVERIFY(!Globals::thedatabase || !Globals::thedatabase->isConnected());
        QCOMPARE(filesIn(folder.path()), QStringList{kLive});
        QCOMPARE(readFile(folder.file(kLive)), harmed);

        if (fault == "folder") QVERIFY(QDir().rmdir(folder.file(kNote)));
        nextStartBringsEveryItemBack(folder, harmed);
    }

    // A note of the salvage to try again that is not to be followed is told, and never leads
    // the start out of the folder nor through a link: the file set aside is found by its own
    // name and every item comes back; nothing outside the folder is read or written. An older
    // version's note is followed as it was.
    void aNoteNotToBeFollowedIsToldAndTheSetAsideFileFoundByItsName_data() {
        QTest::addColumn<Note>("note");
        QTest::addColumn<QString>("why");
        QTest::newRow("names a link in the folder to a file outside")
            << Note::LinkInFolder << "names \"Linked.rsd\", a link, which is never followed";
        QTest::newRow("itself a link to a file outside")
            << Note::ItselfALink << "is a link, which is never followed";
        QTest::newRow("a folder") << Note::Folder << "is not a regular file";
        QTest::newRow("cut") << Note::Cut << "does not read whole";
        QTest::newRow("names a file outside the folder")
            << Note::NamesOutside
            << "names \"../{outside}/Outside.rsd\", which is no file of "
               "the program's folder";
        QTest::newRow("an older version's") << Note::OlderVersion << QString();
    }
    void aNoteNotToBeFollowedIsToldAndTheSetAsideFileFoundByItsName() {
        QFETCH(Note, note);
        QFETCH(QString, why);
        TempAppFolder folder;
        QTemporaryDir outside;
        writeFile(folder.file(kDamagedName), unopenableShop());
        const QByteArray harmed = readFile(folder.file(kDamagedName));
        makeStoreFile(outside.filePath("Outside.rsd"), "Outside");
        makeStoreFile(folder.file("Other.rsd"), "Other");
        putNote(note, folder, outside);
        const QStringList outsideBefore = contentsOf(outside.path());
        AlertRecorder alerts;
        ItemDatabase::open();

        QVERIFY2(Globals::thedatabase && Globals::thedatabase->isConnected(),
                 qPrintable(alerts.events.join('\n')));
        QCOMPARE(storeDump(*Globals::thedatabase), salvagedWithoutFault().dump);
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        QCOMPARE(contentsOf(outside.path()), outsideBefore);
        if (why.isEmpty()) {
            QCOMPARE(alerts.events.filter("The note").size(), 0);
        } else {
            QCOMPARE(alerts.events.value(0), QString("beep"));
            QCOMPARE(alerts.events.value(1),
                     "message: The note \"" + folder.file(kNote) + "\" of a salvage to try again " +
                         QString(why).replace("{outside}", QFileInfo(outside.path()).fileName()) +
                         ". The items are read from the damaged file set aside last, \"" +
                         folder.file(kDamagedName) + "\".");
        }
        // The note is gone once the store is in place, a link of its name as a link.
        QCOMPARE(QFileInfo::exists(folder.file(kNote)), note == Note::Folder);
        QVERIFY(!QFileInfo(folder.file(kNote)).isSymLink());
    }

    // Two copies started on one damaged store, the second while the first salvages it (before
    // its note is in place, while it reads the pages, before the fresh store takes the live
    // name, before the note goes): the second is told that another copy restores the database
    // and changes nothing, the first brings every item back without a false reason, and so
    // does a start after both.
    void aSecondCopyLeavesTheSalvageToTheFirst_data() {
        QTest::addColumn<Pause>("pause");
        QTest::newRow("before the note takes its name") << Pause::BeforeTheNoteTakesItsName;
        QTest::newRow("while the pages are read") << Pause::WhileReadingPages;
        QTest::newRow("before the fresh store takes the live name") << Pause::BeforeTheLiveName;
        QTest::newRow("before the note goes") << Pause::BeforeTheNoteGoes;
    }
    void aSecondCopyLeavesTheSalvageToTheFirst() {
        QFETCH(Pause, pause);
        TempAppFolder folder;
        writeFile(folder.file(kLive), unopenableShop());
        int paused[2];
        int resume[2];
        QCOMPARE(::pipe(paused), 0);
        QCOMPARE(::pipe(resume), 0);
        const pid_t first = startPausedAt(pause, paused[1], resume[0]);
        QVERIFY(first > 0);
        ::close(paused[1]);
        ::close(resume[0]);
        char byte = 0;
        const bool stopped = ::read(paused[0], &byte, 1) == 1;
        ::close(paused[0]);

        const QStringList before = contentsOf(folder.path());
        AlertRecorder alerts;
        ItemDatabase::open();
        const QStringList after = contentsOf(folder.path());
        const bool secondOpened = Globals::thedatabase && Globals::thedatabase->isConnected();
        Globals::ResetAll();

        // A first copy that ended without stopping reads no more.
        byte = 'r';
        if (stopped) QCOMPARE(::write(resume[1], &byte, 1), 1);
        ::close(resume[1]);
        int status = -1;
        QCOMPARE(::waitpid(first, &status, 0), first);
        QVERIFY(stopped);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        QVERIFY(!secondOpened);
        QCOMPARE(alerts.events,
                 QStringList({"beep",
                              "message: Another running copy of the program is making or "
                              "restoring the item database, so this one left it as it is: quit, "
                              "and start again once the other copy has opened it."}));
        QCOMPARE(after, before);
        nextStartBringsEveryItemBack(folder, unopenableShop());
    }

    // Another user's note, which this user may not read, says nothing of the salvage it holds:
    // told with the system's reason, and the note and the file set aside are left for a start
    // that may read them, which brings every item back.
    void aNoteThisUserMayNotReadIsLeftForAStartThatMay() {
        TempAppFolder folder;
        QTemporaryDir outside;
        writeFile(folder.file(kDamagedName), unopenableShop());
        const QByteArray& harmed = unopenableShop();
        putNote(Note::Unreadable, folder, outside);
        AlertRecorder alerts;
        {
            const PermissionsEnforced enforced;
            ItemDatabase::open();
        }
        QCOMPARE(alerts.events,
                 QStringList({"beep", "message: The note \"" + folder.file(kNote) +
                                          "\" of a salvage to try again could not be read: " +
                                          systemSaid(EACCES) +
                                          ". The note and the damaged file set aside were left "
                                          "as they are, and nothing was made in their place: "
                                          "quit, and start again."}));
        QVERIFY(!Globals::thedatabase || !Globals::thedatabase->isConnected());
        QCOMPARE(filesIn(folder.path()), QStringList({kNote, kDamagedName}));
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);

        QCOMPARE(::chmod(QFile::encodeName(folder.file(kNote)).constData(), 0600), 0);
        QCOMPARE(
            ::chown(QFile::encodeName(folder.file(kNote)).constData(), ::geteuid(), ::getegid()),
            0);
        nextStartBringsEveryItemBack(folder, harmed);
    }

    // A note that is a link is noted afresh in its place before the salvage runs again: the link
    // itself is replaced, never the file it leads to. A salvage cut short again leaves a note
    // the next start follows without a word.
    void aNoteThatIsALinkIsReplacedItselfBeforeTheSalvageRunsAgain() {
        TempAppFolder folder;
        QTemporaryDir outside;
        writeFile(folder.file(kDamagedName), unopenableShop());
        const QByteArray harmed = readFile(folder.file(kDamagedName));
        makeStoreFile(folder.file("Other.rsd"), "Other");
        putNote(Note::ItselfALink, folder, outside);
        const QStringList outsideBefore = contentsOf(outside.path());
        AlertRecorder alerts;
        {
            const PageReadFault fault(1);
            ItemDatabase::open();
            QVERIFY(fault.fired);
        }
        QVERIFY2(toldCutShort(alerts, ""), qPrintable(alerts.events.join('\n')));
        QCOMPARE(contentsOf(outside.path()), outsideBefore);
        QVERIFY(!QFileInfo(folder.file(kNote)).isSymLink());
        QCOMPARE(filesIn(folder.path()), QStringList({kNote, kDamagedName, "Other.rsd"}));
        QCOMPARE(PendingSalvage::noted().file, folder.file(kDamagedName));

        Globals::ResetAll();
        alerts.events.clear();
        ItemDatabase::open();
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(storeDump(*Globals::thedatabase), salvagedWithoutFault().dump);
        QCOMPARE(alerts.events.filter("The note").size(), 0);
        QCOMPARE(readFile(folder.file(kDamagedName)), harmed);
        QCOMPARE(contentsOf(outside.path()), outsideBefore);
    }

    // One call of the start's salvage that the system fails, with an input/output error or a
    // permission refused: the set-aside file and the note it names looked up or opened, the
    // fresh store opened, opened again to be read back, or synced. Told with the system's
    // reason, never taken for a file without items: nothing is made under the live name, the
    // set-aside file and the note stay, and the next start brings every item back. SQLite's
    // opening of the store once it bears the live name is told too; the next start opens it.
    void aFailedLookUpOpenOrSyncIsToldWithItsReasonAndTriedAgain_data() {
        QTest::addColumn<Found>("found");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("error");
        struct Case {
            const char* name;
            Found found;
            Call call;
            QString file;
            int nth;
        };
        const QList<Case> cases = {
            {"the note's look-up", Found::SetAside, Call::LookUp, kNote, 1},
            {"the note's opening", Found::SetAside, Call::Open, kNote, 1},
            {"the set-aside file's look-up", Found::SetAside, Call::LookUp, kDamagedName, 1},
            {"the set-aside file's opening", Found::SetAside, Call::Open, kDamagedName, 1},
            {"the set-aside file's opening, just set aside", Found::UnderLiveName, Call::Open,
             kDamagedName, 1},
            {"the fresh store's opening", Found::UnderLiveName, Call::DatabaseOpen, kFresh, 1},
            {"the fresh store's opening to be read back", Found::UnderLiveName, Call::DatabaseOpen,
             kFresh, 2},
            {"the fresh store's sync", Found::UnderLiveName, Call::Sync, kFresh, 1},
            // The damaged file was opened under the live name twice before it was set aside:
            // once to find it damaged, once more holding the lock.
            {"the fresh store's opening under the live name", Found::UnderLiveName,
             Call::DatabaseOpen, "/" + kLive, 3},
        };
        for (const Case& c : cases)
            for (const int error : {EIO, EACCES})
                QTest::addRow("%s, %s", c.name, error == EIO ? "EIO" : "EACCES")
                    << c.found << c.call << c.file << c.nth << error;
    }
    void aFailedLookUpOpenOrSyncIsToldWithItsReasonAndTriedAgain() {
        QFETCH(Found, found);
        QFETCH(Call, call);
        QFETCH(QString, file);
        QFETCH(int, nth);
        QFETCH(int, error);
        TempAppFolder folder;
        putDamagedShop(folder, found);
        const QByteArray& harmed = unopenableShop();
        AlertRecorder alerts;
        {
            const SystemFault fault(call, file, error, nth);
            ItemDatabase::open();
            QVERIFY(fault.fired());
        }
        const QStringList told = alerts.messages();
        QVERIFY2(told.value(told.size() - 1).contains(systemSaid(error)),
                 qPrintable(alerts.events.join('\n')));
        QCOMPARE(alerts.events.filter("empty database").size(), 0);
        if (file == "/" + kLive) {
            QVERIFY(!QFileInfo::exists(folder.file(kNote)));
            QCOMPARE(filesIn(folder.path()), QStringList({kDamagedName, kLive}));
        } else {
            leftForTheNextStart(folder, harmed);
        }
        nextStartBringsEveryItemBack(folder, harmed);
    }

    // With a note that does not read and no file set aside under its own name, there is nothing
    // to salvage: told, and the start goes on as one without a live file.
    void aNoteThatDoesNotReadWithNothingSetAsideIsTold() {
        TempAppFolder folder;
        writeFile(folder.file(kNote), "garbage");
        AlertRecorder alerts;
        ItemDatabase::open();
        QCOMPARE(alerts.events.mid(0, 2),
                 QStringList({"beep", "message: The note \"" + folder.file(kNote) +
                                          "\" of a salvage to try again does not read whole. No "
                                          "damaged file set aside was found, so there is nothing "
                                          "to read the items from."}));
        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(categoryList(*Globals::thedatabase), QStringList{"None"});
    }
};

QTEST_MAIN(StartSalvageTest)
#include "StartSalvageTest.moc"
