/*
 * Checks how the daily and monthly sales totals are found, read, sorted, trimmed, summed, re-dated
 * and removed, by writing raw totals files into a fresh application folder and calling
 * SalesTotalsList and SalesTotals directly. `init` gives each test its own TempAppFolder, US
 * English number formatting, a "$" currency and a clock fixed on 31 January 2025. `cleanup` undoes
 * the clock and drops the folder. The tests on moving a day also lock places, fail reads through a
 * hook, or spoil the Transactions folder. They then check the refusal text, that the folder hash
 * is unchanged and that no journal file remains.
 */
#include <sys/stat.h>

#include <QDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "records/SalesTotalsList.h"
#include "store/Globals.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/FolderHash.h"
#include "support/PermissionsEnforced.h"
#include "support/SpoiltFolder.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"
#include "support/UnwritablePlace.h"

using platform::Clock;
using Period = SalesTotalsList::Period;

// QTest data columns and QFETCH need these types registered as metatypes. Without this, rows of
// Period or Redate would not compile.
Q_DECLARE_METATYPE(Period)
Q_DECLARE_METATYPE(SalesTotalsList::Redate)

namespace {

// This is the folder the list reads for each period. The tests write files straight into it, so
// nothing else builds the totals.
QString dailyFolder() { return SalesTotalsList::folder(Period::Day); }
QString monthlyFolder() { return SalesTotalsList::folder(Period::Month); }

// The bytes go in as given. Totals files here are lines of units, net profit and taxes, each ended
// by "\r".
void writeTotals(const QString& folder, const QString& name, const QByteArray& bytes) {
    writeFile(QDir(folder).filePath(name), bytes);
}

// The stored names in row order, so a test can compare order and membership in one QCOMPARE.
QStringList names(const QList<SalesPeriod>& rows) {
    QStringList out;
    for (const SalesPeriod& row : rows) out << row.name;
    return out;
}

// The fields go in the order name, units, net profit, taxes. The sort test relies on this order
// for its amounts.
SalesPeriod row(const QString& name, qint32 units, double net, double tax) {
    return {name, units, net, tax};
}

}  // namespace

