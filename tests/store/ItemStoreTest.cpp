#include <sqlite3.h>

#include <QtTest>

#include "platform/Alerts.h"
#include "platform/BinaryStream.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Clock;
using platform::Database;

namespace {

const QDateTime kInstant(QDate(2024, 3, 1), QTime(10, 30, 15, 250), Qt::UTC);

QByteArray bigEndian(double value) {
    platform::BinaryWriter writer;
    writer.writeDouble(value);
    return writer.data();
}

void addItem(const QString& name) {
    QVERIFY(Globals::thedatabase->InsertRecord("None", {{"Name", name}}));
}

}  // namespace

class ItemStoreTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void init() {
        folder_ = std::make_unique<TempAppFolder>();
        Globals::thedatabase = ItemDatabase::createNew(folder_->file("ItemsDatabase.rsd"));
        QVERIFY(Globals::thedatabase);
        Clock::setNowForTesting(kInstant);
    }
    void cleanup() {
        Clock::setNowForTesting(std::nullopt);
        Globals::ResetAll();
        folder_.reset();
    }

    void firstCommitCreatesAnEightByteStamp() {
        double lastupdate = 0;
        addItem("Hammer");
        QVERIFY(ItemStore::CommitWithStamp(lastupdate));
        QCOMPARE(lastupdate, Clock::toTotalSeconds(kInstant));
        QCOMPARE(readFile(DatabaseStamp::path()), bigEndian(lastupdate));
        QCOMPARE(DatabaseStamp::read(), std::optional<double>(lastupdate));
        QVERIFY(Globals::databasechanged_bak);
        QVERIFY(!Globals::thedatabase->inTransaction());
    }

    void stampIsWrittenInPlaceKeepingTheFileLength() {
        writeFile(DatabaseStamp::path(), QByteArray(12, 'x'));
        double lastupdate = 0;
        QVERIFY(ItemStore::CommitWithStamp(lastupdate));
        QCOMPARE(readFile(DatabaseStamp::path()), bigEndian(lastupdate) + "xxxx");
    }

    // Another running copy notes the stamp and its data after each commit of this one.
    void twoCommitsInOneInstantAreBothSeen() {
        Database other;
        QVERIFY(other.Connect(folder_->file("ItemsDatabase.rsd")));
        double otherLast = 0;
        double lastupdate = 0;
        for (const QString& name : {QString("First"), QString("Second")}) {
            addItem(name);
            QVERIFY(ItemStore::CommitWithStamp(lastupdate));
            const std::optional<double> seen = DatabaseStamp::read();
            QVERIFY(seen);
            QVERIFY(*seen > otherLast);
            QCOMPARE(*seen, lastupdate);
            otherLast = *seen;
            auto rows = other.SQLSelect("SELECT * FROM \"None\" WHERE Name = ?", {name});
            QVERIFY(rows && rows->recordCount() == 1);
        }
        QCOMPARE(lastupdate, Clock::toTotalSeconds(kInstant) + ItemStore::kStampStep);
    }

    void stampsOnlyGrow_data() {
        QTest::addColumn<double>("lastupdate");
        QTest::addColumn<double>("fileOffset");
        QTest::addColumn<double>("expectedOffset");
        QTest::newRow("clock ahead of every stamp") << -5.0 << -5.0 << 0.0;
        QTest::newRow("own stamp ahead of the clock") << 10.0 << -5.0 << 10.001;
        QTest::newRow("another copy's stamp ahead") << -5.0 << 20.0 << 20.001;
    }
    void stampsOnlyGrow() {
        QFETCH(double, lastupdate);
        QFETCH(double, fileOffset);
        QFETCH(double, expectedOffset);
        const double now = Clock::toTotalSeconds(kInstant);
        QVERIFY(DatabaseStamp::write(now + fileOffset));
        double last = now + lastupdate;
        QVERIFY(ItemStore::CommitWithStamp(last));
        QCOMPARE(last, now + expectedOffset);
        QCOMPARE(DatabaseStamp::read(), std::optional<double>(last));
    }

    void aFailedCommitRollsBackAndLeavesStampAndMark() {
        // A deferred foreign key that is still broken at the commit makes the commit fail.
        Database& db = *Globals::thedatabase;
        QCOMPARE(sqlite3_exec(db.handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(db.SQLExecute("create table Parent(id integer primary key)"));
        QVERIFY(db.SQLExecute(
            "create table Child(p references Parent(id) deferrable initially deferred)"));
        QVERIFY(db.Commit());
        QVERIFY(db.SQLExecute("insert into Child values (?)", {7}));
        addItem("Lost");
        AlertRecorder alerts;
        double lastupdate = 3;

        QVERIFY(!ItemStore::CommitWithStamp(lastupdate));

        QCOMPARE(
            alerts.events,
            QStringList({"beep", "message: The changes could not be saved to the item database."}));
        QCOMPARE(lastupdate, 3.0);
        QVERIFY(!QFile::exists(DatabaseStamp::path()));
        QVERIFY(!Globals::databasechanged_bak);
        QVERIFY(!db.inTransaction());
        auto rows = db.SQLSelect("SELECT * FROM \"None\"");
        QVERIFY(rows && rows->recordCount() == 0);
    }

    void withoutADatabaseNothingHappens() {
        Globals::thedatabase.reset();
        AlertRecorder alerts;
        double lastupdate = 0;
        QVERIFY(!ItemStore::CommitWithStamp(lastupdate));
        QVERIFY(alerts.events.isEmpty());
        QVERIFY(!QFile::exists(DatabaseStamp::path()));
        QVERIFY(!Globals::databasechanged_bak);
    }

    void aShortStampFileReadsAsNone() {
        writeFile(DatabaseStamp::path(), "1234567");
        QVERIFY(!DatabaseStamp::read());
        QFile::remove(DatabaseStamp::path());
        QVERIFY(!DatabaseStamp::read());
    }
};

QTEST_MAIN(ItemStoreTest)
#include "ItemStoreTest.moc"
