/*
 * Tests TransactionList's static helpers: label writes a date relative to a given now,
 * isRecordName accepts only twenty-digit names, rows walks a sorted name list newest first under a
 * Show Last count and a today-only flag, list reads a real folder into the same rows,
 * showLastCount reads the count text, and redatedTime reads a date and time typed into a dialog.
 * Folder tests write files under a TempAppFolder, and several compare list with rows over the same
 * names sorted as strings, so the folder walk and the pure walk must agree row for row. init
 * resets the default locale before each test because labels and parsed counts follow it.
 */
#include <QtTest>
#include <ctime>
#include <limits>

#include "platform/Clock.h"
#include "platform/Num.h"
#include "records/TransactionList.h"
#include "store/SaleRecord.h"
#include "support/DefaultLocale.h"
#include "support/PermissionsEnforced.h"
#include "support/SpoiltFolder.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

namespace {

// The record name of a local time in March 2026 (noon-ish hours keep clear of clock changes).
QString sale(int month, int day, int hour, int minute = 0) {
    // The year is fixed at 2026, so callers vary only month, day, hour and minute;
    // SaleRecord::name gives the record name for that local time.
    return SaleRecord::name(QDateTime(QDate(2026, month, day), QTime(hour, minute)));
}

// The "now" of every walk: sale(3, 15, …) names fall on today and sale(3, 14, …) names on
// yesterday.
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0));

// Ten sales of earlier days, then three of today: ascending, as the folder lists them.
QStringList tenDaysAndToday() {
    // Items 0 to 9 are 10:00 sales on 5 to 14 March and items 10 to 12 are today's, which is why
    // tests take today's sales with mid(10).
    QStringList items;
    for (int day = 5; day <= 14; ++day) items << sale(3, day, 10);
    items << sale(3, 15, 9) << sale(3, 15, 10) << sale(3, 15, 11);
    return items;
}

// Taken by value, so the caller's list stays ascending; used to turn folder order into the
// newest-first order rows returns.
QStringList reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

// Keeps only the names, so a walk's order can be compared without its labels.
QStringList namesOf(const QList<HistoryRow>& rows) {
    QStringList names;
    for (const HistoryRow& row : rows) names << row.name;
    return names;
}

}  // namespace

