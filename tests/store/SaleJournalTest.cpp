#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "pos/SaleCompletion.h"
#include "records/PurchaseUndo.h"
#include "records/SaleRemoval.h"
#include "records/SalesTotalsList.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/RecordsSweep.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/FolderHash.h"
#include "support/SqliteFileShim.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using platform::Database;

namespace {

// The list of uncounted sales that names no part.
const QByteArray kNoList = "Quorvel uncounted 3 0 " +
                           QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex() + '\r';
const QDateTime kSaleDate(QDate(2024, 3, 5), QTime(14, 7, 9));
const QString kWidgetDetails = "strong::;::500::;::450::;::5";
const QString kRopeDetails = "hemp::;::2::;::1.2";
// A name as the import keeps it when the file's cell begins with a byte order mark.
const QString kMarkedName = QChar(0xFEFF) + QString("Hammer");

CartRow itemRow(const QString& name, qint64 rowid, const QString& quantity, const QString& total,
                const QString& cost) {
    CartRow row;
    row.cells = QStringList{name, quantity, total, "", "Tools", "100", cost, "None", "Tools"};
    row.table = "Tools";
    row.rowid = rowid;
    return row;
}

// Widget (rowid 1) twice, Rope (rowid 2) once and a special cost.
SaleCompletion::Sale theSale(const QDateTime& date = kSaleDate) {
    return {date,
            {itemRow("Widget", 1, "2", "$1,200.00", "450"), itemRow("Rope", 2, "1", "$2.99", "1.2"),
             CartRow::special("Repair", "30")},
            "$1,232.99",
            "$90.15",
            "$1,323.14",
            1,
            "Cash",
            "$1,400.00",
            "$76.86"};
}

void setUpGlobals() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = "$";
    Globals::paymenttypes = {QString(), QString("Cash") + QChar(0) + "0"};
}

// Silent, as a child process has no one to tell.
bool commitStore() {
    return Globals::thedatabase && ItemStore::commitStamped(*Globals::thedatabase, 0).has_value();
}

std::shared_ptr<Database> openStore() {
    auto db = std::make_shared<Database>();
    if (!db->Connect(ItemSchema::livePath())) return nullptr;
    return db;
}

// The records the history lists: the hidden files are not records.
QStringList records() { return QDir(SaleRecord::folder()).entryList(QDir::Files, QDir::Name); }

QStringList journals() {
    return QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files, QDir::Name);
}

// Hidden files of ours left in the folders a sale or an undo writes, but the journal lock and
// journals set aside; and totals files that no sale wrote: made empty, or not named as one.
QStringList leftovers() {
    QStringList left;
    for (const QString& folder : {QString(".journal"), QString("Transactions"),
                                  QString("Revenue/Daily"), QString("Revenue/Monthly")}) {
        const QString path = platform::AppFolder::filePath(folder);
        for (const QString& name : filesIn(path)) {
            if (name.startsWith('.') && name != ".lock" && name != ".ended" &&
                !name.contains(".damaged"))
                left << folder + "/" + name;
            if (name.startsWith('.') || !folder.startsWith("Revenue")) continue;
            const SalesTotals::Period period =
                folder.endsWith("Daily") ? SalesTotals::Period::Day : SalesTotals::Period::Month;
            if (!SalesTotals::dateKey(period, name) ||
                readFile(path + "/" + name) == SalesTotals::kMadeEmpty)
                left << folder + "/" + name;
        }
    }
    return left;
}

void killNow() { ::raise(SIGKILL); }

// The most memory the process has held so far, in KiB.
long peakMemory() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A child process: runs `kind` ("sale", "undo", "sell" for `count` sales, or "soak" for sales
// and undos without end) in the application folder given. `stopAt` names the step after which
// it kills itself ("-" for none); in the soak it is "mode:countdown:failAt": killed at the
// countdown-th step or safe write, the failAt-th safe write failing with the mode's error.
int runAsChild(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QByteArray stopAt = argv[3];
    platform::AppFolder::setPath(QString::fromLocal8Bit(argv[4]));
    setUpGlobals();
    Globals::thedatabase = openStore();
    if (!Globals::thedatabase) return 2;
    if (kind == "held") {
        // Sells, held just before the totals file named `stopAt` takes its new contents until
        // a line arrives on the standard input.
        platform::SafeFile::setBeforeReplaceHookForTesting([stopAt](const QString& temp) {
            if (!QFileInfo(temp).fileName().startsWith('.' + QString::fromLatin1(stopAt) + '.'))
                return true;
            std::puts("held");
            std::fflush(stdout);
            char line[8];
            return std::fgets(line, sizeof line, stdin) != nullptr;
        });
        return SaleCompletion::complete(Globals::thedatabase.get(), theSale(kSaleDate.addSecs(5)),
                                        commitStore)
                       .problems()
                       .isEmpty()
                   ? 0
                   : 3;
    }
    if (kind == "sale" || kind == "marked" || kind == "undo" || kind == "redate" ||
        kind == "daymove" || kind == "remove")
        SaleJournal::setStepHookForTesting([stopAt](const char* step) {
            if (stopAt == step) killNow();
        });
    if (kind == "sale") {
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(Globals::thedatabase.get(), theSale(), commitStore);
        return outcome.problems().isEmpty() ? 0 : 3;
    }
    if (kind == "marked") {
        // Three of the item whose name begins with U+FEFF (rowid 4), beside one named without.
        SaleCompletion::Sale sale = theSale();
        sale.rows = {itemRow(kMarkedName, 4, "3", "$30.00", "5")};
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(Globals::thedatabase.get(), sale, commitStore);
        return outcome.problems().isEmpty() ? 0 : 3;
    }
    if (kind == "undo") {
        QStringList gone;
        return PurchaseUndo::undo(Globals::thedatabase.get(), records().value(0), commitStore,
                                  gone) == PurchaseUndo::Result::Undone
                   ? 0
                   : 3;
    }
    if (kind == "redate")
        return PurchaseUndo::redate(Globals::thedatabase.get(), records().value(0),
                                    SaleRecord::name(kSaleDate.addMonths(1)), commitStore)
                           .outcome == SaleRecord::Rename::Renamed
                   ? 0
                   : 3;
    if (kind == "remove")
        return SaleRemoval::remove(Globals::thedatabase.get(), records().value(0), commitStore)
                           .result == SaleRemoval::Result::Removed
                   ? 0
                   : 3;
    if (kind == "daymove")
        return SalesTotalsList::redate(SalesTotals::Period::Day, "03-31-2024", QDate(2024, 4, 1),
                                       Globals::thedatabase.get(),
                                       commitStore) == SalesTotalsList::Redate::Renamed
                   ? 0
                   : 3;
    QDateTime date = kSaleDate.addSecs(QRandomGenerator::global()->bounded(1000000));
    std::function<bool()> commit = commitStore;
    const auto sell = [&] {
        date = date.addSecs(1);
        const bool sold =
            SaleCompletion::complete(Globals::thedatabase.get(), theSale(date), commit).recorded;
        std::puts(sold ? "sold" : "refused");
        std::fflush(stdout);
        return sold;
    };
    if (kind == "sell") {
        for (int i = 0; i < QByteArray(stopAt).toInt(); ++i) sell();
        return 0;
    }
    const QList<QByteArray> soak = stopAt.split(':');
    const QByteArray mode = soak.value(0);
    int countdown = soak.value(1).toInt();
    int failAt = soak.value(2).toInt();
    // A kill at a moment rather than at a step reaches inside SQLite's commit too.
    if (const int micros = soak.value(3).toInt(); micros > 0)
        std::thread([micros] {
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
            killNow();
        }).detach();
    const auto tick = [&countdown] {
        if (--countdown == 0) killNow();
    };
    const auto failsNow = [&] { return mode == "failing" && --failAt == 0; };
    SaleJournal::setStepHookForTesting([&](const char*) { tick(); });
    platform::SafeFile::setBeforeReplaceHookForTesting([&](const QString&) {
        tick();
        if (!failsNow()) return true;
        errno = EIO;
        return false;
    });
    // Every rename, removal and fsync: a kill before one is a kill after the step before it.
    platform::SafeFile::setCallHookForTesting([&](platform::SafeFile::Call, const QString&) {
        tick();
        if (!failsNow()) return true;
        errno = EIO;
        return false;
    });
    commit = [&] {
        tick();
        if (failsNow()) {
            Globals::thedatabase->Rollback();
            return false;
        }
        const bool committed = commitStore();
        tick();
        return committed;
    };
    const auto say = [](const QString& line) {
        std::puts(qPrintable(line));
        std::fflush(stdout);
    };
    QRandomGenerator& random = *QRandomGenerator::global();
    // Whether the day and the month of a sale still count it. An undo or re-date leaves a period
    // that no longer does (moved or deleted by the Sales window, as the list of uncounted sales
    // tells) as it is and tells so, which the books checker cannot follow; the soak takes back
    // only sales both periods still count.
    const auto periodsHold = [](const QString& name) {
        const std::optional<SaleRecord> sale = SaleRecord::parse(
            platform::TextEncoding::decodeUnknown(readFile(SaleRecord::path(name))));
        if (!sale) return true;
        const std::optional<UncountedSales> uncounted = UncountedSales::load();
        const QDate date = platform::Clock::fromTotalSeconds(platform::Val(name)).date();
        const SalesTotals totals = SalesTotals::of(sale->units(), sale->netProfit, sale->taxFees);
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Month, SalesTotals::Period::Day})
            if (!uncounted || uncounted->of(name, period) ||
                SaleJournal::leftAsItIs(SaleJournal::totalsStep(period, date, totals, true)) !=
                    SaleJournal::Left::None)
                return false;
        return true;
    };
    // Sales, undos of the newest sale, re-dates of a sale and the Sales window's re-dates of a
    // day within its month and deletions of a month, each announced with what it changes
    // before it starts, until killed; a run that is never killed ends by itself.
    for (int i = 0; i < 60; ++i) {
        const int kind = records().isEmpty() ? 0 : i % 6;
        if (kind == 0 || kind == 1 || kind == 3) {
            say("op sale");
            // A full disk is freed after a refusal: the next sale must go through.
            if (!sell() && mode == "full") QFile::remove(platform::AppFolder::filePath("ballast"));
        } else if (kind == 2) {
            const QString name = records().constLast();
            if (!periodsHold(name)) continue;
            say("op undo " + name);
            QStringList gone;
            const PurchaseUndo::Result undone =
                PurchaseUndo::undo(Globals::thedatabase.get(), name, commit, gone);
            say(undone == PurchaseUndo::Result::Undone ? "undone" : "kept");
        } else if (kind == 4) {
            const QString from = records().value(random.bounded(int(records().size())));
            if (!periodsHold(from)) continue;
            const QString to =
                SaleRecord::name(platform::Clock::fromTotalSeconds(platform::Val(from))
                                     .addDays(random.bounded(1, 40)));
            say("op redate " + from + ' ' + to);
            const PurchaseUndo::Redate redated =
                PurchaseUndo::redate(Globals::thedatabase.get(), from, to, commit);
            say(redated.later                                    ? "kept"
                : redated.outcome == SaleRecord::Rename::Renamed ? "redated"
                                                                 : "not redated");
        } else {
            const bool deleting = random.bounded(3) == 0;
            const SalesTotals::Period period =
                deleting ? SalesTotals::Period::Month : SalesTotals::Period::Day;
            const QList<SalesPeriod> periods = SalesTotalsList::read(period);
            if (periods.isEmpty()) continue;
            const QString name = periods.value(random.bounded(int(periods.size()))).name;
            if (deleting) {
                say("op delete " + name);
                SalesTotalsList::remove(period, name, Globals::thedatabase.get(), commit);
            } else {
                // One move in three crosses into the next month.
                const QDate day =
                    QDate(name.right(4).toInt(), name.left(2).toInt(), random.bounded(1, 29))
                        .addMonths(random.bounded(3) == 0 ? 1 : 0);
                // A day moved out of a month that is gone, or that no longer counts every sale
                // of the day, moves no month's totals, which the books checker cannot follow
                // either.
                const QDate was(name.right(4).toInt(), name.left(2).toInt(),
                                name.mid(3, 2).toInt());
                const QString month = SalesTotals::name(SalesTotals::Period::Month, was);
                const std::optional<SalesTotals> dayTotals =
                    SalesTotals::read(SalesTotals::path(period, was));
                const std::optional<UncountedSales> uncounted = UncountedSales::load();
                const auto monthCounts = [&] {
                    if (!uncounted) return false;
                    const QStringList counted =
                        uncounted->countedBy(period, name, UncountedSales::recordsOf(period, name));
                    return std::all_of(counted.cbegin(), counted.cend(), [&](const QString& r) {
                        return uncounted->countedIn(r, SalesTotals::Period::Month) == month;
                    });
                };
                if (month != SalesTotals::name(SalesTotals::Period::Month, day) &&
                    (!dayTotals || !monthCounts() ||
                     SaleJournal::leftAsItIs(SaleJournal::totalsStep(SalesTotals::Period::Month,
                                                                     was, *dayTotals, true)) !=
                         SaleJournal::Left::None))
                    continue;
                say("op move " + name + ' ' + SalesTotals::name(period, day));
                SalesTotalsList::redate(period, name, day, Globals::thedatabase.get(), commit);
            }
            say("period");
        }
    }
    return 0;
}

