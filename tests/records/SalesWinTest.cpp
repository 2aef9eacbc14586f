#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/Num.h"
#include "platform/RecordingCanvas.h"
#include "platform/SafeFile.h"
#include "platform/widgets/MenuRegistry.h"
#include "platform/widgets/PrinterCanvas.h"
#include "records/SalesReport.h"
#include "records/SalesWin.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/SaleRecord.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/PermissionsEnforced.h"
#include "support/PrintChecks.h"
#include "support/SpoiltFolder.h"
#include "support/TempAppFolder.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

using platform::Clock;
using platform::RecordingCanvas;
using Period = SalesTotalsList::Period;

namespace {

QString daily(const QString& name) { return SalesTotalsList::folder(Period::Day) + '/' + name; }
QString monthly(const QString& name) { return SalesTotalsList::folder(Period::Month) + '/' + name; }

// A day's totals: `units` sales, `net` net profit, a tenth of it in taxes.
void writeDay(QDate day, int units, double net) {
    writeFile(daily(SalesTotals::name(Period::Day, day)),
              SalesTotals::of(units, net, net / 10).bytes());
}

QStringList column(const cListbox& list, int column) {
    QStringList cells;
    for (int row = 0; row < list.rowCount(); ++row) cells << list.cell(row, column);
    return cells;
}

// Types `text` into the Date cell of `row` and leaves it with Return.
void typeDate(SalesWin& win, int row, const QString& text) {
    win.ListBox1->setListIndex(row);
    win.ListBox1->editCell(row, 0);
    QLineEdit* editor = win.ListBox1->activeCell();
    QVERIFY(editor);
    editor->selectAll();
    if (!text.isEmpty()) QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(win.ListBox1->activeCell(), nullptr);
}

}  // namespace

class SalesWinTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void initTestCase() { Menu::instance(); }
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        folder_ = std::make_unique<TempAppFolder>();
        // A day holding the 31st: dates filled field by field from today misorder February.
        Clock::setNowForTesting(QDateTime(QDate(2025, 1, 31), QTime(12, 0)));
        Globals::Currency = "$";
        Globals::vSaleType = 0;
        Globals::limitMonth = 12;
        Globals::setupstring.clear();
    }
    void cleanup() {
        if (SalesWin::exists()) SalesWin::instance().close();
        closeProgramWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock::setNowForTesting(std::nullopt);
        SalesWin::outputFileForTesting.clear();
        Globals::thePassword.clear();
        folder_.reset();
    }

    // Thirty days over a year's end, Show Last 12: the twelve latest in date order; the label
    // holds the net profit of those twelve at once, the days left out not counted.
    void listsTheLatestDaysAndTotalsThem() {
        const QDate first(2024, 12, 20);
        for (int i = 0; i < 30; ++i) writeDay(first.addDays(i), i + 1, 10 + i);
        writeFile(daily("a note"), "1000\r1000\r1000\r");
        SalesWin& win = SalesWin::instance();
        QCOMPARE(win.windowTitle(), QString("Sales"));
        QCOMPARE(win.size(), QSize(492, 389));
        QCOMPARE(win.PopupMenu1->currentText(), QString("Daily"));
        QCOMPARE(win.EditField1->text(), QString("12"));
        QVERIFY(win.PushButton1->isDefault());
        QVERIFY(!win.PushButton3->isEnabled());
        // Four quarters fill the list to its edge, with no scrolling sideways.
        win.show();
        int widths = 0;
        for (int column = 0; column < 4; ++column) widths += win.ListBox1->columnWidth(column);
        QCOMPARE(widths, win.ListBox1->viewport()->width());

        QStringList dates;
        for (int i = 18; i < 30; ++i) dates << first.addDays(i).toString("MM/dd/yyyy");
        QCOMPARE(column(*win.ListBox1, 0), dates);
        QCOMPARE(win.ListBox1->cell(0, 1), QString("19"));
        QCOMPARE(win.ListBox1->cell(0, 2), QString("$28.00"));
        QCOMPARE(win.ListBox1->cell(0, 3), QString("$2.80"));
        // 28 + 29 + ... + 39.
        QCOMPARE(win.StaticText3->text(), QString("$402.00"));

        // One row: the listed rows; two: those two; Select All: the listed rows again.
        win.ListBox1->setListIndex(0);
        QVERIFY(win.PushButton3->isEnabled());
        QCOMPARE(win.StaticText3->text(), QString("$402.00"));
        win.ListBox1->setSelected(11, true);
        QCOMPARE(win.StaticText3->text(), QString("$67.00"));
        win.ListBox1->setFocus();
        win.ListBox1->EditSelectAll_Action();
        QCOMPARE(win.StaticText3->text(), QString("$402.00"));
        win.ListBox1->setListIndex(-1);
        QVERIFY(!win.PushButton3->isEnabled());
    }

    // Months across a year's end; the choice is kept, the refill trims with the typed text even
    // before it is committed, and the next opening comes back to the months.
    void switchingToMonthsKeepsTheChoice() {
        for (const char* name : {"02-2025", "12-2024", "01-2025", "11-2024"})
            writeFile(monthly(name), "1\r5\r0.5\r");
        writeFile(monthly("01-15-2025"), "1\r5\r0.5\r");
        SalesWin& win = SalesWin::instance();
        win.EditField1->setText("3");
        win.PopupMenu1->setCurrentIndex(1);
        QCOMPARE(Globals::vSaleType, 1);
        QCOMPARE(Globals::limitMonth, 12);
        QCOMPARE(column(*win.ListBox1, 0), QStringList({"12/2024", "01/2025", "02/2025"}));
        QCOMPARE(win.StaticText3->text(), QString("$15.00"));

        win.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!SalesWin::exists());
        SalesWin& again = SalesWin::instance();
        QCOMPARE(again.PopupMenu1->currentIndex(), 1);
        QCOMPARE(again.ListBox1->rowCount(), 4);
    }

    // Return commits the count and refills; the window stays open. The count is of periods
    // listed: a hidden file, a sub-folder and a note among the newest names take no place.
    void showLastCommitsOnReturn() {
        for (int day = 1; day <= 5; ++day) writeDay(QDate(2025, 1, day), 1, 1);
        writeFile(daily(".01-06-2025"), "1\r1\r0\r");
        QVERIFY(QDir(SalesTotalsList::folder(Period::Day)).mkdir("01-07-2025"));
        writeFile(daily("zz note"), "1\r1\r0\r");
        SalesWin& win = SalesWin::instance();
        win.show();
        QCOMPARE(win.ListBox1->rowCount(), 5);
        win.EditField1->setText("2");
        QTest::keyClick(win.EditField1, Qt::Key_Return);
        QCOMPARE(Globals::limitMonth, 2);
        QCOMPARE(column(*win.ListBox1, 0), QStringList({"01/04/2025", "01/05/2025"}));
        QCOMPARE(win.StaticText3->text(), QString("$2.00"));
        QVERIFY(SalesWin::exists() && win.isVisible());
        win.EditField1->setText("");
        QTest::keyClick(win.EditField1, Qt::Key_Enter);
        QCOMPARE(Globals::limitMonth, 0);
        QCOMPARE(win.ListBox1->rowCount(), 5);
    }

    // The count is read as the locale writes it; a text that reads as no whole number is refused
    // with a beep and the message every whole-number field gives, and the count in force is
    // shown again: a fraction keeps no other number of rows.
    void showLastReadsTheCountAsWritten_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("rows");
        QTest::newRow("German grouping") << "de_DE"
                                         << "1.000" << 1000 << "1.000" << 5;
        QTest::newRow("Arabic digit")
            << "ar_EG" << QStringLiteral("\u0662") << 2 << QStringLiteral("\u0662") << 2;
        QTest::newRow("letters") << "en_US"
                                 << "none" << 3 << "3" << 3;
        QTest::newRow("trailing letters") << "en_US"
                                          << "2x" << 3 << "3" << 3;
        QTest::newRow("a half, German") << "de_DE"
                                        << "0,5" << 3 << "3" << 3;
        QTest::newRow("one and a half") << "en_US"
                                        << "1.5" << 3 << "3" << 3;
        QTest::newRow("two ways, Polish") << "pl_PL"
                                          << "1.000" << 3 << "3" << 3;
    }
    void showLastReadsTheCountAsWritten() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        const DefaultLocale typedIn{QLocale(locale)};
        for (int day = 1; day <= 5; ++day) writeDay(QDate(2025, 1, day), 1, 1);
        Globals::limitMonth = 3;
        AlertRecorder alerts;
        SalesWin& win = SalesWin::instance();
        win.show();
        QCOMPARE(win.ListBox1->rowCount(), 3);
        win.EditField1->setText(typed);
        QTest::keyClick(win.EditField1, Qt::Key_Return);
        QTEST(Globals::limitMonth, "stored");
        QTEST(win.EditField1->text(), "shown");
        QTEST(win.ListBox1->rowCount(), "rows");
        QCOMPARE(alerts.beeps(), Globals::limitMonth == 3 ? 1 : 0);
        if (Globals::limitMonth == 3) {
            const QString twoWays = platform::TwoWaysNote(typed);
            QCOMPARE(alerts.messages(),
                     QStringList{(twoWays.isEmpty() ? QString() : twoWays + ' ') +
                                 "The Show Last count must be a whole number. It is left as it "
                                 "was."});
            QCOMPARE(twoWays.isEmpty(), locale != "pl_PL");
        }
    }

    // "Revenue/Monthly" that cannot be read is told when the months are listed, with what
    // stands there or the system's reason; the days list as ever.
    void folderThatCannotBeReadIsTold_data() { spoiltFolderRows(); }
    void folderThatCannotBeReadIsTold() {
        QFETCH(QString, kind);
        const PermissionsEnforced enforced;
        writeDay(QDate(2025, 1, 30), 2, 5);
        const QString folder = folder_->file("Revenue/Monthly");
        const QString why = spoilFolder(folder, kind);
        AlertRecorder alerts;
        SalesWin& win = SalesWin::instance();
        QCOMPARE(win.ListBox1->rowCount(), 1);
        QCOMPARE(alerts.messages(), QStringList());
        win.PopupMenu1->setCurrentIndex(1);
        restoreSpoiltFolder(folder);
        QCOMPARE(win.ListBox1->rowCount(), 0);
        QCOMPARE(alerts.messages(),
                 QStringList{QString("The monthly sales totals in \"%1\" could not be read (%2). "
                                     "The list shows none of them until they can be read.")
                                 .arg(QDir::toNativeSeparators(folder), why)});
    }

    // A heading sorts by amounts as numbers, and a refill keeps that order for its trim: the
    // periods of the largest taxes stay, ten after nine.
    void sortByTaxesKeepsTheLargest() {
        writeFile(daily("01-01-2025"), "1\r1\r10\r");
        writeFile(daily("01-02-2025"), "1\r1\r9\r");
        writeFile(daily("01-03-2025"), "1\r1\r100\r");
        Globals::limitMonth = 2;
        SalesWin& win = SalesWin::instance();
        win.ListBox1->setSortedColumn(3);
        win.ListBox1->sort();
        QCOMPARE(column(*win.ListBox1, 3), QStringList({"$9.00", "$100.00"}));
        win.EditField1->setText("2");
        QTest::keyClick(win.EditField1, Qt::Key_Return);
        QCOMPARE(column(*win.ListBox1, 3), QStringList({"$10.00", "$100.00"}));
    }

    // The file named when the list was filled takes the typed date; the list is refilled in
    // date order with the same row index selected; the month's file stays.
    void typingADateRenamesTheFile() {
        writeFile(daily("03-14-2024"), "3\r12.5\r1.25\r");
        writeFile(daily("03-16-2024"), "1\r1\r0\r");
        writeFile(monthly("03-2024"), "4\r13.5\r1.25\r");
        SalesWin& win = SalesWin::instance();
        win.show();
        // A text that is no date stays in the cell; the file keeps its name meanwhile.
        typeDate(win, 0, "someday");
        QCOMPARE(win.ListBox1->cell(0, 0), QString("someday"));
        typeDate(win, 0, "3/17/2024");
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Day)),
                 QStringList({"03-16-2024", "03-17-2024"}));
        QCOMPARE(readFile(daily("03-17-2024")), QByteArray("3\r12.5\r1.25\r"));
        QCOMPARE(column(*win.ListBox1, 0), QStringList({"03/16/2024", "03/17/2024"}));
        QCOMPARE(win.ListBox1->listIndex(), 0);
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Month)), QStringList{"03-2024"});
        QVERIFY(!win.DateChanged);
    }

    // A day moved into another month whose old month's file is gone, or whose share of the day
    // cannot be told (the month was deleted in the Sales window and made again by later sales,
    // and the day's sale, whose share lay there, does not read): the day moves, neither month
    // is made or changed, and the user is told why, the old month or the sale named. A month
    // holding less than the day still counts it: the day's share moves.
    void dayMovedFromAMonthLeftAsItWasIsTold_data() {
        QTest::addColumn<QByteArray>("march");
        QTest::addColumn<QString>("told");
        QTest::newRow("month deleted")
            << QByteArray() << "the month 03/2024 has no sales totals file";
        QTest::newRow("month deleted and made again")
            << QByteArray("1\r2\r0\r")
            << "the record of the sale of 3/31/2024 @ 10:00:00 AM, whose share of the month "
               "lies elsewhere, cannot be read";
        QTest::newRow("month holding less than the day") << QByteArray("1\r2\r0\r") << QString();
    }
    void dayMovedFromAMonthLeftAsItWasIsTold() {
        QFETCH(QByteArray, march);
        QFETCH(QString, told);
        writeFile(daily("03-31-2024"), "3\r12.5\r1.25\r");
        if (QByteArray(QTest::currentDataTag()) == "month deleted and made again") {
            // The day's sale, whose month is deleted.
            QDir().mkpath(SaleRecord::folder());
            writeFile(SaleRecord::path(QDateTime(QDate(2024, 3, 31), QTime(10, 0))), "sale");
            writeFile(monthly("03-2024"), "3\r12.5\r1.25\r");
            QCOMPARE(SalesTotalsList::remove(Period::Month, "03-2024", nullptr, {}),
                     SalesTotalsList::Removal::Removed);
        }
        if (!march.isEmpty()) writeFile(monthly("03-2024"), march);
        AlertRecorder alerts;
        SalesWin& win = SalesWin::instance();
        win.show();

        typeDate(win, 0, "4/3/2024");

        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Day)), QStringList{"04-03-2024"});
        if (told.isEmpty()) {
            QCOMPARE(readFile(monthly("03-2024")), QByteArray("-2\r-10.5\r-1.25\r"));
            QCOMPARE(readFile(monthly("04-2024")), QByteArray("3\r12.5\r1.25\r"));
            QCOMPARE(alerts.messages(), QStringList());
            return;
        }
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Month)),
                 march.isEmpty() ? QStringList() : QStringList{"03-2024"});
        if (!march.isEmpty()) QCOMPARE(readFile(monthly("03-2024")), march);
        QCOMPARE(alerts.messages(),
                 QStringList{"The sales totals were moved to 04/03/2024, but the months' totals "
                             "were left as they were: " +
                             told + "."});
    }

    // The typed date reads month/day/year as the list shows it, in German as in English.
    void typedDateReadsMonthFirstInEveryLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("German") << "de_DE";
    }
    void typedDateReadsMonthFirstInEveryLocale() {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        writeFile(daily("12-14-2026"), "3\r12.5\r1.25\r");
        writeFile(monthly("12-2026"), "3\r12.5\r1.25\r");
        SalesWin& win = SalesWin::instance();
        win.show();
        typeDate(win, 0, "12/05/2026");
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Day)), QStringList{"12-05-2026"});
        QCOMPARE(column(*win.ListBox1, 0), QStringList{"12/05/2026"});

        win.PopupMenu1->setCurrentIndex(1);
        typeDate(win, 0, "05/2026");
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Month)), QStringList{"05-2026"});
    }

    // What the cell is left with, and whether the list was refilled (a file added meanwhile
    // shows), the files staying as they were.
    void editsThatRenameNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("refilled");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QString>("locale");
        QTest::newRow("no date") << "someday"
                                 << "someday" << false << QStringList{"beep"} << "en_US";
        QTest::newRow("day first") << "14/03/2024"
                                   << "14/03/2024" << false << QStringList{"beep"} << "en_US";
        // Only the form the list shows is read: any other changes nothing, with a beep.
        QTest::newRow("German points in German")
            << "04.03.2024"
            << "04.03.2024" << false << QStringList{"beep"} << "de_DE";
        QTest::newRow("dashes") << "03-16-2024"
                                << "03-16-2024" << false << QStringList{"beep"} << "en_US";
        QTest::newRow("no typing") << ""
                                   << "03/14/2024" << false << QStringList() << "en_US";
        QTest::newRow("the same date") << "03/14/2024"
                                       << "03/14/2024" << true << QStringList() << "en_US";
        QTest::newRow("another period's date")
            << "3/16/2024"
            << "03/14/2024" << true
            << QStringList{
                   "message: There are sales totals for 03/16/2024 already. Nothing was "
                   "moved."}
            << "en_US";
    }
    void editsThatRenameNothing() {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(bool, refilled);
        QFETCH(QStringList, alerts);
        QFETCH(QString, locale);
        const DefaultLocale shown{QLocale(locale)};
        writeFile(daily("03-14-2024"), "3\r12.5\r1.25\r");
        writeFile(daily("03-16-2024"), "1\r1\r0\r");
        AlertRecorder recorder;
        SalesWin& win = SalesWin::instance();
        win.show();
        writeFile(daily("03-20-2024"), "1\r1\r0\r");
        if (typed.isEmpty()) {
            win.ListBox1->editCell(0, 0);
            QVERIFY(win.ListBox1->activeCell());
            QTest::keyClick(win.ListBox1->activeCell(), Qt::Key_Return);
            QCoreApplication::sendPostedEvents();
        } else {
            typeDate(win, 0, typed);
        }
        QCOMPARE(win.ListBox1->cell(0, 0), cell);
        QCOMPARE(win.ListBox1->rowCount(), refilled ? 3 : 2);
        QCOMPARE(readFile(daily("03-14-2024")), QByteArray("3\r12.5\r1.25\r"));
        QCOMPARE(readFile(daily("03-16-2024")), QByteArray("1\r1\r0\r"));
        QCOMPARE(recorder.events, alerts);
    }

    // The selected rows' files go and their rows with them; the others keep their order and
    // the label shows their sum. The month's file stays.
    void deleteRemovesTheSelectedPeriods() {
        for (int day = 1; day <= 5; ++day) writeDay(QDate(2025, 1, day), 1, day);
        writeFile(monthly("01-2025"), "5\r15\r1.5\r");
        SalesWin& win = SalesWin::instance();
        for (int row : {0, 2, 3}) win.ListBox1->setSelected(row, true);
        win.PushButton3->click();
        QCOMPARE(column(*win.ListBox1, 0), QStringList({"01/02/2025", "01/05/2025"}));
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Day)),
                 QStringList({"01-02-2025", "01-05-2025"}));
        QCOMPARE(filesIn(SalesTotalsList::folder(Period::Month)), QStringList{"01-2025"});
        QCOMPARE(win.StaticText3->text(), QString("$7.00"));
    }

    // A file that went meanwhile loses its row silently; one that does not read keeps its row
    // and is told with why.
    void deleteThatFailsKeepsTheRow() {
        for (int day = 1; day <= 3; ++day) writeDay(QDate(2025, 1, day), 1, day);
        AlertRecorder recorder;
        SalesWin& win = SalesWin::instance();
        QVERIFY(QFile::remove(daily("01-01-2025")));
        QVERIFY(QFile::remove(daily("01-02-2025")));
        QVERIFY(QDir().mkpath(daily("01-02-2025/inside")));
        for (int row : {0, 1, 2}) win.ListBox1->setSelected(row, true);
        win.PushButton3->click();
        QCOMPARE(column(*win.ListBox1, 0), QStringList{"01/02/2025"});
        QVERIFY(!QFile::exists(daily("01-03-2025")));
        QCOMPARE(recorder.events,
                 QStringList{QString("message: The sales totals of 01/02/2025 could not be "
                                     "deleted, so nothing was changed: its sales totals file "
                                     "\"%1\" cannot be read (Not a regular file).")
                                 .arg(QDir::toNativeSeparators(daily("01-02-2025")))});
    }

    // A deletion refused because the list of the sales the totals count elsewhere does not
    // read (its first file gone while its parts remain) keeps the row and the file and tells
    // why, naming the period as the list shows it.
    void deleteRefusedForAListThatDoesNotReadTellsWhy() {
        writeDay(QDate(2025, 1, 2), 1, 2);
        QVERIFY(QDir().mkpath(UncountedStore::folder()));
        writeFile(QDir(UncountedStore::folder()).filePath("2025"), "a part");
        AlertRecorder recorder;
        SalesWin& win = SalesWin::instance();
        win.ListBox1->setSelected(0, true);
        win.PushButton3->click();
        QCOMPARE(column(*win.ListBox1, 0), QStringList{"01/02/2025"});
        QVERIFY(QFile::exists(daily("01-02-2025")));
        QCOMPARE(recorder.events,
                 QStringList{QString("message: The sales totals of 01/02/2025 could not be "
                                     "deleted, so nothing was changed: the list \"%1\" of the "
                                     "sales the totals count elsewhere cannot be read (it is "
                                     "gone, while its parts remain in \"%2\").")
                                 .arg(QDir::toNativeSeparators(UncountedSales::path()),
                                      QDir::toNativeSeparators(UncountedStore::folder()))});
    }

    // A deletion whose list of the sales the totals count elsewhere cannot be written once the
    // file is gone tells so, with the file that failed and why; the row goes.
    void deleteWhoseListIsLeftForLaterTellsWhy() {
        writeDay(QDate(2025, 1, 2), 1, 2);
        QDir().mkpath(SaleRecord::folder());
        writeFile(SaleRecord::path(QDateTime(QDate(2025, 1, 2), QTime(10, 0))), "sale");
        const QString revenue = QFileInfo(UncountedSales::path()).absolutePath();
        platform::SafeFile::setBeforeReplaceHookForTesting([revenue](const QString& temp) {
            if (QFileInfo(temp).absolutePath() != revenue) return true;
            errno = EIO;
            return false;
        });
        AlertRecorder recorder;
        SalesWin& win = SalesWin::instance();
        win.ListBox1->setSelected(0, true);
        win.PushButton3->click();
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(win.ListBox1->rowCount(), 0);
        QVERIFY(!QFile::exists(daily("01-02-2025")));
        QCOMPARE(recorder.events,
                 QStringList{QString("message: The sales totals of 01/02/2025 were deleted, but "
                                     "the list of the sales the totals count elsewhere could not "
                                     "be written with them (\"%1\" could not be written (%2)). "
                                     "It will be written when Quorvel next starts.")
                                 .arg(QDir::toNativeSeparators(UncountedSales::path()),
                                      QString::fromLocal8Bit(std::strerror(EIO)))});
    }

    void refusedPasswordDeletesNothing() {
        writeDay(QDate(2025, 1, 1), 1, 1);
        Globals::thePassword = PasswordHash::hash("s3cret");
        SalesWin& win = SalesWin::instance();
        win.ListBox1->setListIndex(0);
        ModalAnswer answer([](QDialog* dialog) { dialog->reject(); });
        win.PushButton3->click();
        QVERIFY(answer.seen);
        QCOMPARE(win.ListBox1->rowCount(), 1);
        QVERIFY(QFile::exists(daily("01-01-2025")));
    }

    // View Sales runs the window modally until Close; the next one is made fresh.
    void viewSalesRunsItModally() {
        auto store = std::make_unique<TempStore>();
        Globals::Currency = "$";
        writeDay(QDate(2025, 1, 3), 2, 4.5);
        Main& main = openMainAsAtStartUp();
        int rows = -1;
        ModalAnswer answer([&rows](QDialog* dialog) {
            auto* win = qobject_cast<SalesWin*>(dialog);
            QVERIFY(win);
            rows = win->ListBox1->rowCount();
            win->PushButton1->click();
        });
        main.FileViewSales_Action();
        QVERIFY(answer.seen);
        QCOMPARE(rows, 1);
        QVERIFY(!SalesWin::exists());
        closeProgramWindows();
    }

    void fileCloseClosesTheWindow() {
        SalesWin& win = SalesWin::instance();
        win.show();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        platform::MenuRegistry::instance().updateItems();
        QVERIFY(MenuItem("FileClose")->isEnabled());
        platform::MenuRegistry::instance().dispatch("FileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!SalesWin::exists());
    }

    // Print... goes through the dialog and keeps no page setup; every row is printed, over as
    // many pages as it takes; a cancelled dialog prints nothing.
    void printGoesThroughTheDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void printGoesThroughTheDialog() {
        QFETCH(bool, accept);
        const QDate first(2024, 1, 1);
        for (int i = 0; i < 80; ++i) writeDay(first.addDays(i), 1, 1);
        Globals::limitMonth = 0;
        SalesWin::outputFileForTesting = folder_->file("report.pdf");
        SalesWin& win = SalesWin::instance();
        win.show();
        ModalAnswer answer([accept](QDialog* dialog) {
            if (accept) dialog->accept();
        });
        win.PushButton2->click();
        QVERIFY(answer.seen);
        QCOMPARE(QFile::exists(SalesWin::outputFileForTesting), accept);
        if (accept) QCOMPARE(pdfPages(SalesWin::outputFileForTesting), 2);
        QVERIFY(Globals::setupstring.isEmpty());
    }

    // The report's total is the label as the window shows it: right after the refill the net
    // profit of the days listed, not of those Show Last leaves out; with rows chosen, their sum.
    void reportTotalIsTheLabel_data() {
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QString>("total");
        QTest::newRow("after the refill") << QList<int>{} << "$230.00";
        QTest::newRow("two rows chosen") << QList<int>{0, 2} << "$220.00";
    }
    void reportTotalIsTheLabel() {
        QFETCH(QList<int>, chosen);
        QFETCH(QString, total);
        const QList<double> nets{100, 200, 10, 20};
        for (int i = 0; i < nets.size(); ++i) writeDay(QDate(2025, 1, i + 1), 1, nets[i]);
        Globals::limitMonth = 3;
        SalesWin::outputFileForTesting = folder_->file("report.pdf");
        SalesWin& win = SalesWin::instance();
        win.show();
        for (int row : chosen) win.ListBox1->setSelected(row, true);
        QCOMPARE(win.StaticText3->text(), total);
        ModalAnswer answer([](QDialog* dialog) { dialog->accept(); });
        win.PushButton2->click();
        QVERIFY(answer.seen);

        const std::optional<QString> text = pdfText(SalesWin::outputFileForTesting);
        if (!text) QSKIP("no pdftotext here to read the PDF");
        QVERIFY2(text->contains("Total Revenue: " + total), qPrintable(*text));
    }

    // The PDF of a report of several pages, rendered by a PDF reader when one is at hand
    // (poppler's pdftoppm), against what was recorded while it was printed.
    void pdfMatchesTheRecording() {
        QList<QStringList> rows;
        for (int i = 0; i < 70; ++i)
            rows << QStringList{QString("01/%1/2025").arg(i % 28 + 1, 2, 10, QChar('0')),
                                QString::number(i * 3), "$1,234.56", "$-12.34"};
        const QString pdf = folder_->file("report.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        std::unique_ptr<platform::PrinterCanvas> device = platform::PrinterCanvas::open(printer);
        QVERIFY(device);
        RecordingCanvas canvas(*device);
        SalesReport::print(canvas, rows, "$86,419.20");
        device.reset();
        QVERIFY(canvas.pages >= 2);
        QCOMPARE(pdfPages(pdf), canvas.pages);
        QVERIFY(canvas.find("Total Revenue: $86,419.20"));

        bool rendered = false;
        checkPdfMatches(pdf, folder_->file("page"), printer.pageRect(QPrinter::Point).topLeft(),
                        canvas, rendered);
        if (!rendered) QSKIP("no pdftoppm here to render the PDF");
    }
};

QTEST_MAIN(SalesWinTest)
#include "SalesWinTest.moc"