// Every slot runs between `init` and `cleanup`, so each test sees an empty application folder, and
// a path found in one test never points into another test's folder.
class SalesTotalsListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void init() {
        // The expected texts depend on this locale: "$12.50", "$1,001.25" and "$.00". A data row
        // that changes the default locale has it set back here for the next test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        folder_ = std::make_unique<TempAppFolder>();
        Globals::Currency = "$";
        // A day holding the 31st: a date filled field by field from it rolls February on.
        Clock::setNowForTesting(QDateTime(QDate(2025, 1, 31), QTime(12, 0)));
    }
    // The clock override is cleared before the folder goes, so a later test never runs on the
    // fixed day.
    void cleanup() {
        Clock::setNowForTesting(std::nullopt);
        folder_.reset();
    }

    // The key packs a date as yyyymmdd, and a month gets day 00, so "12-2024" gives 20241200. A
    // name counts only in its own period's form, MM-DD-YYYY or MM-YYYY, with dashes and a
    // four-digit year. So an impossible date such as 02-30-2025 or month 13 fails, and so do the
    // wrong period's form, a leading dot and slashes.
    void onlyTotalsNamesHaveADate_data() {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::newRow("day") << Period::Day << "02-28-2025" << 20250228;
        QTest::newRow("leap day") << Period::Day << "02-29-2024" << 20240229;
        QTest::newRow("month") << Period::Month << "12-2024" << 20241200;
        QTest::newRow("no such day") << Period::Day << "02-30-2025" << -1;
        QTest::newRow("month 13") << Period::Month << "13-2024" << -1;
        QTest::newRow("month in the days") << Period::Day << "12-2024" << -1;
        QTest::newRow("day in the months") << Period::Month << "12-01-2024" << -1;
        QTest::newRow("note") << Period::Day << "notes.txt" << -1;
        QTest::newRow("hidden") << Period::Month << ".12-2024" << -1;
        QTest::newRow("two-digit year") << Period::Day << "1-5-25" << -1;
        QTest::newRow("other signs") << Period::Day << "01/05/2025" << -1;
    }
    void onlyTotalsNamesHaveADate() {
        QFETCH(Period, period);
        QFETCH(QString, name);
        QFETCH(int, key);
        // `value_or(-1)` turns "no date" into -1, so valid and invalid rows compare as the same
        // int column.
        QCOMPARE(SalesTotals::dateKey(period, name).value_or(-1), key);
    }

    // A note, a hidden temporary file and a folder beside the totals are not listed, so they
    // are neither counted nor deletable; a file with missing lines reads as zeros.
    void readsOnlyTheTotalsFiles() {
        // This gives 3 units, 12.5 net profit and 1.25 taxes, one value per "\r"-ended line.
        writeTotals(dailyFolder(), "03-14-2024", "3\r12.5\r1.25\r");
        // Only the units line is present. The missing lines must read as zero, which shows as
        // "$.00" below.
        writeTotals(dailyFolder(), "03-15-2024", "2\r");
        // These four are not listed: a note, a hidden file, a month-shaped name in the daily
        // folder and a folder with a day's name.
        writeTotals(dailyFolder(), "notes-on-march", "100\r1000\r10\r");
        writeTotals(dailyFolder(), ".03-16-2024", "1\r1\r1\r");
        writeTotals(dailyFolder(), "03-2024", "5\r14.5\r2\r");
        QVERIFY(QDir(dailyFolder()).mkdir("03-17-2024"));
        const QList<SalesPeriod> rows = SalesTotalsList::read(Period::Day);
        QCOMPARE(names(rows), QStringList({"03-14-2024", "03-15-2024"}));
        // A cell shows the date with slashes and the amounts with currency and two decimals.
        QCOMPARE(rows[0].cells(), QStringList({"03/14/2024", "3", "$12.50", "$1.25"}));
        QCOMPARE(rows[1].cells(), QStringList({"03/15/2024", "2", "$.00", "$.00"}));
        // The net profit is the sum over the listed rows only, 12.5 + 0. The note's 1000 is not
        // part of it.
        QCOMPARE(SalesTotalsList::netProfit(rows), 12.5);
    }

    // A folder of totals that cannot be read, and a totals file in it that cannot be, are told
    // with what stands there or the system's reason, never listed as no sales.
    void totalsThatCannotBeReadAreTold_data() {
        // The spoilt-folder rows cover a daily folder that itself cannot be read. This row adds a
        // folder that reads but holds one unreadable file.
        spoiltFolderRows();
        QTest::newRow("a file of the folder") << "period";
    }
    void totalsThatCannotBeReadAreTold() {
        QFETCH(QString, kind);
        const PermissionsEnforced enforced;
        const QString daily = folder_->file("Revenue/Daily");
        writeTotals(monthlyFolder(), "03-2024", "5\r14.5\r2\r");
        QString why;
        QString told;
        if (kind == "period") {
            writeTotals(dailyFolder(), "03-14-2024", "3\r12.5\r1.25\r");
            writeTotals(dailyFolder(), "03-15-2024", "2\r1\r1\r");
            // With no permission bits left, the 03-15 file alone fails. The message names it by
            // its shown date, with the system's reason.
            QVERIFY(QFile::setPermissions(daily + "/03-15-2024", QFileDevice::Permissions()));
            told =
                "These sales totals could not be read and are not listed: 03/15/2024 "
                "(Permission denied).";
        } else {
            // The returned reason is what `unread.folder` must carry and what the message quotes.
            why = spoilFolder(daily, kind);
            told = QString(
                       "The daily sales totals in \"%1\" could not be read (%2). The list "
                       "shows none of them until they can be read.")
                       .arg(QDir::toNativeSeparators(daily), why);
        }
        SalesTotalsList::Unread unread;
        const QList<SalesPeriod> rows = SalesTotalsList::read(Period::Day, &unread);
        SalesTotalsList::Unread monthUnread;
        const QList<SalesPeriod> months = SalesTotalsList::read(Period::Month, &monthUnread);
        // Access is restored before any QCOMPARE. A failing comparison returns from the test at
        // once, and it must not leave an unreadable folder behind for `cleanup`.
        restoreSpoiltFolder(daily);
        if (kind == "period") QFile::setPermissions(daily + "/03-15-2024", QFile::ReadOwner);
        // In the "period" row `why` stays empty, because there the folder itself was read.
        QCOMPARE(unread.folder, why);
        QCOMPARE(SalesTotalsList::told(Period::Day, unread), told);
        QCOMPARE(names(rows), kind == "period" ? QStringList{"03-14-2024"} : QStringList());
        // The other folder reads as ever.
        QCOMPARE(names(months), QStringList{"03-2024"});
        QCOMPARE(SalesTotalsList::told(Period::Month, monthUnread), QString());
    }

    void missingFoldersAreMade() {
        // Reading a period whose folder does not exist gives an empty list and creates the folder.
        QVERIFY(SalesTotalsList::read(Period::Month).isEmpty());
        QVERIFY(QFileInfo(folder_->file("Revenue/Monthly")).isDir());
    }

    // Ascending and descending by each column; dates across the ends of months and years,
    // amounts as numbers (ten after nine).
    void sortsByEachColumn_data() {
        // Column 0 sorts by date, not by text: "12-31-2024" comes before "01-05-2025". Amounts
        // sort as numbers, so 10 comes after 9 and -5 leads the net profits. In the sales column,
        // 02-2025 and 01-2025 both have 9 units, and they are expected in the order the rows were
        // given.
        QTest::addColumn<Period>("period");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("days") << Period::Day << 0 << false
                              << QStringList{"12-31-2024", "01-05-2025", "01-31-2025", "02-28-2025",
                                             "03-01-2025"};
        QTest::newRow("days, descending")
            << Period::Day << 0 << true
            << QStringList{"03-01-2025", "02-28-2025", "01-31-2025", "01-05-2025", "12-31-2024"};
        QTest::newRow("months") << Period::Month << 0 << false
                                << QStringList{"12-2024", "01-2025", "02-2025", "11-2025"};
        QTest::newRow("sales") << Period::Month << 1 << false
                               << QStringList{"02-2025", "01-2025", "12-2024", "11-2025"};
        QTest::newRow("net profit") << Period::Month << 2 << false
                                    << QStringList{"11-2025", "01-2025", "02-2025", "12-2024"};
        QTest::newRow("taxes and fees") << Period::Month << 3 << false
                                        << QStringList{"12-2024", "02-2025", "11-2025", "01-2025"};
        QTest::newRow("taxes and fees, descending")
            << Period::Month << 3 << true
            << QStringList{"01-2025", "11-2025", "02-2025", "12-2024"};
    }
    void sortsByEachColumn() {
        QFETCH(Period, period);
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        QList<SalesPeriod> rows;
        // Day rows carry only a name, because only the date column is sorted for days.
        if (period == Period::Day) {
            for (const char* name :
                 {"02-28-2025", "12-31-2024", "01-05-2025", "03-01-2025", "01-31-2025"})
                rows << SalesPeriod{name};
        } else {
            rows = {row("02-2025", 9, 1000.5, 9), row("12-2024", 10, 2000, 1),
                    row("11-2025", 100, -5, 10), row("01-2025", 9, 999.99, 10.5)};
        }
        // The sort works in place on `rows`, and the direction comes from the Qt sort order.
        SalesTotalsList::sort(rows, period, column,
                              descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(names(rows), order);
    }

    // `showLast` is typed text. A whole positive number keeps that many rows from the end. A count
    // larger than the list, zero, empty, non-numeric or negative text keeps all 30. A fraction
    // keeps its whole part, so "12.9" keeps 12 and "0.5" keeps none.
    void trimKeepsTheLastRows_data() {
        QTest::addColumn<QString>("showLast");
        QTest::addColumn<int>("kept");
        QTest::newRow("three") << "3" << 3;
        QTest::newRow("more than there are") << "40" << 30;
        QTest::newRow("zero") << "0" << 30;
        QTest::newRow("empty") << "" << 30;
        QTest::newRow("letters") << "many" << 30;
        QTest::newRow("negative") << "-4" << 30;
        QTest::newRow("fraction") << "12.9" << 12;
        QTest::newRow("above 0, whole part 0") << "0.5" << 0;
    }
    void trimKeepsTheLastRows() {
        QFETCH(QString, showLast);
        QFETCH(int, kept);
        QList<SalesPeriod> rows;
        // Thirty rows, 04-01-2024 to 04-30-2024, in ascending order.
        for (int day = 1; day <= 30; ++day)
            rows << SalesPeriod{SalesTotals::name(Period::Day, QDate(2024, 4, day))};
        SalesTotalsList::trim(rows, showLast);
        QCOMPARE(rows.size(), kept);
        // A trim drops rows from the front, so the last row is still 30 April whenever any rows
        // are kept.
        if (kept > 0) QCOMPARE(rows.last().name, QString("04-30-2024"));
    }

    void totalLabelSumsTheListOrTheChosenRows_data() {
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<QString>("label");
        // The sums run as follows. All three amounts give 1000.50 - 2.50 + 3.25 = 1001.25. The
        // first and third give 1000.50 + 3.25 = 1003.75. With none, one or all rows chosen, the
        // label shows the whole list's sum.
        QTest::newRow("none") << QList<bool>{false, false, false} << "$1,001.25";
        QTest::newRow("one") << QList<bool>{false, true, false} << "$1,001.25";
        QTest::newRow("two") << QList<bool>{true, false, true} << "$1,003.75";
        QTest::newRow("all") << QList<bool>{true, true, true} << "$1,001.25";
    }
    void totalLabelSumsTheListOrTheChosenRows() {
        QFETCH(QList<bool>, selected);
        QFETCH(QString, label);
        // The amounts come in as shown text, including the negative "$-2.50", and are summed from
        // that text.
        QCOMPARE(SalesTotalsList::totalLabel({"$1,000.50", "$-2.50", "$3.25"}, selected), label);
    }

    // A typed date reads only in the form the Date cell shows it, whatever the locale's own
    // order and separator; a text that does not read so is no date (an invalid QDate here).
    void typedDateReadsAsTheCellShowsIt_data() {
        // The same rows repeat for four locales, because the reading must not follow the locale's
        // own date order or separator.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Period>("period");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        for (const char* locale : {"en_US", "de_DE", "en_GB", "ja_JP"}) {
            // Each row's name gets the locale as a prefix so names stay unique across the loop.
            // The lambda returns a pointer because a deduced return type would copy the QTestData
            // reference.
            const auto row = [locale](const char* what) {
                return &QTest::newRow(qPrintable(QString("%1 %2").arg(locale, what)));
            };
            *row("day") << locale << Period::Day << "12/05/2026" << QDate(2026, 12, 5);
            *row("day, short year") << locale << Period::Day << "12/5/26" << QDate(2026, 12, 5);
            *row("dashes") << locale << Period::Day << "12-5-26" << QDate();
            *row("points") << locale << Period::Day << "04.03.2026" << QDate();
            *row("day first") << locale << Period::Day << "31/12/2026" << QDate();
            *row("year first") << locale << Period::Day << "2026/12/05" << QDate();
            *row("a month for a day") << locale << Period::Day << "12/2026" << QDate();
            *row("month") << locale << Period::Month << "05/2026" << QDate(2026, 5, 1);
            *row("a whole date for a month")
                << locale << Period::Month << "4/30/2024" << QDate(2024, 4, 30);
            *row("month 13") << locale << Period::Month << "13/2026" << QDate();
            *row("month name") << locale << Period::Month << "Dec 2026" << QDate();
        }
    }
    void typedDateReadsAsTheCellShowsIt() {
        QFETCH(QString, locale);
        QFETCH(Period, period);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // This changes the process-wide default locale. `init` sets it back for the next test.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(SalesTotalsList::typedDate(period, text).value_or(QDate()), date);
    }

    // The file of the stored name takes the new day's name, its bytes untouched; the month's
    // file stays.
    void redatingRenamesTheStoredName() {
        writeTotals(dailyFolder(), "03-14-2024", "3\r12.5\r1.25\r");
        writeTotals(monthlyFolder(), "03-2024", "3\r12.5\r1.25\r");
        // Moving a day within its month renames only the day's file. The month's totals already
        // count that day.
        QCOMPARE(
            SalesTotalsList::redate(Period::Day, "03-14-2024", QDate(2024, 3, 15), nullptr, {}),
            SalesTotalsList::Redate::Renamed);
        // The renamed file keeps its bytes exactly, as the next line checks.
        QCOMPARE(filesIn(dailyFolder()), QStringList{"03-15-2024"});
        QCOMPARE(readFile(dailyFolder() + "/03-15-2024"), QByteArray("3\r12.5\r1.25\r"));
        QCOMPARE(filesIn(monthlyFolder()), QStringList{"03-2024"});

        // Any day of April names the month April.
        QCOMPARE(SalesTotalsList::redate(Period::Month, "03-2024", QDate(2024, 4, 30), nullptr, {}),
                 SalesTotalsList::Redate::Renamed);
        QCOMPARE(filesIn(monthlyFolder()), QStringList{"04-2024"});
        // April 2 is in April, so the name would not change: Unchanged, and nothing is touched.
        QCOMPARE(SalesTotalsList::redate(Period::Month, "04-2024", QDate(2024, 4, 2), nullptr, {}),
                 SalesTotalsList::Redate::Unchanged);
        // No file 05-2024 exists, so the result is Missing, and no 06-2024 file is made.
        QCOMPARE(SalesTotalsList::redate(Period::Month, "05-2024", QDate(2024, 6, 2), nullptr, {}),
                 SalesTotalsList::Redate::Missing);
        QCOMPARE(filesIn(monthlyFolder()), QStringList{"04-2024"});
    }

    // A day that has totals of its own already: both files stay as they were.
    void redatingOntoAnotherPeriodIsRefused() {
        writeTotals(dailyFolder(), "03-14-2024", "3\r12.5\r1.25\r");
        writeTotals(dailyFolder(), "03-15-2024", "1\r2\r0.5\r");
        // The target day already has a file. The result is Taken, and neither file's bytes change.
        QCOMPARE(
            SalesTotalsList::redate(Period::Day, "03-14-2024", QDate(2024, 3, 15), nullptr, {}),
            SalesTotalsList::Redate::Taken);
        QCOMPARE(readFile(dailyFolder() + "/03-14-2024"), QByteArray("3\r12.5\r1.25\r"));
        QCOMPARE(readFile(dailyFolder() + "/03-15-2024"), QByteArray("1\r2\r0.5\r"));
    }

    // A day moved into another month takes its units, net profit and taxes from the old
    // month's file to the new one's; a month's file that cannot be read or written, or a new
    // day that has totals already, moves nothing. No journal stays.
    void dayMovedIntoAnotherMonthTakesItsTotals_data() {
        // `december` is the bytes of 12-2026, where "folder" means a folder in its place and empty
        // means no file. `novemberKind` says what stands at 11-2026. `taken` means 12-01-2026
        // already has totals.
        QTest::addColumn<QString>("december");
        QTest::addColumn<QString>("novemberKind");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<SalesTotalsList::Redate>("outcome");
        QTest::newRow("into a month with totals")
            << "5\r50\r5\r"
            << "file" << false << SalesTotalsList::Redate::Renamed;
        QTest::newRow("into a month without a file")
            << QString() << "file" << false << SalesTotalsList::Redate::Renamed;
        QTest::newRow("the new month's file is a folder")
            << "folder"
            << "file" << false << SalesTotalsList::Redate::Refused;
        QTest::newRow("the old month's file is a pipe")
            << "5\r50\r5\r"
            << "pipe" << false << SalesTotalsList::Redate::Refused;
        QTest::newRow("the new day has totals") << "5\r50\r5\r"
                                                << "file" << true << SalesTotalsList::Redate::Taken;
        // An old month that no longer holds the day moves nothing to the new one, and is never
        // made or taken below no units.
        QTest::newRow("the old month deleted")
            << "5\r50\r5\r"
            << "missing" << false << SalesTotalsList::Redate::MonthMissing;
        QTest::newRow("the old month deleted, no new month")
            << QString() << "missing" << false << SalesTotalsList::Redate::MonthMissing;
        // A month holding less than the day (losses, discounts and returns make sums of any
        // sign) still counts it: the day's totals are taken off it exactly, below zero too.
        QTest::newRow("the old month holding less than the day")
            << "5\r50\r5\r"
            << "less" << false << SalesTotalsList::Redate::Renamed;
        QTest::newRow("the old month's file a link loop")
            << "5\r50\r5\r"
            << "link loop" << false << SalesTotalsList::Redate::Refused;
        QTest::newRow("the old month's file a dangling link")
            << "5\r50\r5\r"
            << "dangling link" << false << SalesTotalsList::Redate::Refused;
    }
    // The day moved is 11-30-2026, holding 2 units, 20.5 net profit and 2.25 taxes. November minus
    // that gives 10-2 = 8, 80.5-20.5 = 60, 8.25-2.25 = 6, which equals 11-29's totals. December
    // 5/50/5 plus that gives 7/70.5/7.25.
    void dayMovedIntoAnotherMonthTakesItsTotals() {
        QFETCH(QString, december);
        QFETCH(QString, novemberKind);
        QFETCH(bool, taken);
        QFETCH(SalesTotalsList::Redate, outcome);
        writeTotals(dailyFolder(), "11-29-2026", "8\r60\r6\r");
        writeTotals(dailyFolder(), "11-30-2026", "2\r20.5\r2.25\r");
        if (taken) writeTotals(dailyFolder(), "12-01-2026", "1\r1\r0\r");
        const QString november = monthlyFolder() + "/11-2026";
        // A named pipe stands where the November file should be, so it is not a regular file to
        // read.
        if (novemberKind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(november).constData(), 0644), 0);
        if (novemberKind == "file") writeTotals(monthlyFolder(), "11-2026", "10\r80.5\r8.25\r");
        if (novemberKind == "less") writeTotals(monthlyFolder(), "11-2026", "1\r5\r0.5\r");
        // The link points to itself, so resolving it loops.
        if (novemberKind == "link loop") QVERIFY(QFile::link(november, november));
        // Where it leads, a write would make a file.
        if (novemberKind == "dangling link")
            QVERIFY(QFile::link(folder_->file("11-2026"), november));
        if (december == "folder")
            QVERIFY(QDir(monthlyFolder()).mkdir("12-2026"));
        else if (!december.isEmpty())
            writeTotals(monthlyFolder(), "12-2026", december.toLatin1());
        // These snapshots let the refused and MonthMissing cases check that nothing was renamed or
        // added.
        const QStringList days = filesIn(dailyFolder());
        const QStringList months = filesIn(monthlyFolder());

        QString told;
        // `told` receives the reason text. It is checked only for Refused.
        QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", QDate(2026, 12, 1), nullptr, {},
                                         &told),
                 outcome);
        // A month's file that does not read is named.
        if (outcome == SalesTotalsList::Redate::Refused)
            QVERIFY2(told.startsWith(QString("its sales totals file \"%1/%2\" cannot be read (")
                                         .arg(QDir::toNativeSeparators(monthlyFolder()),
                                              december == "folder" ? "12-2026" : "11-2026")),
                     qPrintable(told));
        // No ".journal" file may remain in any outcome, whether moved, refused, taken or month
        // missing.
        QCOMPARE(filesIn(SaleJournal::folder()).filter(".journal"), QStringList());
        const auto month = [](const QString& name) {
            return readFile(monthlyFolder() + '/' + name);
        };
        // With the November file gone, the day is still renamed to 12-01, but neither month file
        // changes: nothing is taken from a missing month or added to December.
        if (outcome == SalesTotalsList::Redate::MonthMissing) {
            QCOMPARE(filesIn(dailyFolder()), QStringList({"11-29-2026", "12-01-2026"}));
            QCOMPARE(filesIn(monthlyFolder()), months);
            QCOMPARE(month("12-2026"), december.toLatin1());
            return;
        }
        // Refused and Taken leave everything as it was: the days, the day's bytes, the November
        // file and the December bytes.
        if (outcome != SalesTotalsList::Redate::Renamed) {
            QCOMPARE(filesIn(dailyFolder()), days);
            QVERIFY(!QFileInfo::exists(folder_->file("11-2026")));
            QCOMPARE(readFile(dailyFolder() + "/11-30-2026"), QByteArray("2\r20.5\r2.25\r"));
            if (novemberKind == "file") QCOMPARE(month("11-2026"), QByteArray("10\r80.5\r8.25\r"));
            if (december != "folder") QCOMPARE(month("12-2026"), december.toLatin1());
            return;
        }
        QCOMPARE(filesIn(dailyFolder()), QStringList({"11-29-2026", "12-01-2026"}));
        QCOMPARE(readFile(dailyFolder() + "/12-01-2026"), QByteArray("2\r20.5\r2.25\r"));
        // Each month holds what its days hold.
        QCOMPARE(month("11-2026"), novemberKind == "less" ? QByteArray("-1\r-15.5\r-1.75\r")
                                                          : QByteArray("8\r60\r6\r"));
        // Without a December file, the new month holds just the moved day's totals.
        QCOMPARE(month("12-2026"), december.isEmpty() ? QByteArray("2\r20.5\r2.25\r")
                                                      : QByteArray("7\r70.5\r7.25\r"));
    }

    // A day's move whose folder or month this user may not write (read-only, or another
    // user's) is refused before anything lasts, naming the place and why: no file is renamed
    // or rewritten and no journal stays. Once the place may be written, the day moves.
    void dayMoveThisUserMayNotWriteIsRefused_data() {
        // Each of the four places is locked either read-only or as another user's, moving to 1
        // December, across months. One extra row per kind locks the daily folder and moves within
        // November, where no month file is written.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QDate>("to");
        for (const QString how : {"read-only", "another user's"}) {
            for (const QString place : {"Revenue/Daily", "Revenue/Monthly",
                                        "Revenue/Monthly/11-2026", "Revenue/Monthly/12-2026"})
                QTest::addRow("%s %s", qPrintable(how), qPrintable(place))
                    << place << how << QDate(2026, 12, 1);
            QTest::addRow("%s Revenue/Daily, within its month", qPrintable(how))
                << "Revenue/Daily" << how << QDate(2026, 11, 2);
        }
    }
    void dayMoveThisUserMayNotWriteIsRefused() {
        QFETCH(QString, place);
        QFETCH(QString, how);
        QFETCH(QDate, to);
        writeTotals(dailyFolder(), "11-30-2026", "2\r20.5\r2.25\r");
        writeTotals(monthlyFolder(), "11-2026", "10\r80.5\r8.25\r");
        writeTotals(monthlyFolder(), "12-2026", "5\r50\r5\r");
        { const SaleJournal::Lock lock; }
        auto locked = std::make_unique<UnwritablePlace>(
            folder_->file(place),
            how == "read-only" ? UnwritablePlace::How::ReadOnly : UnwritablePlace::How::OtherUser);
        // Making a place another user's needs rights this user may lack. The test is skipped
        // rather than failed then.
        if (!locked->made()) QSKIP("this user cannot give a file to another user");
        // The hash covers the whole application folder, so any rename, rewrite or leftover journal
        // would change it.
        const QStringList before = folderHash(folder_->path());

        QString refused;
        {
            const PermissionsEnforced enforced;
            // When the system grants the write anyway, no refusal can be seen, so the test cannot
            // check one.
            if (!locked->refused())
                QSKIP("this user may write where it may not (root): the system never refuses");
            QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", to, nullptr, {}, &refused),
                     SalesTotalsList::Redate::Refused);
        }

        // Places whose name has a dash are month files and are called "the sales totals file". The
        // other places are "the folder". The reason is the system's text for EACCES.
        QCOMPARE(refused,
                 QString("%1 \"%2\" cannot be written by this user (%3)")
                     .arg(place.contains('-') ? "the sales totals file" : "the folder",
                          folder_->file(place), QString::fromLocal8Bit(std::strerror(EACCES))));
        QCOMPARE(folderHash(folder_->path()), before);
        // Dropping the lock makes the place writable again. The same move must then succeed,
        // leaving only the new day's file.
        locked.reset();
        QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", to, nullptr, {}),
                 SalesTotalsList::Redate::Renamed);
        QCOMPARE(filesIn(dailyFolder()), QStringList{SalesTotals::name(Period::Day, to)});
    }

    // A day's move whose sales records cannot be listed ("Transactions" is a file) is refused
    // with the reason, nothing moved: the day's sales cannot be told apart from none.
    void dayMoveWhoseRecordsCannotBeListedIsRefused() {
        writeTotals(dailyFolder(), "11-30-2026", "2\r20.5\r2.25\r");
        writeTotals(monthlyFolder(), "11-2026", "2\r20.5\r2.25\r");
        // A plain file named Transactions stands where the sales records folder should be.
        writeFile(folder_->file("Transactions"), "not a folder");
        { const SaleJournal::Lock lock; }
        const QStringList before = folderHash(folder_->path());

        QString refused;
        QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", {2026, 12, 1}, nullptr, {},
                                         &refused),
                 SalesTotalsList::Redate::Refused);
        // The reason is "a file", since there is no system error for listing something that is not
        // a folder.
        QCOMPARE(refused, QString("the sales records in \"%1\" cannot be read (a file)")
                              .arg(QDir::toNativeSeparators(folder_->file("Transactions"))));
        QCOMPARE(folderHash(folder_->path()), before);
    }

    // A record whose day its own last line tells fails to read: the move is refused with the
    // system's reason rather than placing the sale by the computer's time zone, and goes
    // through once the record reads.
    void dayMoveWhoseRecordFailsToReadIsRefused() {
        writeTotals(dailyFolder(), "11-30-2026", "1\r20.5\r2.25\r");
        writeTotals(monthlyFolder(), "11-2026", "1\r20.5\r2.25\r");
        // The record's name comes from a sale at 10:00 on the day being moved, so the move has to
        // read it.
        const QString record = SaleRecord::name(QDateTime(QDate(2026, 11, 30), QTime(10, 0)));
        QDir().mkpath(folder_->file("Transactions"));
        writeFile(folder_->file("Transactions/" + record), "sale");
        { const SaleJournal::Lock lock; }
        const QStringList before = folderHash(folder_->path());
        // The hook fails only reads of this record, with EIO. Every other path reads normally.
        platform::SafeFile::setReadHookForTesting([&](const QString& path) {
            if (!path.endsWith(record)) return true;
            errno = EIO;
            return false;
        });

        QString refused;
        const SalesTotalsList::Redate redate = SalesTotalsList::redate(
            Period::Day, "11-30-2026", {2026, 12, 1}, nullptr, {}, &refused);
        // The hook is cleared before any QCOMPARE, so a failing comparison returning early cannot
        // leave reads failing for later tests.
        platform::SafeFile::setReadHookForTesting({});
        QCOMPARE(redate, SalesTotalsList::Redate::Refused);
        // The refusal must name the record and carry the system's text for EIO.
        QVERIFY2(refused.contains(record) && refused.contains(qt_error_string(EIO)),
                 qPrintable(refused));
        QCOMPARE(folderHash(folder_->path()), before);

        // With the hook gone the record reads, and the same move now goes through.
        QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", {2026, 12, 1}, nullptr, {},
                                         &refused),
                 SalesTotalsList::Redate::Renamed);
        QVERIFY(QFileInfo::exists(SalesTotals::path(Period::Day, {2026, 12, 1})));
    }

    // The parts of the list of uncounted sales a day's move would write may not be written
    // (their folder, or the part of the day's sales, read-only or another user's): the move is
    // refused before anything lasts, naming the place, and no journal is left to retry it at
    // every start. Once the place may be written, the day moves with its sale's line.
    void dayMoveWhosePartsOfTheListMayNotBeWrittenIsRefused_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("how");
        for (const QString how : {"read-only", "another user's"}) {
            QTest::addRow("%s folder of parts", qPrintable(how)) << true << how;
            QTest::addRow("%s part", qPrintable(how)) << false << how;
        }
    }
    void dayMoveWhosePartsOfTheListMayNotBeWrittenIsRefused() {
        QFETCH(bool, folder);
        QFETCH(QString, how);
        writeTotals(dailyFolder(), "11-30-2026", "2\r20.5\r2.25\r");
        writeTotals(monthlyFolder(), "11-2026", "2\r20.5\r2.25\r");
        const QDateTime at(QDate(2026, 11, 30), QTime(10, 0));
        const QString record = SaleRecord::name(at);
        QDir().mkpath(folder_->file("Transactions"));
        writeFile(folder_->file("Transactions/" + record), "sale");
        // The list names the part of the sale's day already: another sale of it was moved.
        UncountedSales other;
        // The other sale, one minute later, is marked Deleted from day 11-30-2026. The list then
        // has a stored part for that day before the move.
        other.set(SaleRecord::name(at.addSecs(60)), Period::Day,
                  UncountedSales::Where{UncountedSales::Why::Deleted, "11-30-2026"});
        QVERIFY(UncountedStore::write(UncountedSales().changeTo(other)));
        // The place locked is either the whole folder of parts or the single part holding this
        // record.
        const QString place =
            folder ? UncountedStore::folder()
                   : QDir(UncountedStore::folder()).filePath(UncountedSales::shardOf(record));
        { const SaleJournal::Lock lock; }
        auto locked = std::make_unique<UnwritablePlace>(
            place,
            how == "read-only" ? UnwritablePlace::How::ReadOnly : UnwritablePlace::How::OtherUser);
        if (!locked->made()) QSKIP("this user cannot give a file to another user");
        const QStringList before = folderHash(folder_->path());

        QString refused;
        {
            const PermissionsEnforced enforced;
            if (!locked->refused())
                QSKIP("this user may write where it may not (root): the system never refuses");
            // November 2 is within the same month, so the only writes in question are to the list
            // of uncounted sales and the daily folder.
            QCOMPARE(SalesTotalsList::redate(Period::Day, "11-30-2026", QDate(2026, 11, 2), nullptr,
                                             {}, &refused),
                     SalesTotalsList::Redate::Refused);
        }
        // A locked part is called "the sales totals file" in the message, as a month file is.
        QCOMPARE(refused, QString("%1 \"%2\" cannot be written by this user (%3)")
                              .arg(folder ? "the folder" : "the sales totals file", place,
                                   QString::fromLocal8Bit(std::strerror(EACCES))));
        QCOMPARE(folderHash(folder_->path()), before);
        locked.reset();
        QCOMPARE(
            SalesTotalsList::redate(Period::Day, "11-30-2026", QDate(2026, 11, 2), nullptr, {}),
            SalesTotalsList::Redate::Renamed);
        // After the move, the record is counted in day 11-02-2026 in the list.
        QCOMPARE(UncountedSales::load(nullptr, {record})->countedIn(record, Period::Day),
                 QString("11-02-2026"));
    }

    void removesByTheStoredName() {
        writeTotals(dailyFolder(), "03-14-2024", "3\r12.5\r1.25\r");
        writeTotals(monthlyFolder(), "03-2024", "3\r12.5\r1.25\r");
        // The second remove of the same name finds nothing and reports Missing. The month's file
        // is never touched.
        QCOMPARE(SalesTotalsList::remove(Period::Day, "03-14-2024", nullptr, {}),
                 SalesTotalsList::Removal::Removed);
        QCOMPARE(SalesTotalsList::remove(Period::Day, "03-14-2024", nullptr, {}),
                 SalesTotalsList::Removal::Missing);
        QCOMPARE(filesIn(dailyFolder()), QStringList());
        QCOMPARE(filesIn(monthlyFolder()), QStringList{"03-2024"});
        // Something in the file's place that is no file does not go.
        QVERIFY(QDir(dailyFolder()).mkpath("03-16-2024/inside"));
        // A folder in the file's place, even one with content, is refused and left standing.
        QCOMPARE(SalesTotalsList::remove(Period::Day, "03-16-2024", nullptr, {}),
                 SalesTotalsList::Removal::Refused);
        QVERIFY(QFileInfo(dailyFolder() + "/03-16-2024").isDir());
    }
};

// QTEST_MAIN supplies `main`. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(SalesTotalsListTest)
#include "SalesTotalsListTest.moc"
