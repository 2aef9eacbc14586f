#include <signal.h>

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <cstdio>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "pos/SaleCompletion.h"
#include "records/PurchaseUndo.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using platform::Database;

namespace {

const QDateTime kSaleDate(QDate(2024, 3, 5), QTime(14, 7, 9));
const QString kWidgetDetails = "strong::;::500::;::450::;::5";
const QString kRopeDetails = "hemp::;::2::;::1.2";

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

bool commitStore() { return ItemStore::CommitWithStamp(); }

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

// The child: runs `kind` ("sale", "undo", or "soak" for sales and undos without end) in the
// application folder given, killing itself right after the step named (none: runs to the end).
int runAsChild(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QByteArray stopAt = argv[3];
    platform::AppFolder::setPath(QString::fromLocal8Bit(argv[4]));
    setUpGlobals();
    Globals::thedatabase = openStore();
    if (!Globals::thedatabase) return 2;
    SaleJournal::setStepHookForTesting([stopAt](const char* step) {
        if (stopAt == step) ::raise(SIGKILL);
    });
    if (kind == "sale") {
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(Globals::thedatabase.get(), theSale(), commitStore);
        return outcome.problems().isEmpty() ? 0 : 3;
    }
    if (kind == "undo") {
        QStringList gone;
        return PurchaseUndo::undo(Globals::thedatabase.get(), records().value(0), commitStore,
                                  gone) == PurchaseUndo::Result::Undone
                   ? 0
                   : 3;
    }
    // Soak: two sales, then the newest undone, over and over, each announced before it starts.
    QDateTime date = kSaleDate.addSecs(QRandomGenerator::global()->bounded(1000000));
    for (int i = 0;; ++i) {
        if (i % 3 == 2) {
            std::puts("undo");
            std::fflush(stdout);
            QStringList gone;
            PurchaseUndo::undo(Globals::thedatabase.get(), records().value(records().size() - 1),
                               commitStore, gone);
        } else {
            std::puts("sale");
            std::fflush(stdout);
            date = date.addSecs(1);
            SaleCompletion::complete(Globals::thedatabase.get(), theSale(date), commitStore);
        }
    }
}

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
// so the stock, the unit sales and both totals follow from their count. Empty when they agree,
// else what disagrees.
QString disagreement(Database& db) {
    const int sales = int(records().size());
    QStringList wrong;
    std::optional<platform::RecordSet> rows =
        db.SQLSelect("SELECT Name, Quantity, Description FROM \"Tools\" ORDER BY rowid");
    if (!rows || rows->eof()) return "no rows";
    const qint64 widget = rows->int64Value("Quantity");
    const QString widgetDetails = rows->stringValue("Description");
    rows->moveNext();
    const qint64 rope = rows->int64Value("Quantity");
    if (widget != 1000000 - 2 * sales) wrong << QString("Widget stock %1").arg(widget);
    if (rope != 1000000 - sales) wrong << QString("Rope stock %1").arg(rope);
    if (widgetDetails != "strong::;::500::;::450::;::" + QString::number(5 + 2 * sales))
        wrong << "Widget details " + widgetDetails;
    // Every sale so far was filed on kSaleDate's day unless the soak moved it on.
    // A kill in the middle of a safe write leaves a hidden temporary file, which no reader
    // takes for a totals file.
    const auto totalsFiles = [](const QString& folder) {
        return QDir(platform::AppFolder::filePath(folder)).entryList(QDir::Files);
    };
    qint64 units = 0;
    for (const QString& name : totalsFiles("Revenue/Monthly"))
        units += SalesTotals::read(platform::AppFolder::filePath("Revenue/Monthly/" + name))->units;
    if (units != 4 * sales) wrong << QString("month units %1").arg(units);
    units = 0;
    for (const QString& name : totalsFiles("Revenue/Daily"))
        units += SalesTotals::read(platform::AppFolder::filePath("Revenue/Daily/" + name))->units;
    if (units != 4 * sales) wrong << QString("day units %1").arg(units);
    const std::optional<platform::RecordSet> check = db.SQLSelect("PRAGMA integrity_check");
    if (!check || check->eof() || check->stringValue("integrity_check") != "ok")
        wrong << "integrity";
    return wrong.join(", ");
}

// The soak: kills a child that sells and undoes at random moments until `operations` have
// been started, recovering after each kill, and prints how the interrupted ones ended.
int runSoak(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int operations = QString::fromLocal8Bit(argv[2]).toInt();
    TempStore store;
    setUpGlobals();
    store.addCategory("Tools");
    store.addItem("Tools", "Widget", "", 600, 1000000, kWidgetDetails);
    store.addItem("Tools", "Rope", "", 2.99, 1000000, kRopeDetails);
    if (!store.db().Commit()) return 2;
    int started = 0, kills = 0, complete = 0, absent = 0, half = 0;
    while (started < operations) {
        Globals::thedatabase->Close();
        const qsizetype before = records().size();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "soak", "-", platform::AppFolder::path()});
        if (!child.waitForStarted()) return 3;
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        child.waitForFinished();
        ++kills;
        const QStringList announced =
            QString::fromLatin1(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        started += int(announced.size());

        Globals::thedatabase = openStore();
        if (!Globals::thedatabase) return 4;
        SaleJournal::recover(Globals::thedatabase.get(), commitStore);
        if (!disagreement(*Globals::thedatabase).isEmpty()) {
            ++half;
            std::printf("half-recorded: %s\n", qPrintable(disagreement(*Globals::thedatabase)));
            break;
        }
        if (announced.isEmpty()) continue;
        // The operations before the last ran to their end; the last was cut or had just ended.
        qsizetype expected = before;
        for (qsizetype i = 0; i + 1 < announced.size(); ++i)
            expected += announced[i] == "sale" ? 1 : -1;
        const qsizetype after = records().size();
        const bool lastSale = announced.last() == "sale";
        const bool done = after == expected + (lastSale ? 1 : -1);
        if (!done && after != expected) {
            ++half;
            std::printf("records %lld, expected %lld or one more or less\n",
                        static_cast<long long>(after), static_cast<long long>(expected));
        }
        if (lastSale) done ? ++complete : ++absent;
    }
    std::printf(
        "operations started %d, kills %d, interrupted sales complete %d, interrupted sales absent "
        "%d, half-recorded %d\n",
        started, kills, complete, absent, half);
    return half == 0 ? 0 : 1;
}

}  // namespace

class SaleJournalTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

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

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        setUpGlobals();
        platform::Clock::setNowForTesting(kSaleDate.addSecs(30));
    }
    void cleanup() {
        platform::Clock::setNowForTesting(std::nullopt);
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        SaleJournal::setStepHookForTesting({});
        store_.reset();
    }

    // A child process runs the sale or the undo and is killed right after one of its steps;
    // the next start finds the sale wholly there or wholly absent, and finishing again changes
    // nothing.
    void killedAfterEachStep_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("applied");
        const QList<QPair<const char*, bool>> sale{
            {"rows", false}, {"journal", false}, {"record", true}, {"commit", true},
            {"month", true}, {"day", true},      {"done", true},   {"-", true}};
        for (const auto& [step, applied] : sale)
            QTest::addRow("sale, killed after %s", step) << "sale" << step << applied;
        const QList<QPair<const char*, bool>> undo{
            {"rows", false},  {"journal", false}, {"hide", true}, {"month", true}, {"day", true},
            {"commit", true}, {"record", true},   {"done", true}, {"-", true}};
        for (const auto& [step, applied] : undo)
            QTest::addRow("undo, killed after %s", step) << "undo" << step << applied;
    }
    void killedAfterEachStep() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(bool, applied);
        addItems();
        if (kind == "undo")
            QVERIFY(SaleCompletion::complete(&store_->db(), theSale(), commitStore)
                        .problems()
                        .isEmpty());
        const int salesBefore = kind == "undo" ? 1 : 0;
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

        // As the start-up does it, before the store is opened.
        const SaleJournal::Recovery recovery = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(Globals::thedatabase);
        const bool finished = step != "rows" && step != "journal" && step != "done" && step != "-";
        QCOMPARE(recovery.completed.size(), finished ? 1 : 0);
        QCOMPARE(recovery.discarded, step == "journal" ? 1 : 0);
        QVERIFY(recovery.kept.isEmpty());
        QVERIFY(recovery.damaged.isEmpty());
        if (finished) QVERIFY(recovery.message().contains("the sale of 3/5/2024 @ 2:07:09 PM"));

        const int sales = kind == "sale" ? (applied ? 1 : 0) : (applied ? 0 : 1);
        QCOMPARE(records().size(), sales);
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(filesIn(SaleRecord::folder()).filter(".undo"), QStringList());

        const Snapshot once = snapshot(store_->db());
        Globals::thedatabase->Close();
        const SaleJournal::Recovery again = SaleJournal::recoverAtStart();
        Globals::thedatabase = openStore();
        QVERIFY(again.message().isEmpty());
        QCOMPARE(again.discarded, 0);
        QCOMPARE(snapshot(store_->db()), once);
    }

    // A journal that does not check out is set aside and told; nothing of it is applied.
    void unreadableJournalIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        SaleJournal journal;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = "Receipt: X\r";
        journal.rows << ItemStore::RowChange{"Tools", 1, 1000000, 0, kWidgetDetails, "x"};
        const QByteArray whole = journal.bytes();
        QTest::newRow("cut") << whole.left(whole.size() - 5);
        QByteArray changed = whole;
        changed[changed.size() - 3] = changed[changed.size() - 3] == 'a' ? 'b' : 'a';
        QTest::newRow("changed byte") << changed;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other file") << QByteArray("{\"kind\":\"sale\"}");
        // A well-made journal naming a file outside "Transactions" is refused whole.
        journal.recordName = "../ItemsDatabase.rsd";
        QTest::newRow("record outside the folder") << journal.bytes();
    }
    void unreadableJournalIsSetAside() {
        QFETCH(QByteArray, bytes);
        addItems();
        writeFile(QDir(SaleJournal::folder()).filePath("00000001733000000000.journal"), bytes);
        const Snapshot before = snapshot(store_->db());

        const SaleJournal::Recovery recovery = recover();

        QCOMPARE(recovery.damaged, QStringList{".00000001733000000000.journal.damaged"});
        QVERIFY(recovery.message().contains(".00000001733000000000.journal.damaged"));
        QCOMPARE(journals(), QStringList());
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
    }

    // A sale whose commit failed keeps its journal; a later sale of the same items commits;
    // the next start adds the first sale's change on top, so both count.
    void failedCommitIsFinishedAtTheNextStart() {
        addItems();
        const auto failingCommit = [this] {
            store_->db().Rollback();
            return false;
        };
        const SaleCompletion::Outcome first =
            SaleCompletion::complete(&store_->db(), theSale(), failingCommit);
        QVERIFY(first.journalKept);
        QVERIFY(
            first.problems().endsWith("What failed will be tried again when Quorvel next starts."));
        QCOMPARE(journals().size(), 1);
        QVERIFY(!disagreement(store_->db()).isEmpty());

        const SaleCompletion::Outcome second =
            SaleCompletion::complete(&store_->db(), theSale(kSaleDate.addSecs(5)), commitStore);
        QVERIFY(second.problems().isEmpty());

        reopen();
        const SaleJournal::Recovery recovery = recover();
        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(records().size(), 2);
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A totals file that cannot be rewritten at the sale is rewritten at the next start.
    void failedTotalsWriteIsFinishedAtTheNextStart() {
        addItems();
        SalesTotals::file(SalesTotals::Period::Month, kSaleDate.date());
        platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
            return !QFileInfo(temp).fileName().startsWith(".03-2024.");
        });
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), theSale(), commitStore);
        QVERIFY(!outcome.monthAdded);
        QVERIFY(outcome.journalKept);
        platform::SafeFile::setBeforeReplaceHookForTesting({});

        const SaleJournal::Recovery recovery = recover();
        QCOMPARE(recovery.completed.size(), 1);
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // An undo whose failure cannot be wholly put back (the month's totals stay lowered) keeps
    // what remains of it, and the next start finishes the undo.
    void undoThatCannotBePutBackIsFinishedAtTheNextStart() {
        addItems();
        QVERIFY(
            SaleCompletion::complete(&store_->db(), theSale(), commitStore).problems().isEmpty());
        int monthWrites = 0;
        platform::SafeFile::setBeforeReplaceHookForTesting([&](const QString& temp) {
            const QString name = QFileInfo(temp).fileName();
            if (name.startsWith(".03-2024.")) return ++monthWrites == 1;
            return !name.startsWith(".03-05-2024.");
        });
        QStringList gone;
        QCOMPARE(PurchaseUndo::undo(&store_->db(), records().value(0), commitStore, gone),
                 PurchaseUndo::Result::Failed);
        QCOMPARE(monthWrites, 2);
        QCOMPARE(records().size(), 1);
        QCOMPARE(journals().size(), 1);
        platform::SafeFile::setBeforeReplaceHookForTesting({});

        reopen();
        const SaleJournal::Recovery recovery = recover();
        QCOMPARE(recovery.completed.size(), 1);
        QVERIFY(recovery.message().contains("2:07:09 PM taken back"));
        QCOMPARE(records(), QStringList());
        QCOMPARE(disagreement(store_->db()), QString());
        QCOMPARE(journals(), QStringList());
    }

    // Two changes of one row in a journal keep the first before and the last after values.
    void journalRoundTripAndRowMerge() {
        SaleJournal journal;
        journal.kind = SaleJournal::Kind::Undo;
        journal.recordName = SaleRecord::name(kSaleDate);
        journal.recordBytes = QByteArray("Receipt: \xc3\xa9\r\0x", 15);
        journal.addRow({"Tools", 1, 10, 8, "a", "b"});
        journal.addRow({"T\"ools", 1, 5, 4, "", "c"});
        journal.addRow({"Tools", 1, 8, 7, "b", "d"});
        journal.totals << SaleJournal::Totals{SalesTotals::Period::Month, QDate(2024, 3, 5),
                                              "0\r0\r", "4\r2.5\r1\r"};
        QCOMPARE(journal.rows.size(), 2);
        QCOMPARE(journal.rows[0], (ItemStore::RowChange{"Tools", 1, 10, 7, "a", "d"}));
        QCOMPARE(SaleJournal::parse(journal.bytes()), journal);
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
