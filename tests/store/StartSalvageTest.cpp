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

}  // namespace

Q_DECLARE_METATYPE(Note)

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
        } else {
            int writes = 0;
            const SqliteFileShim failing({}, [&](const QByteArray& name, qint64, int) {
                return name.contains(kFresh.toUtf8()) && ++writes == failAt ? SQLITE_IOERR_WRITE
                                                                            : SQLITE_OK;
            });
            ItemDatabase::open();
            QCOMPARE(writes >= failAt, true);
        }
        QVERIFY2(!Globals::thedatabase || !Globals::thedatabase->isConnected(),
                 qPrintable(alerts.events.join('\n')));
        if (file == kFresh) {
            QVERIFY2(toldCutShort(alerts, ""), qPrintable(alerts.events.join('\n')));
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
        QTest::newRow("another user's, unreadable")
            << Note::Unreadable << "could not be read: the system said \"Permission denied\"";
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
        {
            std::optional<PermissionsEnforced> enforced;
            if (note == Note::Unreadable) enforced.emplace();
            ItemDatabase::open();
        }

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