// Every file of the application folder, hidden ones and the item database included.
QMap<QString, QByteArray> folderFiles() {
    QMap<QString, QByteArray> files;
    QDirIterator it(platform::AppFolder::path(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = readFile(path);
    }
    return files;
}

// Puts the application folder back as folderFiles() found it.
void restoreFolder(const QMap<QString, QByteArray>& files) {
    for (const QString& path : folderFiles().keys())
        if (!files.contains(path)) QFile::remove(path);
    for (auto it = files.cbegin(); it != files.cend(); ++it) writeFile(it.key(), it.value());
}

// For its lifetime, the `failAt`-th read of the item database fails with an input/output error;
// `reads` counts them and `failed` tells whether one failed.
struct DatabaseReadFails {
    DatabaseReadFails(int failAt, int& reads, bool& failed)
        : shim(
              [failAt, &reads, &failed,
               name = QFileInfo(ItemSchema::livePath()).fileName().toUtf8()](const QByteArray& path,
                                                                             qint64, int) {
                  if (!path.endsWith('/' + name) || ++reads != failAt) return SQLITE_OK;
                  failed = true;
                  errno = EIO;
                  return SQLITE_IOERR_READ;
              },
              {}) {}
    SqliteFileShim shim;
};

// What a sale or an undo can change, to see that a second recovery changes nothing.
struct Snapshot {
    QMap<QString, QByteArray> files;
    QStringList rows;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Database& db) {
    Snapshot shot;
    QDirIterator it(platform::AppFolder::path(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The stamp moves with every commit; a second recovery that commits shows in the rows.
        if (path.endsWith(".lock") || path.contains("ItemsDatabase") || path.contains("stamp"))
            continue;
        shot.files[path] = readFile(path);
    }
    std::optional<platform::RecordSet> rows = db.SQLSelect("SELECT * FROM \"Tools\"");
    while (rows && !rows->eof()) {
        shot.rows << rows->stringValue("Name") + " " + rows->stringValue("Quantity") + " " +
                         rows->stringValue("Description");
        rows->moveNext();
    }
    return shot;
}

// The books of the store agree with the records in "Transactions": each record holds theSale(),
// so the stock and the unit sales follow from their count, and every day's and month's totals
// file holds the units, net profit and taxes of the records of its day or month. Empty when they
// agree, else what disagrees. Once the Sales window moved days within their months, each
// month's day files together hold the records of the month; once it moved days into other
// months, each month holds what its days hold and all the days what the records hold. A month
// it deleted is not compared.
QString disagreement(Database& db, bool daysMoved = false, const QSet<QString>& deletedMonths = {},
                     bool daysCrossed = false) {
    const QStringList sales = records();
    QStringList wrong;
    std::optional<platform::RecordSet> rows =
        db.SQLSelect("SELECT Name, Quantity, Description FROM \"Tools\" ORDER BY rowid");
    if (!rows || rows->eof()) return "no rows";
    const qint64 widget = rows->int64Value("Quantity");
    const QString widgetDetails = rows->stringValue("Description");
    rows->moveNext();
    const qint64 rope = rows->int64Value("Quantity");
    const qint64 count = sales.size();
    if (widget != 1000000 - 2 * count) wrong << QString("Widget stock %1").arg(widget);
    if (rope != 1000000 - count) wrong << QString("Rope stock %1").arg(rope);
    if (widgetDetails != "strong::;::500::;::450::;::" + QString::number(5 + 2 * count))
        wrong << "Widget details " + widgetDetails;

    QMap<QString, SalesTotals> expected;
    for (const QString& name : sales) {
        const std::optional<SaleRecord> record = SaleRecord::parse(
            platform::TextEncoding::decodeUnknown(readFile(SaleRecord::path(name))));
        if (!record) {
            wrong << "record " + name;
            continue;
        }
        const QDate date = platform::Clock::fromTotalSeconds(platform::Val(name)).date();
        const SalesTotals sale =
            SalesTotals::of(record->units(), record->netProfit, record->taxFees);
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month})
            expected[SalesTotals::path(period, date)] += sale;
    }
    for (const QString& folder : {QString("Revenue/Daily"), QString("Revenue/Monthly")}) {
        const QDir dir(platform::AppFolder::filePath(folder));
        for (const QString& name : dir.entryList(QDir::Files))
            if (!expected.contains(dir.filePath(name))) expected[dir.filePath(name)] = {};
    }
    QMap<QString, SalesTotals> files;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        files[it.key()] = QFileInfo::exists(it.key())
                              ? SalesTotals::read(it.key()).value_or(SalesTotals{-1, 0, 0})
                              : SalesTotals{};
    // Each month stands in for its days: the days' files summed, and the records' days.
    const auto sumDays = [](QMap<QString, SalesTotals>& books) {
        const QString dayFolder = platform::AppFolder::filePath("Revenue/Daily");
        for (const QString& path : books.keys()) {
            if (QFileInfo(path).path() != dayFolder) continue;
            const QString name = QFileInfo(path).fileName();
            books["days of " + name.left(3) + name.right(4)] += books.take(path);
        }
    };
    if (daysMoved) {
        sumDays(expected);
        sumDays(files);
    }
    for (const QString& month : deletedMonths) {
        const QString path = platform::AppFolder::filePath("Revenue/Monthly/" + month);
        expected.remove(path);
        files.remove(path);
    }
    if (daysCrossed) {
        SalesTotals recorded;
        SalesTotals held;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (it.key().startsWith("days of ")) recorded += *it;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().startsWith("days of ")) held += *it;
        const QDir months(platform::AppFolder::filePath("Revenue/Monthly"));
        expected.clear();
        expected["all days"] = recorded;
        files["all days"] = held;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().startsWith("days of ") && !deletedMonths.contains(it.key().mid(8)))
                expected[months.filePath(it.key().mid(8))] = *it;
        for (const QString& name : months.entryList(QDir::Files))
            if (!deletedMonths.contains(name) && !expected.contains(months.filePath(name)))
                expected[months.filePath(name)] = {};
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const SalesTotals held = files.value(it.key());
        // To the cent: the files are kept in whole cents.
        if (held != *it)
            wrong << QString("%1 holds %2, records %3")
                         .arg(QFileInfo(it.key()).fileName(), QString::fromUtf8(held.bytes()),
                              QString::fromUtf8(it->bytes()))
                         .replace('\r', '/');
    }
    const std::optional<platform::RecordSet> check = db.SQLSelect("PRAGMA integrity_check");
    if (!check || check->eof() || check->stringValue("integrity_check") != "ok")
        wrong << "integrity";
    return wrong.join(", ");
}

// Leaves about `keep` bytes free on the file system of the application folder, with a ballast
// file taking the rest.
void fillDisk(qint64 keep) {
    const QString ballast = platform::AppFolder::filePath("ballast");
    QFile::remove(ballast);
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(platform::AppFolder::path()).constData(), &fs) != 0) return;
    qint64 left = qint64(fs.f_bavail) * qint64(fs.f_frsize) - keep;
    QFile file(ballast);
    if (left <= 0 || !file.open(QIODevice::WriteOnly)) return;
    const QByteArray block(65536, 'x');
    while (left > 0) {
        const qint64 size = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), size) != size) break;
        left -= size;
    }
}

// The soak: runs a child that sells, undoes, re-dates sales and moves and deletes periods as
// the Sales window does, killed inside an operation at a random step, safe write, rename,
// removal, fsync or commit, or at a random moment, and finishes what it left as the start-up
// does; checks the books, the leftovers and how the cut operation ended. Modes: "kill" (one
// copy), "second" (another copy sells meanwhile), "full" (the disk nearly full), "failing" (one
// safe write, rename, removal, fsync or commit fails), "unread" (one read of the start's
// finishing, of a file or of the item database, fails: nothing may be set aside or hidden for
// it, and the start after finishes),
// "ended" (the list of ended journals is damaged before a journal is put back).
int runSoak(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int operations = QString::fromLocal8Bit(argv[2]).toInt();
    const QString mode = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString("kill");
    TempStore store;
    setUpGlobals();
    store.addCategory("Tools");
    store.addItem("Tools", "Widget", "", 600, 1000000, kWidgetDetails);
    store.addItem("Tools", "Rope", "", 2.99, 1000000, kRopeDetails);
    if (!store.db().Commit()) return 2;
    QRandomGenerator& random = *QRandomGenerator::global();
    int rounds = 0, started = 0, kills = 0, there = 0, absent = 0, untold = 0, half = 0, left = 0,
        refused = 0, stuck = 0, putBack = 0, putBackRun = 0, readFailed = 0, readTakenForDamage = 0;
    QMap<QString, int> cutKinds;
    QMap<QString, int> startedKinds;
    bool daysMoved = false;
    bool daysCrossed = false;
    QSet<QString> deletedMonths;
    while (started < operations) {
        ++rounds;
        Globals::thedatabase->Close();
        if (mode == "full") fillDisk(random.bounded(4096, 98304));
        const qsizetype before = records().size();
        // One round in four is killed at a moment rather than at a step.
        const bool timed = random.bounded(4) == 0;
        const QString plan = QString("%1:%2:%3:%4")
                                 .arg(mode)
                                 .arg(timed ? 0 : random.bounded(1, 400))
                                 .arg(random.bounded(1, 300))
                                 .arg(timed ? random.bounded(1000, 300000) : 0);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "soak", plan, platform::AppFolder::path()});
        QProcess seller;
        if (mode == "second")
            seller.start(QCoreApplication::applicationFilePath(),
                         {"--child", "sell", QString::number(random.bounded(1, 6)),
                          platform::AppFolder::path()});
        if (!child.waitForFinished(120000)) return 3;
        if (mode == "second" && !seller.waitForFinished(120000)) return 3;
        QStringList lines =
            QString::fromLatin1(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        kills += killed ? 1 : 0;
        for (const QString& line : lines) {
            const QStringList words = line.split(' ');
            if (words.value(0) == "op") ++startedKinds[words.value(1)];
            if (words.value(1) == "move") daysMoved = true;
            // MM-DD-YYYY: the month and the year.
            const auto monthOf = [](const QString& day) { return day.left(2) + day.right(4); };
            if (words.value(1) == "move" && monthOf(words.value(2)) != monthOf(words.value(3)))
                daysCrossed = true;
            if (words.value(1) == "delete") deletedMonths << words.value(2);
        }
        // The operation cut: announced without its end.
        const QStringList cut = killed && !lines.isEmpty() && lines.last().startsWith("op ")
                                    ? lines.takeLast().split(' ').mid(1)
                                    : QStringList();
        started += int(lines.filter(QRegularExpression("^op ")).size()) + (cut.isEmpty() ? 0 : 1);
        if (mode == "second")
            lines << QString::fromLatin1(seller.readAllStandardOutput())
                         .split('\n', Qt::SkipEmptyParts);
        // Once a refusal's cause has passed (one failing write, a disk freed) the next sale of
        // the same copy is recorded.
        if (mode == "failing" || mode == "full") {
            const QStringList sales = lines.filter(QRegularExpression("^(sold|refused)$"));
            for (qsizetype i = 1; i < sales.size(); ++i)
                if (sales.at(i - 1) == "refused" && sales.at(i) == "refused") {
                    ++stuck;
                    std::printf("round %d: a sale refused after a refusal\n", rounds);
                }
        }
        refused += int(lines.count("refused"));
        const qsizetype expected = before + lines.count("sold") - lines.count("undone");
        // An undo or re-date that failed may have been put back or left to be finished.
        const bool certain = !lines.contains("kept");

        if (mode == "full") QFile::remove(platform::AppFolder::filePath("ballast"));
        // A copy of the journal the kill left, put back once the start has finished it.
        const QDir journalFolder(SaleJournal::folder());
        const QString leftJournal = journals().value(0);
        // A refused change's journal left marked cancelled is removed unread: nothing to tell.
        QByteArray copy =
            leftJournal.isEmpty() ? QByteArray() : readFile(journalFolder.filePath(leftJournal));
        if (const std::optional<SaleJournal> left = SaleJournal::parse(copy);
            !left || left->cancelled)
            copy.clear();
        if (mode == "unread" && !journals().isEmpty()) {
            // One read of the start's finishing fails, of a file or of the item database; the
            // start after it finishes what was left.
            bool failed = false;
            std::optional<DatabaseReadFails> databaseFails;
            int databaseReads = 0;
            if (random.bounded(2) == 0) {
                databaseFails.emplace(random.bounded(1, 40), databaseReads, failed);
            } else {
                int reads = random.bounded(1, 8);
                platform::SafeFile::setReadHookForTesting([&failed, reads](const QString&) mutable {
                    if (failed || --reads > 0) return true;
                    failed = true;
                    errno = EIO;
                    return false;
                });
            }
            const SaleJournal::Recovery first = SaleJournal::recoverAtStart();
            platform::SafeFile::setReadHookForTesting({});
            databaseFails.reset();
            readFailed += failed ? 1 : 0;
            if (!first.damaged.isEmpty() || !first.hidden.isEmpty() || !first.again.isEmpty() ||
                !first.copies.isEmpty() || !first.endedAside.isEmpty()) {
                ++readTakenForDamage;
                std::printf("round %d: a read error taken for damage: %s\n", rounds,
                            qPrintable(first.message()));
            }
        }
        SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        if (!Globals::thedatabase) return 4;
        if (const QString wrong =
                disagreement(*Globals::thedatabase, daysMoved, deletedMonths, daysCrossed);
            !wrong.isEmpty()) {
            ++half;
            std::printf("round %d: books wrong: %s\n", rounds, qPrintable(wrong));
        }
        if (!copy.isEmpty() && journals().isEmpty()) {
            ++putBack;
            const QString name =
                random.bounded(2) == 0 ? leftJournal : QString("00000000000000000001.journal");
            writeFile(journalFolder.filePath(name), copy);
            const QString ended = journalFolder.filePath(".ended");
            if (mode == "ended") {
                const QByteArray list = readFile(ended);
                const int damage = random.bounded(3);
                // Cut inside a line: a list cut at a line's end reads as a shorter list.
                qsizetype half = list.size() / 2;
                if (half > 0 && list.at(half - 1) == '\r') ++half;
                writeFile(ended, damage == 0   ? QByteArray("\x89PNG\r\n\x1a\n not a list")
                                 : damage == 1 ? list.left(half)
                                               : QByteArray());
            }
            Globals::thedatabase->Close();
            const SaleJournal::Recovery again = SaleJournal::recoverAtStart();
            Globals::thedatabase = openStore();
            if (!Globals::thedatabase) return 4;
            const QString aside = journalFolder.filePath('.' + name + ".copy");
            if (mode == "ended") QFile::remove(journalFolder.filePath(".ended.damaged"));
            if (!again.completed.isEmpty() || !again.kept.isEmpty() || !QFileInfo::exists(aside) ||
                (mode == "ended" && again.endedAside.isEmpty()) ||
                !disagreement(*Globals::thedatabase, daysMoved, deletedMonths, daysCrossed)
                     .isEmpty()) {
                ++putBackRun;
                std::printf("round %d: a journal put back was run or not told: %s\n", rounds,
                            qPrintable(again.message()));
            }
            QFile::remove(aside);
        }
        if (!leftovers().isEmpty() || !journals().isEmpty()) {
            ++left;
            std::printf("round %d: left: %s\n", rounds,
                        qPrintable((leftovers() + journals()).join(' ')));
        }
        if (!cut.isEmpty()) ++cutKinds[cut.value(0)];
        const qsizetype after = records().size();
        if (!certain) {
            if (!cut.isEmpty()) ++untold;
            continue;
        }
        // Whether the cut operation is there, by what it changes: the record count for a sale
        // or an undo, the record's or the period's new name for a re-date, the period's file
        // for a deletion (which a sale of the other copy may have made again).
        const QString kind = cut.value(0);
        const auto exists = [](const QString& folder, const QString& name) {
            return QFileInfo::exists(platform::AppFolder::filePath(folder + "/" + name));
        };
        std::optional<bool> done;
        if (kind == "sale" || kind == "undo") {
            const qsizetype whole = expected + (kind == "sale" ? 1 : -1);
            if (after == whole) done = true;
            if (after == expected) done = false;
        } else if (kind == "redate") {
            if (exists("Transactions", cut.value(2)) != exists("Transactions", cut.value(1)))
                done = exists("Transactions", cut.value(2));
        } else if (kind == "move") {
            done = exists("Revenue/Daily", cut.value(2));
        } else if (kind == "delete") {
            done = !exists("Revenue/Monthly", cut.value(1));
        }
        if (!kind.isEmpty() && kind != "sale" && kind != "undo" && after != expected) done.reset();
        if (kind.isEmpty() && after == expected) continue;
        if (!done) {
            ++half;
            std::printf("round %d: records %lld, expected %lld, cut %s\n", rounds,
                        static_cast<long long>(after), static_cast<long long>(expected),
                        qPrintable(cut.join(' ')));
            continue;
        }
        ++(*done ? there : absent);
    }
    const auto byKind = [](const QMap<QString, int>& counts) {
        QStringList text;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            text << QString("%1 %2").arg(it.key()).arg(it.value());
        return text.join(", ");
    };
    std::printf(
        "mode %s: operations %d (%s), kills inside operations %d (cut: %s), cut operations wholly "
        "there "
        "%d, wholly absent %d, not told apart (an undo or re-date failed in the same round) %d, "
        "half-done %d, rounds with leftovers %d, sales refused %d, refused again after a "
        "refusal %d, journals put back after they ended %d (run or not told %d), starts with a "
        "read error %d (taken for damage %d), final records %lld\n",
        qPrintable(mode), started, qPrintable(byKind(startedKinds)), kills,
        qPrintable(byKind(cutKinds)), there, absent, untold, half, left, refused, stuck, putBack,
        putBackRun, readFailed, readTakenForDamage, static_cast<long long>(records().size()));
    return half == 0 && left == 0 && stuck == 0 && putBackRun == 0 && readTakenForDamage == 0 ? 0
                                                                                              : 1;
}

}  // namespace

class SaleJournalTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;
    // The totals of the day of the sale removed and of the sale beside it.
    QByteArray removedDay_;
    QByteArray secondSale_;

    void addItems(int stock = 1000000) {
        store_->addCategory("Tools");
        QCOMPARE(store_->addItem("Tools", "Widget", "", 600, stock, kWidgetDetails), 1);
        QCOMPARE(store_->addItem("Tools", "Rope", "", 2.99, stock, kRopeDetails), 2);
        QVERIFY(store_->db().Commit());
    }
    void reopen() {
        Globals::thedatabase->Close();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
    }
    SaleJournal::Recovery recover() {
        return SaleJournal::recover(Globals::thedatabase.get(), commitStore);
    }
    void sell(const QDateTime& date = kSaleDate) {
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), theSale(date), commitStore);
        QVERIFY2(outcome.recorded && outcome.problems().isEmpty(), qPrintable(outcome.problems()));
    }
    PurchaseUndo::Result undo(const QString& name) {
        QStringList gone;
        return PurchaseUndo::undo(&store_->db(), name, commitStore, gone);
    }
    // A child process runs the sale, undo or re-date `kind` and is killed right after `step`.
    void killedAfter(const QString& kind, const QString& step) {
        Globals::thedatabase->Close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", kind, step, platform::AppFolder::path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
    // A child process runs `kind` and is killed right after `step` ("-": it runs to its end);
    // then the start finishes what it left, before the store is opened, as the start-up does.
    SaleJournal::Recovery recovery_;
    void runThenStart(const QString& kind, const QString& step) {
        Globals::thedatabase->Close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", kind, step, platform::AppFolder::path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), step == "-" ? QProcess::NormalExit : QProcess::CrashExit);
        if (step == "-") QCOMPARE(child.exitCode(), 0);
        recovery_ = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
    }
    // No journal and nothing a kill left stays, and finishing again changes nothing.
    void nothingLeftToFinish() {
        QCOMPARE(journals(), QStringList());
        QCOMPARE(leftovers(), QStringList());
        const Snapshot once = snapshot(store_->db());
        Globals::thedatabase->Close();
        QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());
        Globals::thedatabase = openStore();
        QCOMPARE(snapshot(store_->db()), once);
    }
    // A sale on 03/05 whose month the Sales window deleted, then one on 03/06, which made the
    // month's file again: the first one's record is the one removed, its day the one moved.
    void sellBesideADeletedMonth() {
        addItems();
        sell();
        QCOMPARE(SalesTotalsList::remove(SalesTotals::Period::Month, "03-2024", &store_->db(),
                                         commitStore),
                 SalesTotalsList::Removal::Removed);
        sell(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        QCOMPARE(records().size(), 2);
        removedDay_ = readFile(SalesTotals::path(SalesTotals::Period::Day, {2024, 3, 5}));
        secondSale_ = readFile(SalesTotals::path(SalesTotals::Period::Day, {2024, 3, 6}));
    }
    // The Sales window moves 03/05 into February once the record of its sale is removed, or
    // kept (`removed` false). A removed sale's share of no month cannot be placed: the months
    // are left as they are and the user told why. A kept one is placed by its record: nothing
    // of March is the day's. Either way March holds the second sale exactly, February nothing.
    void dayMoveIsExact(bool removed) {
        QString told;
        QCOMPARE(
            SalesTotalsList::redate(SalesTotals::Period::Day, "03-05-2024", {2024, 2, 5},
                                    &store_->db(), commitStore, &told),
            removed ? SalesTotalsList::Redate::MonthNotCounting : SalesTotalsList::Redate::Renamed);
        QCOMPARE(told, removed ? QString("the day holds shares of removed sales whose month is "
                                         "not 03/2024 (they lie in nowhere, its month deleted), "
                                         "so what 03/2024 holds of the day cannot be told")
                               : QString());
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Day, {2024, 2, 5})), removedDay_);
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Month, {2024, 3, 1})),
                 secondSale_);
        QVERIFY(!QFileInfo::exists(SalesTotals::path(SalesTotals::Period::Month, {2024, 2, 1})));
    }
    // What the history and the books hold: the records and the totals files with the list of
    // uncounted sales, byte for byte.
    static QStringList books() {
        return folderHash(SaleRecord::folder()) +
               folderHash(platform::AppFolder::filePath("Revenue"));
    }

    // Safe writes into `folder` (relative to the application folder) fail with `error`.
    static void failWritesIn(const QString& folder, int error = EIO) {
        const QString path = QDir(platform::AppFolder::filePath(folder)).absolutePath();
        platform::SafeFile::setBeforeReplaceHookForTesting([path, error](const QString& temp) {
            if (QFileInfo(temp).absolutePath() != path) return true;
            errno = error;
            return false;
        });
    }

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        setUpGlobals();
        platform::Clock::setNowForTesting(kSaleDate.addSecs(30));
    }
    void cleanup() {
        platform::Clock::setNowForTesting(std::nullopt);
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        platform::SafeFile::setReadHookForTesting({});
        SaleJournal::setStepHookForTesting({});
        SaleJournal::setLockWaitHookForTesting({});
        store_.reset();
    }

    // A child process runs the sale or the undo and is killed right after one of its steps.
    // Alone, the next start finds the sale wholly there or wholly absent and tells of what it
    // finished; with another copy selling the same items before the next start, that copy
    // finishes the journal first and the books balance after both. Finishing again changes
    // nothing.
    void killedAfterEachStep_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("otherSells");
        struct Step {
            const char* name;
            bool applied;
            bool told;
        };
        const QList<Step> sale{
            {"rows", false, false},   {"journal", true, true}, {"record", true, true},
            {"commit", true, true},   {"month", true, true},   {"day", true, false},
            {"removed", true, false}, {"done", true, false},   {"-", true, false}};
        const QList<Step> undo{
            {"rows", false, false},  {"journal", true, true}, {"hide", true, true},
            {"month", true, true},   {"day", true, true},     {"commit", true, true},
            {"record", true, false}, {"done", true, false},   {"-", true, false}};
        const QList<Step> redate{{"journal", true, true},
                                 {"record", true, true},
                                 {"totals", true, false},
                                 {"-", true, false}};
        for (const bool other : {false, true}) {
            const char* who = other ? ", another copy selling" : "";
            for (const Step& step : redate)
                QTest::addRow("re-dating, killed after %s%s", step.name, who)
                    << "redate" << step.name << step.applied << step.told << other;
        }
        for (const bool other : {false, true}) {
            const char* who = other ? ", another copy selling" : "";
            for (const Step& step : sale)
                QTest::addRow("sale, killed after %s%s", step.name, who)
                    << "sale" << step.name << step.applied << step.told << other;
            for (const Step& step : undo)
                QTest::addRow("undo, killed after %s%s", step.name, who)
                    << "undo" << step.name << step.applied << step.told << other;
        }
    }
    void killedAfterEachStep() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(bool, applied);
        QFETCH(bool, told);
        QFETCH(bool, otherSells);
        addItems();
        if (kind != "sale") sell();
        const int salesBefore = kind == "sale" ? 0 : 1;
        QCOMPARE(records().size(), salesBefore);
        Globals::thedatabase->Close();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", kind, step, platform::AppFolder::path()});
        QVERIFY(child.waitForFinished(60000));
        if (step == "-") {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }

        if (otherSells) {
            // The other copy was running all along: its store is open, its sale the same items'.
            Globals::thedatabase = openStore();
            QVERIFY(Globals::thedatabase);
            const SaleCompletion::Outcome outcome = SaleCompletion::complete(
                Globals::thedatabase.get(), theSale(kSaleDate.addSecs(5)), commitStore);
            QVERIFY(outcome.recorded);
            Globals::thedatabase->Close();
        }
        // As the start-up does it, before the store is opened.
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
        QCOMPARE(recovery.completed.size(), told && !otherSells ? 1 : 0);
        QVERIFY(recovery.kept.isEmpty());
        QVERIFY(recovery.damaged.isEmpty());
        if (told && !otherSells)
            QVERIFY(recovery.message().contains("the sale of 3/5/2024 @ 2:07:09 PM"));

        const int sales = (kind == "sale"   ? (applied ? 1 : 0)
                           : kind == "undo" ? (applied ? 0 : 1)
                                            : 1) +
                          (otherSells ? 1 : 0);
        QCOMPARE(records().size(), sales);
        if (kind == "redate") QVERIFY(records().contains(SaleRecord::name(kSaleDate.addMonths(1))));
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(leftovers(), QStringList());

        const Snapshot once = snapshot(store_->db());
        Globals::thedatabase->Close();
        const SaleJournal::Recovery again = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(again.message().isEmpty());
        QCOMPARE(snapshot(store_->db()), once);
    }

    // An undo of a sale whose day the Sales window moved within its month, in a child process
    // killed right after one of its steps: the next start finishes it, the day it moved to and
    // its month give it back to exactly 0, the list of uncounted sales no longer names it, and
    // finishing again changes nothing.
    void undoOfAMovedDaysSaleKilledAfterEachStep_data() {
        QTest::addColumn<QString>("step");
        for (const char* step :
             {"journal", "hide", "month", "day", "commit", "uncounted", "record", "done", "-"})
            QTest::addRow("killed after %s", step) << QString(step);
    }
    void undoOfAMovedDaysSaleKilledAfterEachStep() {
        QFETCH(QString, step);
        addItems();
        sell();
        QCOMPARE(SalesTotalsList::redate(SalesTotals::Period::Day, "03-05-2024", QDate(2024, 3, 7),
                                         &store_->db(), commitStore),
                 SalesTotalsList::Redate::Renamed);
        QVERIFY(QFileInfo::exists(UncountedSales::path()));

        runThenStart("undo", step);
        QVERIFY(recovery_.kept.isEmpty() && recovery_.damaged.isEmpty());
        QCOMPARE(records(), QStringList());
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Day, {2024, 3, 7})),
                 QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Month, {2024, 3, 1})),
                 QByteArray("0\r0\r0\r"));
        // The list names no part, and nothing of its safe writes is left beside it either.
        QCOMPARE(readFile(UncountedSales::path()), kNoList);
        QCOMPARE(QDir(platform::AppFolder::filePath("Revenue"))
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{".uncounted"});
        QCOMPARE(QDir(UncountedStore::folder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        nothingLeftToFinish();
    }

    // The Sales window moves the last day of March to the first of April in a child process
    // killed right after one of its steps: the next start finishes the move, March's month
    // holds its remaining day and April's the day moved, and finishing again changes nothing.
    void dayMovedAcrossAMonthEndKilledAfterEachStep_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("told");
        for (const auto& [step, told] : QList<std::pair<QString, bool>>{{"journal", true},
                                                                        {"day", true},
                                                                        {"old month", true},
                                                                        {"new month", true},
                                                                        {"uncounted", false},
                                                                        {"-", false}})
            QTest::addRow("killed after %s", qPrintable(step)) << step << told;
    }
    void dayMovedAcrossAMonthEndKilledAfterEachStep() {
        QFETCH(QString, step);
        QFETCH(bool, told);
        addItems();
        sell();
        sell(QDateTime(QDate(2024, 3, 31), QTime(10, 0)));
        const auto totals = [](SalesTotals::Period period, QDate date) {
            return SalesTotals::read(SalesTotals::path(period, date)).value_or(SalesTotals{-1});
        };
        const SalesTotals day = totals(SalesTotals::Period::Day, QDate(2024, 3, 31));
        const SalesTotals fifth = totals(SalesTotals::Period::Day, QDate(2024, 3, 5));

        runThenStart("daymove", step);
        const SaleJournal::Recovery& recovery = recovery_;
        QCOMPARE(recovery.moved.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(recovery.message() ==
                         "Quorvel stopped in the middle of a change in the Sales window, which has "
                         "now been completed: the sales totals of 03/31/2024 moved to 04/01/2024.",
                     qPrintable(recovery.message()));
        QVERIFY(recovery.kept.isEmpty() && recovery.damaged.isEmpty());
        QCOMPARE(filesIn(platform::AppFolder::filePath("Revenue/Daily")),
                 QStringList({"03-05-2024", "04-01-2024"}));
        QCOMPARE(totals(SalesTotals::Period::Day, QDate(2024, 4, 1)), day);
        QCOMPARE(totals(SalesTotals::Period::Month, QDate(2024, 3, 1)), fifth);
        QCOMPARE(totals(SalesTotals::Period::Month, QDate(2024, 4, 1)), day);
        // The day's sale is counted by the day and the month it moved to, the other by its own.
        const std::optional<UncountedSales> counting = UncountedSales::load();
        QVERIFY(counting);
        QCOMPARE(records().size(), 2);
        for (const QString& record : records()) {
            const bool moved =
                counting->ownFile(record, SalesTotals::Period::Day) == QLatin1String("03-31-2024");
            QCOMPARE(counting->countedIn(record, SalesTotals::Period::Day),
                     moved ? QString("04-01-2024") : QString("03-05-2024"));
            QCOMPARE(counting->countedIn(record, SalesTotals::Period::Month),
                     moved ? QString("04-2024") : QString("03-2024"));
        }
        nothingLeftToFinish();
    }

    // The months' files cannot be written while a day moves into another month: the day has its
    // new name and the journal stays with both months' steps, which the next start finishes.
    void dayMovedWhileTheMonthsFailIsFinishedLater() {
        addItems();
        sell(QDateTime(QDate(2024, 3, 31), QTime(10, 0)));
        const QByteArray day =
            readFile(SalesTotals::path(SalesTotals::Period::Day, QDate(2024, 3, 31)));
        failWritesIn("Revenue/Monthly");
        QCOMPARE(SalesTotalsList::redate(SalesTotals::Period::Day, "03-31-2024", QDate(2024, 4, 1),
                                         Globals::thedatabase.get(), commitStore),
                 SalesTotalsList::Redate::MonthsLater);
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Day, QDate(2024, 4, 1))), day);
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Month, QDate(2024, 3, 1))), day);
        QCOMPARE(journals().size(), 1);

        platform::SafeFile::setBeforeReplaceHookForTesting({});
        Globals::thedatabase->Close();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QCOMPARE(recovery.moved.size(), 1);
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Month, QDate(2024, 3, 1))),
                 QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Month, QDate(2024, 4, 1))), day);
        QCOMPARE(journals(), QStringList());
    }

    // The list of uncounted sales cannot be written while a day moves within its month: the
    // day has its new name, the outcome says only the list waits, and the journal that stays
    // carries only the lines of the change, which the next start writes, telling the move by
    // its name.
    void dayMovedWhileTheListFailsIsFinishedLater() {
        addItems();
        sell();
        const QString record = records().constFirst();
        failWritesIn("Revenue");
        QString told;
        QCOMPARE(SalesTotalsList::redate(SalesTotals::Period::Day, "03-05-2024", QDate(2024, 3, 7),
                                         Globals::thedatabase.get(), commitStore, &told),
                 SalesTotalsList::Redate::ListLater);
        QCOMPARE(told, QString("\"%1\" could not be written (%2)")
                           .arg(QDir::toNativeSeparators(UncountedSales::path()),
                                QString::fromLocal8Bit(std::strerror(EIO))));
        QCOMPARE(filesIn(platform::AppFolder::filePath("Revenue/Daily")),
                 QStringList{"03-07-2024"});
        QVERIFY(!QFileInfo::exists(UncountedSales::path()));
        const QList<std::optional<SaleJournal>> left = SaleJournal::remaining();
        QCOMPARE(left.size(), 1);
        QVERIFY(left[0] && !left[0]->uncounted);
        QCOMPARE(left[0]->uncountedChange,
                 std::optional(UncountedSales::Change{
                     {record + " day moved 03-07-2024", "in " + record + " 03-07-2024"}, {}}));

        platform::SafeFile::setBeforeReplaceHookForTesting({});
        Globals::thedatabase->Close();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QCOMPARE(recovery.message(),
                 QString("Quorvel stopped in the middle of a change in the Sales window, which "
                         "has now been completed: the sales totals of 03/05/2024 moved to "
                         "03/07/2024."));
        const std::optional<UncountedSales> counting = UncountedSales::load();
        QVERIFY(counting);
        QVERIFY(readFile(UncountedSales::path()).startsWith("Quorvel uncounted 3 1 "));
        QCOMPARE(counting->countedIn(record, SalesTotals::Period::Day), QString("03-07-2024"));
        QCOMPARE(journals(), QStringList());
    }

    // The same for a day deleted: its file is gone, the outcome says the list waits and why, and
    // the next start writes the list.
    void dayDeletedWhileTheListFailsIsFinishedLater() {
        addItems();
        sell();
        const QString record = records().constFirst();
        failWritesIn("Revenue");
        QString told;
        QCOMPARE(SalesTotalsList::remove(SalesTotals::Period::Day, "03-05-2024",
                                         Globals::thedatabase.get(), commitStore, &told),
                 SalesTotalsList::Removal::ListLater);
        QCOMPARE(told, QString("\"%1\" could not be written (%2)")
                           .arg(QDir::toNativeSeparators(UncountedSales::path()),
                                QString::fromLocal8Bit(std::strerror(EIO))));
        QCOMPARE(filesIn(platform::AppFolder::filePath("Revenue/Daily")), QStringList());
        QVERIFY(!QFileInfo::exists(UncountedSales::path()));
        QCOMPARE(SaleJournal::remaining().size(), 1);

        platform::SafeFile::setBeforeReplaceHookForTesting({});
        Globals::thedatabase->Close();
        SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        const std::optional<UncountedSales> counting = UncountedSales::load();
        QVERIFY(counting);
        const std::optional<UncountedSales::Where> where =
            counting->of(record, SalesTotals::Period::Day);
        QVERIFY(where && where->why == UncountedSales::Why::Deleted);
        QCOMPARE(journals(), QStringList());
    }

    // The Transactions window removes the record of a sale whose month was deleted, in a child
    // process killed right after one of its steps: the next start finishes the removal, the
    // record and its lines in the list of uncounted sales gone together, and the day's move
    // into another month that follows finds the removed sale's share where it lies.
    void removalKilledAfterEachStep_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("told");
        for (const auto& [step, told] : QList<std::pair<QString, bool>>{{"journal", true},
                                                                        {"hide", true},
                                                                        {"uncounted", true},
                                                                        {"record", false},
                                                                        {"done", false},
                                                                        {"-", false}})
            QTest::addRow("killed after %s", qPrintable(step)) << step << told;
    }
    void removalKilledAfterEachStep() {
        QFETCH(QString, step);
        QFETCH(bool, told);
        sellBesideADeletedMonth();
        const QString kept = records().value(1);

        runThenStart("remove", step);
        QCOMPARE(recovery_.message(),
                 told ? QString("Quorvel stopped in the middle of a sale or an undo, which has now "
                                "been completed: the sale of 3/5/2024 @ 2:07:09 PM removed from "
                                "the history.")
                      : QString());
        QCOMPARE(records(), QStringList{kept});
        dayMoveIsExact(true);
        nothingLeftToFinish();
    }

    // One call of a removal fails. Before its lines start to last, the removal is refused with
    // the record and the books as they were, and the next try removes it; once a file of the
    // list was written, the record is out of the history and the journal that stays finishes
    // the removal at the next start. A hidden record that could not be deleted goes at the next
    // start. The day's move that follows is exact either way.
    void removalWithOneFailedCall_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("why");
        const int rename = int(platform::SafeFile::Call::Rename);
        const int refused = int(SaleRemoval::Result::Refused);
        QTest::newRow("its journal") << rename << R"(\.journal/[0-9]+\.journal)" << refused
                                     << "its journal could not be written to the folder";
        QTest::newRow("the record taken out of the history")
            << rename << R"(Transactions/\.[0-9]{20}\.undo)" << refused
            << "its record could not be taken out of the folder";
        QTest::newRow("the list's first file written")
            << rename << R"(Revenue/\.uncounted\.d/03-05-2024)" << refused
            << "the list of the sales the totals count elsewhere: ";
        QTest::newRow("the list's last file written")
            << rename << R"(Revenue/\.uncounted\.d/2024)" << int(SaleRemoval::Result::Later)
            << "the list of the sales the totals count elsewhere: ";
        QTest::newRow("the record deleted")
            << int(platform::SafeFile::Call::Remove) << R"(Transactions/\.[0-9]{20}\.undo)"
            << int(SaleRemoval::Result::Removed) << "";
    }
    void removalWithOneFailedCall() {
        QFETCH(int, call);
        QFETCH(QString, where);
        QFETCH(int, result);
        QFETCH(QString, why);
        sellBesideADeletedMonth();
        const QString removed = records().value(0);
        const QString kept = records().value(1);
        const QStringList before = books();
        const QRegularExpression failing("\\A" + where + "\\z");
        const QDir folder(platform::AppFolder::path());
        bool failed = false;
        platform::SafeFile::setCallHookForTesting(
            [&](platform::SafeFile::Call made, const QString& path) {
                if (failed || int(made) != call ||
                    !failing.match(folder.relativeFilePath(path)).hasMatch())
                    return true;
                failed = true;
                errno = EIO;
                return false;
            });
        const SaleRemoval::Outcome outcome =
            SaleRemoval::remove(&store_->db(), removed, commitStore);
        platform::SafeFile::setCallHookForTesting({});
        QVERIFY(failed);
        QCOMPARE(int(outcome.result), result);
        QCOMPARE(outcome.why.isEmpty(), why.isEmpty());
        if (!why.isEmpty())
            QVERIFY2(outcome.why.startsWith(why) && outcome.why.endsWith("(Input/output error)"),
                     qPrintable(outcome.why));
        switch (SaleRemoval::Result(result)) {
            case SaleRemoval::Result::Refused:
                QCOMPARE(books(), before);
                QCOMPARE(journals(), QStringList());
                QCOMPARE(SaleRemoval::remove(&store_->db(), removed, commitStore).result,
                         SaleRemoval::Result::Removed);
                break;
            case SaleRemoval::Result::Later: {
                QCOMPARE(records(), QStringList{kept});
                QCOMPARE(journals().size(), 1);
                Globals::thedatabase->Close();
                const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
                Globals::thedatabase = openStore();
                QCOMPARE(recovery.completed,
                         QStringList{"the sale of 3/5/2024 @ 2:07:09 PM removed from the history"});
                break;
            }
            default:
                Globals::thedatabase->Close();
                QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());
                Globals::thedatabase = openStore();
                break;
        }
        QCOMPARE(records(), QStringList{kept});
        dayMoveIsExact(true);
        nothingLeftToFinish();
    }

    // A change of the list of uncounted sales waits (a day's move whose list could not be
    // written): while it cannot be finished, a removal is refused as pending and changes
    // nothing; once it can, the removal finishes it first and writes its own lines after it.
    void removalWithAChangeOfTheListWaiting() {
        sellBesideADeletedMonth();
        const QString removed = records().value(0);
        const QString kept = records().value(1);
        failWritesIn("Revenue/.uncounted.d");
        QCOMPARE(SalesTotalsList::redate(SalesTotals::Period::Day, "03-06-2024", {2024, 3, 7},
                                         &store_->db(), commitStore),
                 SalesTotalsList::Redate::ListLater);
        const QStringList before = books();

        QCOMPARE(SaleRemoval::remove(&store_->db(), removed, commitStore).result,
                 SaleRemoval::Result::Pending);
        QCOMPARE(books(), before);
        QCOMPARE(journals().size(), 1);

        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(SaleRemoval::remove(&store_->db(), removed, commitStore).result,
                 SaleRemoval::Result::Removed);
        QCOMPARE(records(), QStringList{kept});
        const std::optional<UncountedSales> counting = UncountedSales::load();
        QVERIFY(counting);
        QCOMPARE(counting->countedIn(kept, SalesTotals::Period::Day), QString("03-07-2024"));
        dayMoveIsExact(true);
        nothingLeftToFinish();
    }

    // A journal of the earlier version carries the list whole, in the earlier form: finished,
    // the list is written in the present form.
    void earlierJournalsWholeListIsWrittenInThePresentForm() {
        addItems();
        sell();
        const QString record = records().constFirst();
        SaleJournal journal;
        journal.kind = SaleJournal::Kind::DayMove;
        journal.dayFrom = QDate(2024, 3, 5);
        journal.dayTo = QDate(2024, 3, 7);
        journal.dayBytes = readFile(SalesTotals::path(SalesTotals::Period::Day, {2024, 3, 5}));
        journal.uncounted = "Quorvel uncounted 1\r" + record.toLatin1() + " day moved 03-07-2024\r";
        QVERIFY(journal.file());
        Globals::thedatabase->Close();

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QCOMPARE(recovery.moved.size(), 1);
        UncountedSales expected;
        expected.countIn(record, SalesTotals::Period::Day, "03-07-2024");
        QCOMPARE(UncountedSales::load(), std::optional(expected));
        QVERIFY(readFile(UncountedSales::path()).startsWith("Quorvel uncounted 3 1 "));
        QCOMPARE(journals(), QStringList());
    }

    // The Sales window deletes a month or re-dates a day while another copy's sale is halfway
    // through writing that file: the window waits for the sale, so the month deleted stays
    // deleted and the re-dated day takes the sale along; the days still add up to the month.
    void periodChangeWaitsForASaleOfAnotherCopy_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("month deleted") << true;
        QTest::newRow("day re-dated") << false;
    }
    void periodChangeWaitsForASaleOfAnotherCopy() {
        QFETCH(bool, deleting);
        addItems();
        sell();
        const QString held = deleting ? "03-2024" : "03-05-2024";
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "held", held, platform::AppFolder::path()});
        while (!child.canReadLine()) QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("held\n"));
        bool released = false;
        const auto release = [&] {
            released = true;
            child.write("go\n");
            QVERIFY(child.waitForBytesWritten(60000));
        };
        SaleJournal::setLockWaitHookForTesting(release);

        const bool changed =
            deleting ? SalesTotalsList::remove(SalesTotals::Period::Month, held,
                                               Globals::thedatabase.get(),
                                               commitStore) == SalesTotalsList::Removal::Removed
                     : SalesTotalsList::redate(SalesTotals::Period::Day, held, QDate(2024, 3, 8),
                                               Globals::thedatabase.get(),
                                               commitStore) == SalesTotalsList::Redate::Renamed;
        if (!released) release();
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(changed);

        QCOMPARE(records().size(), 2);
        const auto units = [](SalesTotals::Period period, int day) {
            const QString path = SalesTotals::path(period, QDate(2024, 3, day));
            return QFileInfo::exists(path) ? SalesTotals::read(path).value_or(SalesTotals{}).units
                                           : -1;
        };
        QCOMPARE(units(SalesTotals::Period::Day, 5), deleting ? 8 : -1);
        QCOMPARE(units(SalesTotals::Period::Day, 8), deleting ? -1 : 8);
        QCOMPARE(units(SalesTotals::Period::Month, 1), deleting ? -1 : 8);
        QCOMPARE(journals(), QStringList());
    }

    // One journal found under two names (copied) is finished once: its id tells them apart
    // from two sales, and the copy is set aside and told.
    void journalUnderTwoNamesIsAppliedOnce() {
        addItems();
        Globals::thedatabase->Close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "sale", "journal", platform::AppFolder::path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(journals().size(), 1);
        const QDir folder(SaleJournal::folder());
        const QString copy =
            QString::number(journals().value(0).left(20).toLongLong() + 1).rightJustified(20, '0') +
            ".journal";
        QVERIFY(QFile::copy(folder.filePath(journals().value(0)), folder.filePath(copy)));

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);

        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(recovery.copies, QStringList{'.' + copy + ".copy"});
        QVERIFY(recovery.message().contains("A second journal of an interrupted sale or undo"));
        QCOMPARE(records().size(), 1);
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
        QVERIFY(QFileInfo::exists(folder.filePath('.' + copy + ".copy")));
    }

    // A copy of a journal put back once its change has ended, under its own name or another,
    // is set aside and told, never run again: the books stay as they were. A refused sale's
    // journal likewise never records the sale.
    void journalPutBackAfterItsChangeEndedIsNotRun_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("copyAt");
        QTest::addColumn<bool>("sameName");
        const QList<std::pair<const char*, const char*>> changes{{"sale", "commit"},
                                                                 {"undo", "hide"},
                                                                 {"redate", "journal"},
                                                                 {"refused sale", "journal"}};
        for (const auto& [kind, step] : changes)
            for (const bool same : {true, false})
                QTest::addRow("%s, copied after %s, put back under %s", kind, step,
                              same ? "its name" : "another name")
                    << kind << step << same;
    }
    void journalPutBackAfterItsChangeEndedIsNotRun() {
        QFETCH(QString, kind);
        QFETCH(QString, copyAt);
        QFETCH(bool, sameName);
        addItems();
        if (kind == "undo" || kind == "redate") sell();
        const QDir folder(SaleJournal::folder());
        QString copiedName;
        QByteArray copied;
        SaleJournal::setStepHookForTesting([&](const char* step) {
            if (copyAt != step || !copied.isEmpty()) return;
            copiedName = journals().value(0);
            copied = readFile(folder.filePath(copiedName));
        });
        if (kind == "sale") {
            sell(kSaleDate.addSecs(5));
        } else if (kind == "refused sale") {
            SaleRecord::folder();
            failWritesIn("Transactions", ENOSPC);
            QVERIFY(!SaleCompletion::complete(&store_->db(), theSale(), commitStore).recorded);
            platform::SafeFile::setBeforeReplaceHookForTesting({});
        } else if (kind == "undo") {
            QCOMPARE(undo(records().value(0)), PurchaseUndo::Result::Undone);
        } else {
            QCOMPARE(PurchaseUndo::redate(&store_->db(), records().value(0),
                                          SaleRecord::name(kSaleDate.addMonths(1)), commitStore)
                         .outcome,
                     SaleRecord::Rename::Renamed);
        }
        SaleJournal::setStepHookForTesting({});
        QVERIFY(!copied.isEmpty());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
        const Snapshot before = snapshot(store_->db());

        const QString name = sameName ? copiedName : QString("00000000000000000001.journal");
        writeFile(folder.filePath(name), copied);
        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();

        QCOMPARE(recovery.again.size(), 1);
        QCOMPARE(recovery.again[0].journal, '.' + name + ".copy");
        QVERIFY(recovery.completed.isEmpty());
        QVERIFY(recovery.message().contains("was found after that change had ended"));
        QCOMPARE(journals(), QStringList());
        Snapshot after = snapshot(store_->db());
        after.files.remove(folder.filePath('.' + name + ".copy"));
        QCOMPARE(after, before);
        QCOMPARE(disagreement(store_->db()), QString());
    }

    // Ids noted as ended are told by the file that keeps them; a journal written before the
    // oldest id still kept cannot be told finished or not and is not run either.
    void journalOfAnEndedOrForgottenChangeIsNotRun_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<bool>("run");
        QTest::newRow("id kept") << "3f9a" << qint64(9000) << false;
        QTest::newRow("written before the ids kept") << "77c1" << qint64(4000) << false;
        QTest::newRow("written when the first id kept was") << "77c1" << qint64(5000) << false;
        QTest::newRow("written after, id not kept") << "77c1" << qint64(6000) << true;
    }
    void journalOfAnEndedOrForgottenChangeIsNotRun() {
        QFETCH(QString, id);
        QFETCH(qint64, written);
        QFETCH(bool, run);
        addItems();
        const auto key = [](const char* id) {
            return QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(32);
        };
        writeFile(QDir(SaleJournal::folder()).filePath(".ended"),
                  "Quorvel ended journals 1\rbefore 5000\r5200 " + key("3f9a") + "\r");
        SaleJournal journal;
        journal.id = id;
        journal.written = written;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = "Receipt: X\r";
        journal.rows << SaleJournal::Row{"Tools", 1, "Widget", 2, false, {}, {}};
        QVERIFY(journal.file());

        const SaleJournal::Recovery recovery = recover();

        QCOMPARE(recovery.again.size(), run ? 0 : 1);
        QCOMPARE(recovery.completed.size(), run ? 1 : 0);
        QCOMPARE(records().size(), run ? 1 : 0);
        QCOMPARE(journals(), QStringList());
    }

    // A journal that cannot be read of a sale killed after its commit: the stock was lowered, so
    // the start names the sale and says part of it may have lasted, never that nothing was
    // applied; the record stays in the history to be checked. One of a later version's kind is
    // set aside without a claim of what lasted.
    void journalThatCannotBeReadOfACommittedSaleIsToldTruthfully_data() {
        QTest::addColumn<bool>("later");
        QTest::newRow("cut short") << false;
        QTest::newRow("later kind") << true;
    }
    void journalThatCannotBeReadOfACommittedSaleIsToldTruthfully() {
        QFETCH(bool, later);
        addItems();
        Globals::thedatabase->Close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "sale", "commit", platform::AppFolder::path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(journals().size(), 1);
        const QString name = journals().value(0);
        const QString path = QDir(SaleJournal::folder()).filePath(name);
        QByteArray bytes = readFile(path);
        if (later)
            bytes.replace(0, 17, "Quorvel journal 3");
        else
            bytes.truncate(bytes.size() / 2);
        writeFile(path, bytes);

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);

        const QString message = recovery.message();
        QVERIFY(!message.contains("nothing of it was applied"));
        QVERIFY(!message.contains("were not changed"));
        QVERIFY(recovery.hidden.isEmpty());
        if (later) {
            QCOMPARE(recovery.later, QStringList{'.' + name + ".later"});
            QVERIFY(message.contains("later version of Quorvel"));
        } else {
            QCOMPARE(recovery.damaged.size(), 1);
            QCOMPARE(recovery.damaged[0].what, QString("the sale of 3/5/2024 @ 2:07:09 PM"));
            QVERIFY(message.contains("the sale of 3/5/2024 @ 2:07:09 PM could not be read"));
            QVERIFY(message.contains("part of it may have lasted"));
        }
        QCOMPARE(records().size(), 1);
        const std::optional<platform::RecordSet> widget =
            store_->db().SQLSelect("SELECT Quantity FROM \"Tools\" WHERE rowid = 1");
        QVERIFY(widget && !widget->eof());
        QCOMPARE(widget->int64Value("Quantity"), 999998);
        QCOMPARE(journals(), QStringList());
        QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());
    }

    // An undo or re-date journal whose record is nowhere, neither under its name nor hidden,
    // applies nothing: no stock, no totals file, nothing told as done.
    void journalOfARecordThatIsNowhereAppliesNothing_data() {
        QTest::addColumn<bool>("undoing");
        QTest::newRow("undo") << true;
        QTest::newRow("re-date") << false;
    }
    void journalOfARecordThatIsNowhereAppliesNothing() {
        QFETCH(bool, undoing);
        addItems();
        const Snapshot before = snapshot(store_->db());
        SaleJournal journal;
        journal.kind = undoing ? SaleJournal::Kind::Undo : SaleJournal::Kind::Redate;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.newName = SaleRecord::name(kSaleDate.addMonths(1));
        journal.recordBytes = "Receipt: X\r";
        if (undoing) journal.rows << SaleJournal::Row{"Tools", 1, "Widget", -2, false, {}, {}};
        journal.totals << SaleJournal::totalsStep(SalesTotals::Period::Day, kSaleDate.date(),
                                                  SalesTotals::of(2, 10, 1), true);
        if (!undoing)
            journal.totals << SaleJournal::totalsStep(SalesTotals::Period::Day,
                                                      kSaleDate.date().addMonths(1),
                                                      SalesTotals::of(2, 10, 1), false);
        QVERIFY(journal.file());

        const SaleJournal::Recovery recovery = recover();

        QCOMPARE(recovery.message(), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(snapshot(store_->db()).rows, before.rows);
        QCOMPARE(filesIn(store_->file("Revenue/Daily")), QStringList());
        QCOMPARE(records(), QStringList());
    }

    // A totals file or a journal far larger than any we write is told as unreadable at once,
    // never read whole: the sale is refused before anything lasts, the journal set aside.
    void oversizedTotalsFileOrJournalIsRefusedWithoutReadingIt_data() {
        QTest::addColumn<bool>("journal");
        QTest::newRow("totals file") << false;
        QTest::newRow("journal") << true;
    }
    void oversizedTotalsFileOrJournalIsRefusedWithoutReadingIt() {
        QFETCH(bool, journal);
        addItems();
        constexpr qint64 kHuge = qint64(1) << 30;
        const long memoryBefore = peakMemory();
        if (journal) {
            makeSparseFile(QDir(SaleJournal::folder()).filePath("00000001733000000000.journal"),
                           kHuge, "Quorvel journal 2 ");
            const SaleJournal::Recovery recovery = recover();
            QCOMPARE(recovery.damaged.size(), 1);
            QCOMPARE(recovery.damaged[0].journal, ".00000001733000000000.journal.damaged");
            QCOMPARE(journals(), QStringList());
        } else {
            makeSparseFile(SalesTotals::file(SalesTotals::Period::Day, kSaleDate.date()), kHuge,
                           "1\r");
            const SaleCompletion::Outcome outcome =
                SaleCompletion::complete(&store_->db(), theSale(), commitStore);
            QVERIFY(!outcome.recorded);
            QVERIFY(outcome.notRecorded.contains("cannot be read"));
            QCOMPARE(records(), QStringList());
            QVERIFY(
                !SalesTotals::read(SalesTotals::path(SalesTotals::Period::Day, kSaleDate.date())));
        }
        QVERIFY2(peakMemory() - memoryBefore < 64 * 1024,
                 qPrintable(QString("%1 KiB more").arg(peakMemory() - memoryBefore)));
    }

    // A journal that cannot be finished, of a sale whose record was filed: the record leaves
    // the history for a place beside the journal set aside, so it is never undone as a sale
    // whose stock and totals were changed, and the message names the sale. The start-up keeps
    // both files.
    void damagedJournalOfAFiledSaleTakesItsRecordOut_data() {
        QTest::addColumn<bool>("checksum");
        QTest::newRow("checksum wrong") << true;
        QTest::newRow("table without item columns") << false;
    }
    void damagedJournalOfAFiledSaleTakesItsRecordOut() {
        QFETCH(bool, checksum);
        addItems();
        SaleJournal journal;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = "Receipt: X\r";
        journal.rows << SaleJournal::Row{
            checksum ? "Tools" : ItemSchema::kCategoryList, 1, "Widget", 2, false, {}, {}};
        QByteArray bytes = journal.bytes();
        // The first digit of the checksum.
        if (checksum) bytes[18] = bytes[18] == '0' ? '1' : '0';
        SaleRecord::folder();
        writeFile(SaleRecord::path(journal.recordName), journal.recordBytes);
        const QDir folder(SaleJournal::folder());
        writeFile(folder.filePath("00000001733000000000.journal"), bytes);

        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();

        QCOMPARE(recovery.hidden.size(), 1);
        QVERIFY(recovery.damaged.isEmpty());
        QCOMPARE(recovery.message(),
                 QString("The journal of the sale of 3/5/2024 @ 2:07:09 PM could not be read, so "
                         "it was not finished; part of it may have lasted, so its stock and "
                         "totals may or may not have been changed. Its record was taken out of "
                         "the history and kept as \".00000001733000000000.journal.damaged.record\" "
                         "beside the journal, kept as \".00000001733000000000.journal.damaged\" "
                         "in the folder \".journal\"."));
        QCOMPARE(records(), QStringList());
        QCOMPARE(undo(journal.recordName), PurchaseUndo::Result::Missing);
        QCOMPARE(disagreement(store_->db()), QString());
        QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());
        QCOMPARE(readFile(folder.filePath(".00000001733000000000.journal.damaged.record")),
                 journal.recordBytes);
        QCOMPARE(readFile(folder.filePath(".00000001733000000000.journal.damaged")), bytes);
    }

    // A journal that does not check out whole is set aside and told; nothing of it is applied.
    void unreadableJournalIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        SaleJournal journal;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = "Receipt: X\r";
        journal.rows << SaleJournal::Row{"Tools", 1, "Widget", 2, false, {}, {}};
        journal.totals << SaleJournal::Totals{
            SalesTotals::Period::Day, kSaleDate.date(), SalesTotals::of(4, 10, 1), {}, {},
            SaleJournal::State::Todo};
        const QByteArray whole = journal.bytes();
        QTest::newRow("cut") << whole.left(whole.size() - 5);
        QByteArray changed = whole;
        changed[changed.size() - 3] = changed[changed.size() - 3] == 'a' ? 'b' : 'a';
        QTest::newRow("changed byte") << changed;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other file") << QByteArray("{\"kind\":\"sale\"}");
        // Well made, with a valid checksum, but naming what no sale names.
        const auto crafted = [&](const std::function<void(SaleJournal&)>& change) {
            SaleJournal odd = journal;
            change(odd);
            return odd.bytes();
        };
        QTest::newRow("record outside the folder")
            << crafted([](SaleJournal& j) { j.recordName = "../ItemsDatabase.rsd"; });
        QTest::newRow("record name with a line feed")
            << crafted([](SaleJournal& j) { j.recordName += "\n"; });
        QTest::newRow("record name too short")
            << crafted([](SaleJournal& j) { j.recordName = j.recordName.mid(1); });
        QTest::newRow("stock change beyond any stock")
            << crafted([](SaleJournal& j) { j.rows[0].quantity = -0x1p63; });
        QTest::newRow("table without item columns")
            << crafted([](SaleJournal& j) { j.rows[0].table = ItemSchema::kCategoryList; });
        QTest::newRow("mark beyond the user version")
            << crafted([](SaleJournal& j) { j.mark = qint64(1) << 40; });
        // The previous kind tells a totals change by the file before and after: one beyond any
        // sale's amounts could not be written back in the present kind.
        const QJsonObject first{
            {"kind", "sale"},
            {"recordName", journal.recordName},
            {"recordBytes", QString(journal.recordBytes.toBase64())},
            {"recordDone", false},
            {"relative", false},
            {"rows", QJsonArray()},
            {"totals",
             QJsonArray{QJsonObject{{"period", "day"},
                                    {"date", "2024-03-05"},
                                    {"before", QString(SalesTotals::kMadeEmpty.toBase64())},
                                    {"after", QString(QByteArray("1\r1e300\r0\r").toBase64())}}}}};
        const QByteArray body = QJsonDocument(first).toJson(QJsonDocument::Compact);
        QTest::newRow("previous kind, net profit beyond any sale")
            << "Quorvel journal 1 " +
                   QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
    }
    void unreadableJournalIsSetAside() {
        QFETCH(QByteArray, bytes);
        addItems();
        const Snapshot before = snapshot(store_->db());
        writeFile(QDir(SaleJournal::folder()).filePath("00000001733000000000.journal"), bytes);

        const SaleJournal::Recovery recovery = recover();

        QCOMPARE(recovery.damaged.size(), 1);
        QCOMPARE(recovery.damaged[0].journal, ".00000001733000000000.journal.damaged");
        QVERIFY(!recovery.message().contains("nothing of it was applied"));
        QVERIFY(recovery.message().contains(".00000001733000000000.journal.damaged"));
        QCOMPARE(journals(), QStringList());
        QCOMPARE(records(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(
            readFile(QDir(SaleJournal::folder()).filePath(".00000001733000000000.journal.damaged")),
            bytes);
        // Told once: the next start finds nothing.
        QVERIFY(recover().message().isEmpty());
        Snapshot after = snapshot(store_->db());
        after.files.remove(
            QDir(SaleJournal::folder()).filePath(".00000001733000000000.journal.damaged"));
        QCOMPARE(after.rows, before.rows);
        QCOMPARE(after.files, before.files);
    }

    // A sale whose journal or record cannot be written (a full disk), or whose commit fails,
    // changes nothing, says why, and leaves nothing behind; the next sale goes through.
    void saleThatCannotBeWrittenChangesNothing_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("told");
        QTest::newRow("journal") << ".journal"
                                 << "its journal could not be written (No space left on device)";
        QTest::newRow("record") << "Transactions"
                                << "its record could not be written to the folder "
                                   "\"Transactions\" (No space left on device)";
        QTest::newRow("commit") << ""
                                << "it could not be saved to the item database";
    }
    void saleThatCannotBeWrittenChangesNothing() {
        QFETCH(QString, failing);
        QFETCH(QString, told);
        addItems();
        const Snapshot before = snapshot(store_->db());
        SaleRecord::folder();
        if (!failing.isEmpty()) failWritesIn(failing, ENOSPC);
        const auto failingCommit = [this] {
            store_->db().Rollback();
            return false;
        };
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), theSale(),
                                     failing.isEmpty() ? SaleCompletion::Commit(failingCommit)
                                                       : SaleCompletion::Commit(commitStore));
        platform::SafeFile::setBeforeReplaceHookForTesting({});

        QVERIFY(!outcome.recorded);
        QCOMPARE(outcome.notRecorded,
                 "The sale could not be recorded, so nothing of it was changed: " + told + ".");
        QCOMPARE(records(), QStringList());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(snapshot(store_->db()).rows, before.rows);
        reopen();
        QCOMPARE(SaleJournal::recoverAtStart().message(), QString());
        QCOMPARE(disagreement(store_->db()), QString());

        sell(kSaleDate.addSecs(5));
        QCOMPARE(records().size(), 1);
        QCOMPARE(disagreement(store_->db()), QString());
    }

    // A failure that makes the database drop the whole pending change itself (a full disk, a
    // read or write error; here a rollback the schema asks for on the second item) refuses the
    // sale or undo, and the refusal leaves nothing pending: the quit's commit has nothing to
    // report, and once the failure has passed the next one goes through.
    void refusalAfterTheDatabaseDroppedTheChangeLeavesItReady_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sale") << "sale";
        QTest::newRow("undo") << "undo";
    }
    void refusalAfterTheDatabaseDroppedTheChangeLeavesItReady() {
        QFETCH(QString, kind);
        addItems();
        if (kind == "undo") sell();
        QVERIFY(store_->db().SQLExecute(
            "CREATE TRIGGER diskFull BEFORE UPDATE ON \"Tools\" WHEN NEW.Name = 'Rope' "
            "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END"));
        QVERIFY(store_->db().Commit());
        const Snapshot before = snapshot(store_->db());

        if (kind == "sale") {
            const SaleCompletion::Outcome refused =
                SaleCompletion::complete(&store_->db(), theSale(), commitStore);
            QVERIFY(!refused.recorded);
        } else {
            QCOMPARE(undo(records().value(0)), PurchaseUndo::Result::Failed);
        }
        QVERIFY(!store_->db().inTransaction());
        QVERIFY(store_->db().Commit());
        QCOMPARE(snapshot(store_->db()), before);

        QVERIFY(store_->db().SQLExecute("DROP TRIGGER diskFull"));
        QVERIFY(store_->db().Commit());
        if (kind == "sale") {
            sell(kSaleDate.addSecs(5));
            QCOMPARE(records().size(), 1);
        } else {
            QCOMPARE(undo(records().value(0)), PurchaseUndo::Result::Undone);
            QCOMPARE(records(), QStringList());
        }
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A step that fails after the commit (a totals file that cannot be written, a stock row
    // that cannot be changed) stays in the journal and is finished at the next start, never
    // dropped, also when another sale came in between.
    void failedStepIsFinishedAtTheNextStart_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("month") << "month";
        QTest::newRow("both totals files") << "both";
        QTest::newRow("stock row") << "row";
    }
    void failedStepIsFinishedAtTheNextStart() {
        QFETCH(QString, failing);
        addItems();
        if (failing == "month") failWritesIn("Revenue/Monthly");
        if (failing == "both")
            platform::SafeFile::setBeforeReplaceHookForTesting(
                [](const QString& temp) { return !temp.contains("/Revenue/"); });
        if (failing == "row")
            QVERIFY(store_->db().SQLExecute(
                "CREATE TRIGGER noRope BEFORE UPDATE ON \"Tools\" WHEN NEW.Name = 'Rope' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(store_->db().Commit());
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), theSale(), commitStore);
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QVERIFY(outcome.recorded);
        QVERIFY(outcome.journalKept);
        QVERIFY(outcome.problems().endsWith(
            "What failed will be tried again when Quorvel next starts."));
        QCOMPARE(journals().size(), 1);
        QVERIFY(!disagreement(store_->db()).isEmpty());
        if (failing == "row") {
            QCOMPARE(outcome.failedItems, QStringList{"Rope"});
            QVERIFY(store_->db().SQLExecute("DROP TRIGGER noRope"));
            QVERIFY(store_->db().Commit());
        }

        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(records().size(), 1);
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // An undo whose failure cannot be wholly put back (the month's totals stay lowered) keeps
    // the record out of the history and what remains of the undo in its journal: it cannot be
    // undone or removed again before the journal is finished, and the next start finishes it.
    void undoThatCannotBePutBackIsFinishedOnce() {
        addItems();
        sell();
        const QString name = records().value(0);
        int monthWrites = 0;
        bool failing = true;
        platform::SafeFile::setBeforeReplaceHookForTesting([&](const QString& temp) {
            const QString file = QFileInfo(temp).fileName();
            if (file.startsWith(".03-2024.")) return ++monthWrites == 1 || !failing;
            return !failing || !file.startsWith(".03-05-2024.");
        });
        QCOMPARE(undo(name), PurchaseUndo::Result::Later);
        QCOMPARE(monthWrites, 2);
        QCOMPARE(journals().size(), 1);

        // Pressed again while the files still fail: nothing is taken back twice.
        QVERIFY(undo(name) != PurchaseUndo::Result::Undone);
        QVERIFY(SaleRemoval::remove(&store_->db(), name, commitStore).result !=
                    SaleRemoval::Result::Removed ||
                !QFileInfo::exists(SaleRecord::path(name)));
        QCOMPARE(journals().size(), 1);
        failing = false;

        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        QCOMPARE(recovery.completed.size(), 1);
        QVERIFY(recovery.message().contains("2:07:09 PM taken back"));
        QCOMPARE(records(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(undo(name), PurchaseUndo::Result::Missing);
        QCOMPARE(disagreement(store_->db()), QString());
    }

    // A record whose sale or undo is still to be finished cannot be undone or removed.
    void pendingRecordIsNeitherUndoneNorRemoved() {
        addItems();
        failWritesIn("Revenue/Daily");
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), theSale(), commitStore);
        QVERIFY(outcome.journalKept);
        const QString name = records().value(0);
        // The day's file still cannot be written, so the journal cannot be finished.
        QCOMPARE(undo(name), PurchaseUndo::Result::Pending);
        QCOMPARE(SaleRemoval::remove(&store_->db(), name, commitStore).result,
                 SaleRemoval::Result::Pending);
        QVERIFY(QFileInfo::exists(SaleRecord::path(name)));
        platform::SafeFile::setBeforeReplaceHookForTesting({});

        QCOMPARE(undo(name), PurchaseUndo::Result::Undone);
        QCOMPARE(journals(), QStringList());
        QCOMPARE(records(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
    }

    // The start-up removes what a kill left of our own writes and says nothing of it; a
    // journal whose every step had lasted goes quietly. The program's own start leaves the
    // records' folder to a sweep on a thread of its own, which removes nothing without the
    // journal lock.
    void leftoversAreRemovedQuietly_data() {
        QTest::addColumn<QString>("sweep");
        QTest::newRow("at once") << "at once";
        QTest::newRow("beside the start") << "beside";
        QTest::newRow("beside, no lock to be had") << "no lock";
    }
    void leftoversAreRemovedQuietly() {
        QFETCH(QString, sweep);
        addItems();
        sell();
        const QString name = records().value(0);
        const QString otherName = SaleRecord::name(kSaleDate.addSecs(-100));
        const QStringList ours{".journal/.00000001733000000000.journal.k3j9a",
                               ".journal/..ended.p0x2",
                               "Transactions/." + name + ".2xq81",
                               "Transactions/." + otherName + ".undo",
                               "Revenue/Daily/.03-05-2024.zz81k0",
                               "Revenue/Monthly/.03-2024.a1"};
        for (const QString& file : ours) writeFile(store_->file(file), "cut short");
        const QStringList others{"Transactions/.notes", "Revenue/Daily/.03-05-2024.keep me"};
        for (const QString& file : others) writeFile(store_->file(file), "not ours to remove");
        // A sale finished whole whose journal could not be removed.
        SaleJournal finished;
        finished.recordName = name;
        finished.recordBytes = readFile(SaleRecord::path(name));
        finished.recordDone = true;
        QVERIFY(finished.file());
        const Snapshot before = snapshot(store_->db());

        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart(
            sweep == "at once" ? SaleJournal::Records::Swept : SaleJournal::Records::Later);
        const auto inRecords = [](const QString& file) {
            return file.startsWith(QLatin1String("Transactions/"));
        };
        if (sweep != "at once") {
            for (const QString& file : ours)
                QCOMPARE(QFileInfo::exists(store_->file(file)), inRecords(file));
            if (sweep == "no lock") {
                QVERIFY(QFile::remove(store_->file(".journal/.lock")));
                QVERIFY(QDir().mkpath(store_->file(".journal/.lock")));
            }
            RecordsSweep::start();
            RecordsSweep::finish();
        }

        QCOMPARE(recovery.message(), QString());
        for (const QString& file : ours)
            QVERIFY2(
                QFileInfo::exists(store_->file(file)) == (sweep == "no lock" && inRecords(file)),
                qPrintable(file));
        for (const QString& file : others)
            QVERIFY2(QFileInfo::exists(store_->file(file)), qPrintable(file));
        QCOMPARE(journals(), QStringList());
        QCOMPARE(snapshot(store_->db()).rows, before.rows);
        QCOMPARE(disagreement(store_->db()), QString());
    }

    // A journal the previous version left, with nothing of its sale applied yet, is finished.
    void journalOfThePreviousVersionIsFinished() {
        addItems();
        sell();
        const QString name = records().value(0);
        const QByteArray record = readFile(SaleRecord::path(name));
        const QString day = SalesTotals::path(SalesTotals::Period::Day, kSaleDate.date());
        const QString month = SalesTotals::path(SalesTotals::Period::Month, kSaleDate.date());
        const QByteArray dayAfter = readFile(day);
        const QByteArray monthAfter = readFile(month);
        // Back to before the sale.
        QVERIFY(QFile::remove(SaleRecord::path(name)));
        writeFile(day, SalesTotals::kMadeEmpty);
        writeFile(month, SalesTotals::kMadeEmpty);
        QVERIFY(store_->db().SQLExecute(
            "UPDATE \"Tools\" SET Quantity = 1000000, Description = ? WHERE rowid = 1",
            {kWidgetDetails}));
        QVERIFY(store_->db().SQLExecute(
            "UPDATE \"Tools\" SET Quantity = 1000000, Description = ? WHERE rowid = 2",
            {kRopeDetails}));
        QVERIFY(store_->db().Commit());
        QCOMPARE(disagreement(store_->db()), QString());

        const auto base64 = [](const QByteArray& bytes) { return QString(bytes.toBase64()); };
        const auto row = [](int rowid, int after, const QString& before,
                            const QString& detailsAfter) {
            return QJsonObject{{"table", "Tools"},
                               {"rowid", QString::number(rowid)},
                               {"quantityBefore", "1000000"},
                               {"quantityAfter", QString::number(after)},
                               {"detailsBefore", before},
                               {"detailsAfter", detailsAfter}};
        };
        const auto totals = [&](const char* period, const QByteArray& after) {
            return QJsonObject{{"period", period},
                               {"date", "2024-03-05"},
                               {"before", base64(SalesTotals::kMadeEmpty)},
                               {"after", base64(after)}};
        };
        const QJsonObject root{
            {"kind", "sale"},
            {"recordName", name},
            {"recordBytes", base64(record)},
            {"recordDone", false},
            {"relative", false},
            {"settled", false},
            {"rows", QJsonArray{row(1, 999998, kWidgetDetails, "strong::;::500::;::450::;::7"),
                                row(2, 999999, kRopeDetails, "hemp::;::2::;::1.2::;::1")}},
            {"totals", QJsonArray{totals("month", monthAfter), totals("day", dayAfter)}}};
        const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact);
        writeFile(QDir(SaleJournal::folder()).filePath("00000001709647629000.journal"),
                  "Quorvel journal 1 " +
                      QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' +
                      body);

        reopen();
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(records(), QStringList{name});
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // One read error while the start finishes a journal, at the journal's, the record's or a
    // totals file's opening: nothing is set aside, hidden or filed again; the journal stays as
    // it is, or with what could be done, and the user is told it will be finished at the next
    // start, which balances the books with the sale recorded once.
    void readErrorWhileFinishingIsLeftForTheNextStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<int>("sales");
        const QList<std::tuple<const char*, const char*, QStringList, int>> cases{
            {"sale", "record", {"journal", "record"}, 2},
            {"sale", "commit", {"journal", "record", "totals"}, 2},
            {"undo", "journal", {"journal", "record"}, 0},
            {"undo", "hide", {"journal"}, 0},
            {"redate", "journal", {"journal", "record"}, 1}};
        for (const auto& [kind, step, unreadable, sales] : cases)
            for (const QString& file : unreadable)
                QTest::addRow("%s killed after %s, %s unreadable", kind, step, qPrintable(file))
                    << kind << step << file << sales;
    }
    void readErrorWhileFinishingIsLeftForTheNextStart() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(QString, unreadable);
        QFETCH(int, sales);
        addItems();
        // An earlier sale of the day, so that its totals files are there to be read.
        sell(kind == "sale" ? kSaleDate.addSecs(-60) : kSaleDate);
        killedAfter(kind, step);
        QCOMPARE(journals().size(), 1);
        const QString journal = QDir(SaleJournal::folder()).filePath(journals().value(0));
        const QByteArray journalBytes = readFile(journal);
        const QString folder = unreadable == "journal"  ? SaleJournal::folder()
                               : unreadable == "record" ? SaleRecord::folder()
                                                        : store_->file("Revenue");
        bool failed = false;
        platform::SafeFile::setReadHookForTesting([&](const QString& path) {
            if (failed || !path.startsWith(folder) || QFileInfo(path).fileName().startsWith('.') ||
                !QFileInfo::exists(path))
                return true;
            failed = true;
            errno = EIO;
            return false;
        });

        const SaleJournal::Recovery first = SaleJournal::recoverAtStart();
        platform::SafeFile::setReadHookForTesting({});

        QVERIFY(failed);
        QVERIFY(first.damaged.isEmpty() && first.hidden.isEmpty() && first.again.isEmpty() &&
                first.copies.isEmpty());
        QVERIFY(first.completed.isEmpty());
        QVERIFY2(first.message().contains("at the next start"), qPrintable(first.message()));
        QCOMPARE(journals().size(), 1);
        if (unreadable == "journal") {
            QCOMPARE(first.unread.size(), 1);
            QVERIFY(first.message().contains("Input/output error"));
            QVERIFY(first.unsettled);
            QCOMPARE(readFile(journal), journalBytes);
        } else {
            QCOMPARE(first.kept.size(), 1);
        }
        QVERIFY(records().size() <= std::max(sales, 1));

        const SaleJournal::Recovery second = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
        QVERIFY(second.damaged.isEmpty() && second.hidden.isEmpty() && second.kept.isEmpty());
        QCOMPARE(records().size(), sales);
        if (kind == "redate") QVERIFY(records().contains(SaleRecord::name(kSaleDate.addMonths(1))));
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(leftovers(), QStringList());
    }

    // One read of the item database fails at the start, at each read of its finishing in turn,
    // after a sale, an undo or a re-dating cut at one of its steps: nothing is set aside or
    // taken out of the history for it, a journal left is told, and the start after it
    // finishes the change so that the books balance.
    void databaseReadErrorWhileFinishingIsLeftForTheNextStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("sales");
        const QList<std::tuple<const char*, const char*, int>> cases{
            {"sale", "record", 2},    {"sale", "commit", 2},  {"sale", "month", 2},
            {"undo", "hide", 0},      {"undo", "month", 0},   {"undo", "commit", 0},
            {"redate", "journal", 1}, {"redate", "record", 1}};
        for (const auto& [kind, step, sales] : cases)
            QTest::addRow("%s killed after %s", kind, step) << kind << step << sales;
    }
    void databaseReadErrorWhileFinishingIsLeftForTheNextStart() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(int, sales);
        addItems();
        // An earlier sale of the day, so that its totals files are there to be read.
        sell(kind == "sale" ? kSaleDate.addSecs(-60) : kSaleDate);
        killedAfter(kind, step);
        QCOMPARE(journals().size(), 1);
        const QMap<QString, QByteArray> left = folderFiles();

        for (int failAt = 1;; ++failAt) {
            restoreFolder(left);
            int reads = 0;
            bool failed = false;
            std::optional<DatabaseReadFails> fails(std::in_place, failAt, reads, failed);
            const SaleJournal::Recovery first = SaleJournal::recoverAtStart();
            fails.reset();
            // Every read of the finishing has failed once.
            if (!failed) break;
            const QString at = QString("read %1: %2").arg(failAt).arg(first.message());
            QVERIFY2(first.damaged.isEmpty() && first.hidden.isEmpty() && first.again.isEmpty() &&
                         first.copies.isEmpty(),
                     qPrintable(at));
            if (!journals().isEmpty())
                QVERIFY2(first.message().contains("at the next start"), qPrintable(at));

            const SaleJournal::Recovery second = SaleJournal::recoverAtStart();
            Globals::thedatabase = openStore();
            QVERIFY(Globals::thedatabase);
            QVERIFY2(second.damaged.isEmpty() && second.hidden.isEmpty() && second.kept.isEmpty(),
                     qPrintable(at + " / " + second.message()));
            QCOMPARE(records().size(), sales);
            QVERIFY2(disagreement(store_->db()).isEmpty(), qPrintable(at));
            QCOMPARE(journals(), QStringList());
            QCOMPARE(leftovers(), QStringList());
            Globals::thedatabase->Close();
        }
    }

    // A sale of an item whose name begins with U+FEFF, cut before or after its commit, is
    // finished at the next start on that item: an item named the same without the mark keeps
    // its stock.
    void markedNameIsFinishedOnItsOwnItem_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"journal", "record", "commit"}) QTest::newRow(step) << step;
    }
    void markedNameIsFinishedOnItsOwnItem() {
        QFETCH(QString, step);
        addItems();
        QCOMPARE(store_->addItem("Tools", "Hammer", "", 10, 50, "claw::;::12::;::5"), 3);
        QCOMPARE(store_->addItem("Tools", kMarkedName, "", 10, 50, "claw::;::12::;::5"), 4);
        QVERIFY(store_->db().Commit());
        killedAfter("marked", step);
        QCOMPARE(journals().size(), 1);

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
        QVERIFY2(recovery.damaged.isEmpty() && recovery.kept.isEmpty(),
                 qPrintable(recovery.message()));
        QCOMPARE(journals(), QStringList());
        std::optional<platform::RecordSet> rows = store_->db().SQLSelect(
            "SELECT Name, Quantity FROM \"Tools\" WHERE rowid IN (3, 4) ORDER BY rowid");
        QVERIFY(rows && !rows->eof());
        QCOMPARE(rows->stringValue("Name"), QString("Hammer"));
        QCOMPARE(rows->int64Value("Quantity"), 50);
        rows->moveNext();
        QCOMPARE(rows->stringValue("Name"), kMarkedName);
        QCOMPARE(rows->int64Value("Quantity"), 47);
    }

    // With the list of ended journals damaged, a copy of a journal whose sale ended, put back,
    // cannot be vouched for: the start tells of the list once, sets it aside, begins a new one
    // and sets the copy aside unrun; the books stay as they were and later sales end as ever.
    // A list that cannot be read for an error is left as it is, and so is the copy, unrun,
    // until the list reads again.
    void journalPutBackWhileTheEndedListIsUnreadableIsNotRun_data() {
        QTest::addColumn<QString>("damage");
        for (const char* damage : {"garbage", "cut in half", "empty", "read error"})
            QTest::newRow(damage) << damage;
    }
    void journalPutBackWhileTheEndedListIsUnreadableIsNotRun() {
        QFETCH(QString, damage);
        addItems();
        const QDir folder(SaleJournal::folder());
        QString copiedName;
        QByteArray copied;
        SaleJournal::setStepHookForTesting([&](const char* step) {
            if (qstrcmp(step, "commit") != 0 || !copied.isEmpty()) return;
            copiedName = journals().value(0);
            copied = readFile(folder.filePath(copiedName));
        });
        sell(kSaleDate.addSecs(5));
        SaleJournal::setStepHookForTesting({});
        QVERIFY(!copied.isEmpty());
        QCOMPARE(journals(), QStringList());
        const QString ended = folder.filePath(".ended");
        const QByteArray list = readFile(ended);
        QVERIFY(list.startsWith("Quorvel ended journals 1\r"));
        if (damage == "garbage") writeFile(ended, "\x89PNG\r\n\x1a\n garbage");
        if (damage == "cut in half") writeFile(ended, list.left(list.size() / 2));
        if (damage == "empty") writeFile(ended, {});
        if (damage == "read error")
            platform::SafeFile::setReadHookForTesting([ended](const QString& path) {
                if (path != ended) return true;
                errno = EIO;
                return false;
            });
        const QByteArray damaged = readFile(ended);
        const Snapshot before = snapshot(store_->db());
        writeFile(folder.filePath(copiedName), copied);
        reopen();

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();

        QVERIFY(recovery.completed.isEmpty());
        Snapshot after = snapshot(store_->db());
        if (damage == "read error") {
            QVERIFY(recovery.endedUnread);
            QCOMPARE(recovery.kept.size(), 1);
            QVERIFY(recovery.again.isEmpty());
            QVERIFY(recovery.message().contains("could not be read (Input/output error)"));
            QCOMPARE(journals(), QStringList{copiedName});
            after.files.remove(folder.filePath(copiedName));
            QCOMPARE(after, before);
            // Once the list reads again, it tells the copy's sale had ended.
            platform::SafeFile::setReadHookForTesting({});
            const SaleJournal::Recovery again = SaleJournal::recoverAtStart();
            QCOMPARE(again.again.size(), 1);
            QVERIFY(again.completed.isEmpty());
        } else {
            QCOMPARE(recovery.endedAside, QString(".ended.damaged"));
            QCOMPARE(recovery.again.size(), 1);
            QCOMPARE(recovery.again[0].journal, '.' + copiedName + ".copy");
            QVERIFY(recovery.message().contains(
                "The list of the sales and undos already finished could not be read. It was "
                "kept as \".ended.damaged\""));
            QVERIFY(recovery.message().contains("the sale of 3/5/2024 @ 2:07:14 PM"));
            QCOMPARE(readFile(folder.filePath(".ended.damaged")), damaged);
            for (const QString& file :
                 {QString(".ended"), QString(".ended.damaged"), '.' + copiedName + ".copy"})
                after.files.remove(folder.filePath(file));
            Snapshot unchanged = before;
            unchanged.files.remove(ended);
            QCOMPARE(after, unchanged);
            // Told once; a later sale's journal ends as ever.
            QVERIFY(SaleJournal::recoverAtStart().message().isEmpty());
            sell(kSaleDate.addSecs(9));
        }
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A sale's journal cut short after its record was filed: what is left still names the
    // record and the mark its commit would have set. Killed before the commit, the database
    // does not hold the mark, so the record leaves the history and the books balance; killed
    // after it, the record stays, as its stock changed.
    void cutJournalOfAFiledSaleHidesItsRecordUnlessItsCommitLanded_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("cut");
        for (const char* step : {"record", "commit"})
            for (const char* cut : {"after its change", "inside the record", "near its end"})
                QTest::addRow("killed after %s, cut %s", step, cut) << step << cut;
    }
    void cutJournalOfAFiledSaleHidesItsRecordUnlessItsCommitLanded() {
        QFETCH(QString, step);
        QFETCH(QString, cut);
        addItems();
        killedAfter("sale", step);
        QCOMPARE(records().size(), 1);
        QCOMPARE(journals().size(), 1);
        const QString name = journals().value(0);
        const QString path = QDir(SaleJournal::folder()).filePath(name);
        QByteArray bytes = readFile(path);
        const qsizetype change = bytes.indexOf("\"change\":\"sale ");
        const qsizetype record = bytes.indexOf("\"recordBytes\":\"");
        QVERIFY(change > 0 && record > change);
        if (cut == "after its change") bytes.truncate(bytes.indexOf('"', change + 10) + 1);
        if (cut == "inside the record") bytes.truncate(record + 40);
        if (cut == "near its end") bytes.chop(5);
        writeFile(path, bytes);

        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);

        const QString hidden = '.' + name + ".damaged.record";
        if (step == "record") {
            QCOMPARE(recovery.hidden.size(), 1);
            QVERIFY(recovery.hidden[0].stockUnchanged);
            QVERIFY(recovery.damaged.isEmpty());
            QVERIFY2(recovery.message().contains("The journal of the sale of 3/5/2024 @ 2:07:09 PM "
                                                 "could not be read, so it was not finished; its "
                                                 "stock was not changed"),
                     qPrintable(recovery.message()));
            QCOMPARE(records(), QStringList());
            QVERIFY(QFileInfo::exists(QDir(SaleJournal::folder()).filePath(hidden)));
            QCOMPARE(disagreement(store_->db()), QString());
        } else {
            QVERIFY(recovery.hidden.isEmpty());
            QCOMPARE(recovery.damaged.size(), 1);
            QCOMPARE(recovery.damaged[0].what, QString("the sale of 3/5/2024 @ 2:07:09 PM"));
            QCOMPARE(records().size(), 1);
        }
        QCOMPARE(journals(), QStringList());
    }

    void journalRoundTrip_data() {
        QTest::addColumn<QString>("text");
        const QChar mark(0xFEFF);
        QTest::newRow("plain") << "Widget";
        QTest::newRow("quote and backslash") << "T\"o\\ols";
        QTest::newRow("opening U+FEFF") << kMarkedName;
        QTest::newRow("two opening U+FEFF") << QString(mark) + mark + "x";
        QTest::newRow("only U+FEFF") << QString(mark);
        QTest::newRow("U+FEFF inside and at the end") << "Ham" + QString(mark) + "mer" + mark;
        QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) + "x";
        QTest::newRow("NUL and controls") << QString("a") + QChar(0) + "\r\n\t\x1b";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x";
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x94\xA8 Hammer");
    }
    void journalRoundTrip() {
        QFETCH(QString, text);
        SaleJournal journal;
        journal.kind = SaleJournal::Kind::Undo;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = QByteArray("Receipt: \xc3\xa9\r\0x", 15);
        journal.mark = 2147483646;
        journal.rows << SaleJournal::Row{text, 7, text, -3, true, {}, {}};
        journal.totals << SaleJournal::Totals{SalesTotals::Period::Month,
                                              QDate(2024, 3, 5),
                                              SalesTotals::of(-4, -2.55, -0.1),
                                              "0\r0\r",
                                              "-4\r-2.55\r-0.1\r",
                                              SaleJournal::State::Writing};
        QCOMPARE(SaleJournal::parse(journal.bytes()), journal);
    }

    // A journal written before such marks were escaped holds the raw character: it reads with
    // the character kept.
    void journalWithARawMarkReadsWhole() {
        SaleJournal journal;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.rows << SaleJournal::Row{"Tools", 4, kMarkedName, 3, false, {}, {}};
        const QByteArray bytes = journal.bytes();
        QVERIFY(!bytes.contains("\xEF\xBB\xBF"));
        QByteArray body = bytes.mid(bytes.indexOf('\n') + 1);
        body.replace("\\ufeff", "\xEF\xBB\xBF");
        const QByteArray old = "Quorvel journal 2 " +
                               QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() +
                               '\n' + body;
        const std::optional<SaleJournal> read = SaleJournal::parse(old);
        QVERIFY(read);
        QCOMPARE(read->rows.value(0).name, kMarkedName);
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) return runAsChild(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--soak") == 0) return runSoak(argc, argv);
    QCoreApplication app(argc, argv);
    SaleJournalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "SaleJournalTest.moc"