// QtTest runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name.
class TransactionListTest : public QObject {
    Q_OBJECT
private slots:
    // Labels such as "9:05:07 AM" and "3/13/2026" assume en_US, and some tests set other default
    // locales without resetting them afterwards.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Only a date one day before now in the same month and year is expected as "Yesterday": the
    // day before the 1st and the same day a year back both get the full date, as does a date after
    // now.
    void labelsTodayYesterdayAndOtherDays_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
        QTest::newRow("today") << QDateTime(QDate(2026, 3, 15), QTime(9, 5, 7)) << now
                               << "Today, 9:05:07 AM";
        QTest::newRow("yesterday")
            << QDateTime(QDate(2026, 3, 14), QTime(14, 35, 47)) << now << "Yesterday, 2:35:47 PM";
        QTest::newRow("two days ago")
            << QDateTime(QDate(2026, 3, 13), QTime(14, 0)) << now << "3/13/2026, 2:00:00 PM";
        // 2026 is no leap year, so 28 February is the day before 1 March, yet the row expects the
        // full date.
        QTest::newRow("last day of the previous month, seen on the 1st")
            << QDateTime(QDate(2026, 2, 28), QTime(10, 0))
            << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << "2/28/2026, 10:00:00 AM";
        QTest::newRow("new year's eve, seen on the 1st")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))
            << QDateTime(QDate(2026, 1, 1), QTime(0, 1)) << "12/31/2025, 11:59:59 PM";
        QTest::newRow("a day later, a year earlier")
            << QDateTime(QDate(2025, 3, 14), QTime(10, 0)) << now << "3/14/2025, 10:00:00 AM";
        QTest::newRow("a clock set wrong: tomorrow")
            << QDateTime(QDate(2026, 3, 16), QTime(10, 0)) << now << "3/16/2026, 10:00:00 AM";
    }
    void labelsTodayYesterdayAndOtherDays() {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        // QTEST compares the label with the row's "label" column.
        QTEST(TransactionList::label(date, now), "label");
    }

    // A record name is twenty ASCII digits and nothing else: length, sign, dot prefix, suffix and
    // non-ASCII digits each disqualify a name.
    void recordNamesAreExactlyTwentyDigits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("record");
        QTest::newRow("a sale") << sale(3, 15, 9) << true;
        QTest::newRow("the epoch") << "00000000000000000000" << true;
        QTest::newRow("nineteen digits") << "0000000000388011534" << false;
        QTest::newRow("twenty-one digits") << "000000000003880115345" << false;
        // Twenty characters long, but the minus sign alone keeps it from being a record.
        QTest::newRow("before the epoch") << "-0000000000000000061" << false;
        QTest::newRow("hidden temporary") << ".00000000003880115345.k3x" << false;
        QTest::newRow("a note") << "notes.txt" << false;
        // Twenty Arabic-Indic digits: digits to Unicode, yet rejected, so only '0' to '9' count.
        QTest::newRow("other digits") << QString::fromUtf8("٠١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦٧٨٩") << false;
    }
    void recordNamesAreExactlyTwentyDigits() {
        QFETCH(QString, name);
        QTEST(TransactionList::isRecordName(name), "record");
    }

    // Which items the walk lists, newest first: Show Last counts the sales listed; a visible
    // stray is listed without taking a place, a hidden one is not listed; today-only lists
    // today's sales whatever the count says.
    void walksTheNewestItems_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("showLast");
        QTest::addColumn<bool>("todayOnly");
        QTest::addColumn<QStringList>("listed");
        const QStringList items = tenDaysAndToday();
        // Today's three sales, newest first: the expected result of every today-only row that
        // finds any.
        const QStringList today = reversed(items.mid(10));
        QTest::newRow("last 3") << items << 3 << false << reversed(items.mid(10));
        QTest::newRow("last 50 of 13") << items << 50 << false << reversed(items);
        // A count of zero or less puts no limit on the walk.
        QTest::newRow("0 lists every item") << items << 0 << false << reversed(items);
        QTest::newRow("-1 lists every item") << items << -1 << false << reversed(items);
        // "zz" sorts after every record: listed, it leaves the three places to sales.
        QTest::newRow("a stray name takes no place")
            << items + QStringList{"zz note", "zz other"} << 3 << false
            << QStringList{"zz other", "zz note"} + reversed(items.mid(10));
        // The hidden names sort before and after the sales, and neither is listed.
        QTest::newRow("a hidden file takes no place")
            << QStringList{".hidden"} + items + QStringList{".note"} << 3 << false
            << reversed(items.mid(10));
        // The stray sorts before every sale, so with thirteen places filled by the thirteen sales
        // the walk ends before it; with no limit it is listed last.
        QTest::newRow("a stray older than the last sale listed is not reached")
            << QStringList{"0000000000388"} + items << 13 << false << reversed(items);
        QTest::newRow("a stray name among all")
            << QStringList{"0000000000388"} + items << 0 << false
            << reversed(items) + QStringList{"0000000000388"};
        // Today-only lists all three of today's sales although the count is 1.
        QTest::newRow("today only") << items << 1 << true << today;
        QTest::newRow("today only, a stray after today's")
            << items + QStringList{"zz note"} << 0 << true << today;
        // A sale dated after today is left out under today-only, while the last row shows it
        // listed first when the flag is off.
        QTest::newRow("today only, a sale dated after today")
            << items + QStringList{sale(3, 20, 10)} << 0 << true << today;
        QTest::newRow("today only, no sale today")
            << items.mid(0, 10) << 50 << true << QStringList();
        QTest::newRow("an empty folder") << QStringList() << 50 << false << QStringList();
        QTest::newRow("a future sale is listed first")
            << items + QStringList{sale(3, 20, 10)} << 2 << false
            << QStringList{sale(3, 20, 10), sale(3, 15, 11)};
    }
    void walksTheNewestItems() {
        QFETCH(QStringList, items);
        QFETCH(int, showLast);
        QFETCH(bool, todayOnly);
        // rows is given the names in ascending order, the count, the today-only flag and kNow.
        QTEST(namesOf(TransactionList::rows(items, showLast, todayOnly, kNow)), "listed");
    }

    // A name that is no number dates from second 0.
    void rowsCarryTheirLabels() {
        // "notes" sorts after the digit names, so it comes first in the newest-first walk, and its
        // label is second 0, midnight on 1 January 1904.
        const QList<HistoryRow> rows = TransactionList::rows(
            {sale(3, 13, 10), sale(3, 14, 14, 35), sale(3, 15, 9, 5), "notes"}, 0, false, kNow);
        QCOMPARE(rows, (QList<HistoryRow>{{"1/1/1904, 12:00:00 AM", "notes"},
                                          {"Today, 9:05:00 AM", sale(3, 15, 9, 5)},
                                          {"Yesterday, 2:35:00 PM", sale(3, 14, 14, 35)},
                                          {"3/13/2026, 10:00:00 AM", sale(3, 13, 10)}}));
    }

    // Every row's label is the label of the date its name gives, however the row finds that
    // date: around every clock change of the years listed, across the whole range of names, in
    // time zones of whole, half and three-quarter hours and in locales of other forms and
    // digits.
    void rowsLabelEveryNameAsItsDateIsLabelled() {
        // The scope guard puts TZ back, or unsets it if it was absent, and calls tzset when the
        // function returns, including an early return on failure, so later tests see the process's
        // own zone.
        const QByteArray oldZone = qgetenv("TZ");
        const auto restoreZone = qScopeGuard([&oldZone] {
            if (oldZone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", oldZone);
            ::tzset();
        });
        const auto nameOf = [](qint64 seconds) {
            // Pads to twenty digits with leading zeros, e.g. 61 becomes "00000000000000000061".
            return QStringLiteral("%1").arg(seconds, 20, 10, QLatin1Char('0'));
        };
        const auto secondsOf = [](const QDateTime& at) {
            // toTotalSeconds puts the clock change in the same seconds that record names count.
            return qint64(platform::Clock::toTotalSeconds(at));
        };
        // Names at and around each clock change, and some over the whole range.
        const auto namesIn = [&](const QTimeZone& zone) {
            QStringList names;
            const QDateTime from(QDate(1969, 6, 1), QTime(0, 0), QTimeZone::utc());
            const QDateTime to(QDate(2039, 6, 1), QTime(0, 0), QTimeZone::utc());
            // Each clock change between mid-1969 and mid-2039 gives fourteen names, from a day and
            // a second before it to two hours after, so the hour a change skips or repeats is
            // covered from both sides.
            for (const QTimeZone::OffsetData& change : zone.transitions(from, to)) {
                const qint64 at = secondsOf(change.atUtc);
                for (const qint64 step : {-86401LL, -3601LL, -3600LL, -1800LL, -61LL, -1LL, 0LL,
                                          1LL, 59LL, 900LL, 1800LL, 3599LL, 3600LL, 7200LL})
                    names << nameOf(at + step);
            }
            // Seed 7 makes the 400 random names the same on every run.
            QRandomGenerator random(7);
            for (int i = 0; i < 400; ++i) names << nameOf(qint64(random.bounded(8.0e9)));
            // Edges: the first seconds, each side of kSecondsBefore1970, each side of that plus
            // the largest qint32, where a 32-bit count of seconds from it would overflow, and very
            // large values.
            for (const qint64 edge :
                 {0LL, 1LL, platform::Clock::kSecondsBefore1970 - 1,
                  platform::Clock::kSecondsBefore1970,
                  platform::Clock::kSecondsBefore1970 + std::numeric_limits<qint32>::max(),
                  platform::Clock::kSecondsBefore1970 + std::numeric_limits<qint32>::max() + 1,
                  99999999999LL, 100000000000LL, 999999999999999999LL})
                names << nameOf(edge);
            // The largest twenty-digit name.
            names << "99999999999999999999";
            return names;
        };
        // Lists every name with no limit and indexes the labels by name; the sizes must match the
        // distinct names, since change steps can repeat a name and none may be lost or added.
        const auto check = [&](const QByteArray& zoneId, const QDateTime& now) {
            QVERIFY2(QTimeZone(zoneId).isValid(), zoneId.constData());
            const QStringList names = namesIn(QTimeZone(zoneId));
            QHash<QString, QString> labelOf;
            for (const HistoryRow& row : TransactionList::rows(names, 0, false, now))
                labelOf.insert(row.name, row.label);
            QCOMPARE(labelOf.size(), QSet<QString>(names.begin(), names.end()).size());
            for (const QString& name : names) {
                // The expected label takes the same route as the last test: seconds from the name,
                // a date from the seconds, then label.
                const QString expected = TransactionList::label(
                    platform::Clock::fromTotalSeconds(platform::Val(name)), now);
                QVERIFY2(labelOf.value(name) == expected,
                         qPrintable(zoneId + " " + name + ": " + labelOf.value(name) +
                                    " != " + expected));
            }
        };
        // Setting TZ and calling tzset moves the process's local time to the zone, while
        // QTimeZone(zoneId) supplies that zone's transitions for the names.
        for (const QByteArray zone :
             {"America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Kolkata",
              "Pacific/Chatham", "America/St_Johns", "Europe/Amsterdam", "UTC"}) {
            qputenv("TZ", zone);
            ::tzset();
            // Seen on a day just after a change, so that today and yesterday fall around it.
            check(zone, QDateTime(QDate(2026, 3, 9), QTime(1, 30)));
            // A second "now" in November, so today and yesterday fall in the other half of the
            // year.
            check(zone, QDateTime(QDate(2026, 11, 2), QTime(12, 0)));
        }
        // Europe/Berlin stays in force while the locales change, so only digits and forms differ
        // between runs.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        for (const QLocale& locale :
             {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
              QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Chinese, QLocale::China),
              QLocale(QLocale::Korean, QLocale::SouthKorea)}) {
            // The changed default locale stays set after this test; init restores en_US before the
            // next.
            QLocale::setDefault(locale);
            check("Europe/Berlin", QDateTime(QDate(2026, 3, 30), QTime(12, 0)));
        }
    }

    // A fraction examines one more item, as the walk from Count - (N - 1) does. The count is
    // read as the locale writes it; a text that reads as no number is none (-2 here).
    void showLastCountIsTheItemsExamined_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Stands for a refused text: showLastCount returns no value, and value_or turns that into
        // -2.
        const int refused = -2;
        QTest::newRow("5") << "en_US"
                           << "5" << 5;
        // Fractions round up: 2.9 and 2.1 both give 3, and 0.5 gives 1.
        QTest::newRow("fraction") << "en_US"
                                  << "2.9" << 3;
        QTest::newRow("a little over") << "en_US"
                                       << "2.1" << 3;
        QTest::newRow("below one") << "en_US"
                                   << "0.5" << 1;
        // Three hundred nines do not overflow but give the largest int.
        QTest::newRow("huge") << "en_US" << QString(300, u'9') << std::numeric_limits<int>::max();
        // Empty and blank texts give 0, which lists every item.
        QTest::newRow("empty") << "en_US"
                               << "" << 0;
        QTest::newRow("blank") << "en_US"
                               << "  " << 0;
        QTest::newRow("negative") << "en_US"
                                  << "-4" << -4;
        QTest::newRow("en_US grouping") << "en_US"
                                        << "1,000" << 1000;
        // In de_DE the point groups thousands and the comma marks the fraction, so "1.000" is 1000
        // and "2,5" rounds up to 3.
        QTest::newRow("de_DE grouping") << "de_DE"
                                        << "1.000" << 1000;
        QTest::newRow("de_DE fraction") << "de_DE"
                                        << "2,5" << 3;
        // A single Arabic-Indic two, read in the ar_EG locale.
        QTest::newRow("ar_EG digit") << "ar_EG" << QStringLiteral("\u0662") << 2;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << refused;
        QTest::newRow("trailing letters") << "en_US"
                                          << " 7x" << refused;
        // The exponent form is refused even though it could be read as a number.
        QTest::newRow("exponent") << "en_US"
                                  << "1e3" << refused;
    }
    void showLastCountIsTheItemsExamined() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // typedIn is given the row's locale; the de_DE and ar_EG rows rely on it being the one
        // showLastCount reads by.
        const DefaultLocale typedIn{QLocale(locale)};
        QTEST(TransactionList::showLastCount(text).value_or(-2), "count");
    }

    // Short labels first (today's), then thousands of longer ones: the texts outgrow the room
    // the first rows suggested, and every row still reads as it would alone.
    void everyRowOfALongListingKeepsItsOwnTexts() {
        TempAppFolder app;
        const QDir folder(SaleRecord::folder());
        QStringList names;
        // Five of today's sales give the first, short labels.
        for (int minute = 0; minute < 5; ++minute) names << sale(3, 15, 9, minute);
        const QDateTime longest(QDate(2025, 12, 28), QTime(23, 59, 59));
        // Stepping back 3607 seconds, an hour and seven seconds, from 28 December 2025 at 23:59:59
        // gives 3000 names whose times of day all differ, so most labels are full dates longer
        // than the first rows' "Today" ones.
        for (int i = 0; i < 3000; ++i)
            names << SaleRecord::name(longest.addSecs(-qint64(i) * 3607));
        for (const QString& name : names) writeFile(folder.filePath(name), "x");
        // The empty Show Last text lists every file.
        const QList<HistoryRow> rows = TransactionList::list(folder.path(), "", false, kNow);
        QCOMPARE(rows.size(), names.size());
        // Sorting descending gives the newest-first order that list returns.
        std::sort(names.begin(), names.end(), std::greater<>());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].name, names[i]);
            QCOMPARE(rows[i].label,
                     TransactionList::label(
                         platform::Clock::fromTotalSeconds(platform::Val(names[i])), kNow));
            // A view built from utf16() reads up to the first NUL, so it equals the label only if
            // the label's buffer ends exactly at its length and does not run into another row's
            // text.
            QCOMPARE(QStringView(rows[i].label.utf16()), QStringView(rows[i].label));
            QCOMPARE(QStringView(rows[i].name.utf16()), QStringView(rows[i].name));
        }
    }

    // The folder itself: hidden files and sub-folders give no rows and take no places, whatever
    // order the file system lists them in.
    void listsTheFolderByName() {
        TempAppFolder app;
        const QDir folder(SaleRecord::folder());
        const QStringList items = tenDaysAndToday();
        // Files are written newest first, so the test does not depend on the order they were made
        // in.
        for (const QString& name : reversed(items)) writeFile(folder.filePath(name), "x");
        // The sub-folder is named as the newest sale and the hidden file sorts after every name;
        // "2" must still list the 11:00 and 10:00 sales, so neither takes a place.
        QVERIFY(folder.mkdir(sale(3, 15, 11, 30)));
        writeFile(folder.filePath(".zz-hidden"), "x");
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "2", false, kNow)),
                 QStringList({sale(3, 15, 11), sale(3, 15, 10)}));
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "3", false, kNow)),
                 reversed(items.mid(10)));
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "", false, kNow)), reversed(items));
        // A fraction lists one sale more.
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "0.5", false, kNow)),
                 QStringList{sale(3, 15, 11)});
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "1.5", false, kNow)),
                 QStringList({sale(3, 15, 11), sale(3, 15, 10)}));
        // Today-only lists all three of today's sales although the count is 1.
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "1", true, kNow)),
                 reversed(items.mid(10)));
    }

    // A link is what it leads to: a link to a folder gives no row, a link to a record does.
    void linksCountAsWhatTheyLeadTo() {
        TempAppFolder app;
        const QDir folder(SaleRecord::folder());
        writeFile(folder.filePath(sale(3, 15, 9)), "x");
        QVERIFY(folder.mkdir("sub"));
        // The link named as the 10:00 sale leads to a folder, and the one named as the 11:00 sale
        // leads to the 9:00 record.
        QVERIFY(QFile::link(folder.filePath("sub"), folder.filePath(sale(3, 15, 10))));
        QVERIFY(QFile::link(folder.filePath(sale(3, 15, 9)), folder.filePath(sale(3, 15, 11))));
        QCOMPARE(namesOf(TransactionList::list(folder.path(), "", false, kNow)),
                 QStringList({sale(3, 15, 11), sale(3, 15, 9)}));
    }

    // A folder of records that cannot be read is told with what stands in its place or the
    // system's reason, never taken for a shop without sales; a folder not made yet is none.
    void folderThatCannotBeReadIsTold_data() {
        // spoiltFolderRows adds the "kind" column and its own rows; the two added here expect no
        // message.
        spoiltFolderRows();
        QTest::newRow("nothing there") << "nothing";
        QTest::newRow("a folder") << "folder";
    }
    void folderThatCannotBeReadIsTold() {
        QFETCH(QString, kind);
        const PermissionsEnforced enforced;
        TempAppFolder app;
        // Only the "folder" kind creates this path with a record in it; "nothing" leaves it
        // absent.
        const QString folder = app.file("Transactions");
        QString told;
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(folder));
            writeFile(folder + '/' + sale(3, 15, 9), "x");
        } else if (kind != "nothing") {
            told = spoilFolder(folder, kind);
        }
        // The starting text shows whether list writes unreadable: for the two rows added here list
        // must empty it.
        QString unreadable = "not told";
        const QList<HistoryRow> rows = TransactionList::list(folder, "", false, kNow, &unreadable);
        // Restored before the comparisons, which return early on failure, so the temporary folder
        // is not left spoiled.
        restoreSpoiltFolder(folder);
        QCOMPARE(unreadable, told);
        QCOMPARE(namesOf(rows), kind == "folder" ? QStringList{sale(3, 15, 9)} : QStringList());
    }

    // The folder's names in the order their strings sort, whatever their bytes: names that
    // share long beginnings, one the start of another, signs, blanks, cases, hidden names and
    // folders, and (read apart) names whose UTF-8 bytes order otherwise than their strings.
    // Every row's texts stay its own when another row's change.
    void listsTheFolderInTheStringsOrder() {
        const auto check = [](const QStringList& files, const QStringList& folders) {
            TempAppFolder app;
            const QDir folder(SaleRecord::folder());
            for (const QString& name : files) writeFile(folder.filePath(name), "x");
            for (const QString& name : folders) QVERIFY(folder.mkdir(name));
            // rows is given the files and folders together in QString order, the order list must
            // produce from the folder.
            QStringList items = files + folders;
            std::sort(items.begin(), items.end());
            // With this test for folders, rows skips the folder names just as list skips the real
            // sub-folders.
            const auto isFolder = [&folders](const QString& name) {
                return folders.contains(name);
            };
            // Each count is given to list as text and to rows as a number; both must give equal
            // rows.
            for (const int showLast : {0, 1, 5, 9}) {
                const QList<HistoryRow> listed =
                    TransactionList::list(folder.path(), QString::number(showLast), false, kNow);
                QCOMPARE(listed, TransactionList::rows(items, showLast, false, kNow, isFolder));
            }
            // Changes a label and a name in the copy, keeps a copy of the last label, clears the
            // list and extends that copy; before must be unchanged, its text must end at its
            // length, and a fresh listing must equal it.
            QList<HistoryRow> listed = TransactionList::list(folder.path(), "", false, kNow);
            QVERIFY(listed.size() >= 2);
            const QList<HistoryRow> before = listed;
            listed[0].label += u'x';
            listed[1].name[0] = u'#';
            QString kept = listed.constLast().label;
            listed.clear();
            kept += QStringLiteral("!");
            QCOMPARE(kept, before.constLast().label + "!");
            QCOMPARE(QStringView(before[1].label), QStringView(before[1].label.utf16()));
            QCOMPARE(TransactionList::list(folder.path(), "", false, kNow), before);
        };
        // Names built to collide in sort order: nineteen, twenty and twenty-one digit runs, a
        // sign, a thirteen-digit stray, a space, "Zz" against "zz", a tilde, a hidden name, and a
        // sale whose last digit is a dot.
        const QStringList records{sale(3, 15, 9),
                                  sale(3, 15, 9, 1),
                                  sale(3, 14, 10),
                                  "00000000000000000001",
                                  "99999999999999999999",
                                  "0000000000000000000",
                                  "000000000000000000000",
                                  "-0000000000000000001",
                                  "0000000000388",
                                  "3 notes",
                                  "Zz",
                                  "zz note",
                                  "~tmp",
                                  ".hidden",
                                  sale(3, 13, 10).chopped(1) + "."};
        // Folders named as a sale, as a digit-led name and as a hidden name must all be skipped.
        check(records, {sale(3, 15, 8), "0000000000000000sub", ".sub"});
        // A second folder adds a fullwidth character, a four-byte UTF-8 sequence and accented
        // letters, whose UTF-8 byte order and string order disagree.
        check(records + QStringList{QString(QChar(0xFF01)) + "wide",
                                    QString::fromUtf8("\xF0\x9F\x98\x80"),
                                    QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
              {"dossier"});
    }

    void redatedTimeReadsBothClockForms_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("at");
        // Rows are read as en_US dates, month first.
        const QDate day(2024, 3, 5);
        QTest::newRow("afternoon") << "3/5/2024"
                                   << "2:35 PM" << QDateTime(day, QTime(14, 35));
        // 12 PM stays hour 12 and 12 AM becomes hour 0.
        QTest::newRow("noon") << "3/5/2024"
                              << "12:30 PM" << QDateTime(day, QTime(12, 30));
        QTest::newRow("after midnight") << "3/5/2024"
                                        << "12:15 AM" << QDateTime(day, QTime(0, 15));
        QTest::newRow("evening") << "3/5/2024"
                                 << "9:05 PM" << QDateTime(day, QTime(21, 5));
        QTest::newRow("24-hour") << "3/5/2024"
                                 << "21:05" << QDateTime(day, QTime(21, 5));
        QTest::newRow("lower case pm") << "3/5/2024"
                                       << "9:05 pm" << QDateTime(day, QTime(21, 5));
        // The two-digit year 24 is read as 2024.
        QTest::newRow("two-digit year") << "3/5/24"
                                        << "9:05 AM" << QDateTime(day, QTime(9, 5));
        // An hour alone is read with zero minutes.
        QTest::newRow("no minutes") << "3/5/2024"
                                    << "7" << QDateTime(day, QTime(7, 0));
        // An empty or unreadable time gives no value, not midnight.
        QTest::newRow("no time") << "3/5/2024"
                                 << "" << QDateTime();
        QTest::newRow("letters for the time") << "3/5/2024"
                                              << "abc" << QDateTime();
        QTest::newRow("German point") << "3/5/2024"
                                      << "14.45" << QDateTime(day, QTime(14, 45));
        QTest::newRow("seconds typed") << "3/5/2024"
                                       << "14:45:30" << QDateTime(day, QTime(14, 45, 30));
        // A day off the epoch on either side, in every time zone.
        QTest::newRow("just after the epoch")
            << "1/2/1904"
            << "0:00" << QDateTime(QDate(1904, 1, 2), QTime(0, 0));
        QTest::newRow("not a date") << "99/99/99"
                                    << "2:35 PM" << QDateTime();
        QTest::newRow("letters") << "yesterday"
                                 << "2:35 PM" << QDateTime();
        // Hours above 23, minutes above 59, 13 with PM and a negative hour each give no value.
        QTest::newRow("hour out of range") << "3/5/2024"
                                           << "25:10" << QDateTime();
        QTest::newRow("minute out of range") << "3/5/2024"
                                             << "10:60" << QDateTime();
        QTest::newRow("13 PM") << "3/5/2024"
                               << "13:00 PM" << QDateTime();
        QTest::newRow("negative hour") << "3/5/2024"
                                       << "-1:00" << QDateTime();
        QTest::newRow("before the epoch") << "12/30/1903"
                                          << "11:00 PM" << QDateTime();
    }
    void redatedTimeReadsBothClockForms() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, at);
        // value_or turns a refused text into an invalid QDateTime, which the "nothing" rows
        // expect.
        QCOMPARE(TransactionList::redatedTime(date, time).value_or(QDateTime()), at);
    }

    // The re-dating dialog is filled with the locale's short date and time; confirmed unchanged,
    // its texts read back as the same minute in every locale there is, whatever its digits,
    // separators and AM/PM texts.
    void redatedTimeReadsTheDialogsTextsInEveryLocale() {
        // Times after midnight, in the small hours, at noon, in the afternoon and in the last
        // minute of a day test both halves of every locale's AM/PM texts.
        const QList<QDateTime> times{QDateTime(QDate(2026, 12, 14), QTime(0, 45)),
                                     QDateTime(QDate(2026, 12, 14), QTime(2, 45)),
                                     QDateTime(QDate(2026, 3, 5), QTime(12, 30)),
                                     QDateTime(QDate(2026, 3, 5), QTime(14, 45)),
                                     QDateTime(QDate(2026, 3, 5), QTime(23, 59))};
        QStringList misread;
        // Every locale Qt knows, not just the ones with Latin digits.
        for (const QLocale& locale : QLocale::matchingLocales(
                 QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            QLocale::setDefault(locale);
            for (const QDateTime& at : times) {
                // The texts the dialog is filled with, read back unchanged.
                const QString date = platform::Clock::shortDate(at.date());
                const QString time = platform::Clock::shortTime(at.time());
                const std::optional<QDateTime> read = TransactionList::redatedTime(date, time);
                // A missing value compares unequal to any time; misreadings are collected so one
                // run reports every locale that fails.
                if (read != at)
                    misread << QString("%1: \"%2\" \"%3\" read as %4")
                                   .arg(locale.name(), date, time,
                                        read ? read->toString(Qt::ISODate) : "nothing");
            }
        }
        // The locale is reset before QVERIFY2, which returns on failure and would otherwise leave
        // the last locale of the loop in place.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join(u'\n')));
    }
};

// Builds a main that runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TransactionListTest)
#include "TransactionListTest.moc"
