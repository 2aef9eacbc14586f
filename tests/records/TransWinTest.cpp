#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "platform/widgets/EdgeLocks.h"
#include "platform/widgets/MenuRegistry.h"
#include "pos/ReceiptPrint.h"
#include "records/SalesTotalsList.h"
#include "records/TransDatWin.h"
#include "records/TransWin.h"
#include "shell/Menu.h"
#include "shell/cListbox.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"
#include "support/AlertRecorder.h"
#include "support/DefaultLocale.h"
#include "support/FolderHash.h"
#include "support/FullDisk.h"
#include "support/PermissionsEnforced.h"
#include "support/PrintChecks.h"
#include "support/SpoiltFolder.h"
#include "support/TempAppFolder.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/UnwritablePlace.h"
#include "support/windows/ListModelCheck.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

using platform::Clock;

namespace {

const QDateTime kNow(QDate(2026, 3, 15), QTime(16, 0));

QDateTime at(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

// A sale of one tool and one special cost, recorded at `date`.
void recordSale(const QDateTime& date, double subTotal = 7.5) {
    SaleRecord record = SaleRecord::dated(date);
    record.lines = {{"Nut (M6) pack", "Tools", "1", "N-6", 1234.5},
                    {"Repair", "", "3", "None", -5}};
    record.paymentType = "Store Card";
    record.subTotal = subTotal;
    record.taxFees = 0.54;
    record.total = 8.04;
    record.cashTender = 10;
    record.changeDue = 1.96;
    record.netProfit = -3.25;
    writeFile(SaleRecord::path(date), record.bytes());
}

// Two sales of 3/12/2026, counted there, and that day moved to 3/13 in the Sales window, so
// that the list of uncounted sales holds their shares; false when a step failed.
bool twoSalesWhoseDayWasMoved(TempStore& store) {
    for (int hour : {10, 11}) {
        recordSale(at(12, hour));
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month})
            if (!SalesTotals::add(period, at(12, hour).date(), SalesTotals::of(4, -3.25, 0.54)))
                return false;
    }
    return SalesTotalsList::redate(SalesTotals::Period::Day, "03-12-2026", QDate(2026, 3, 13),
                                   &store.db(), [&] { return store.db().Commit(); }) ==
           SalesTotalsList::Redate::Renamed;
}

// Every write of a part of the list of uncounted sales fails with an I/O error.
void failWritesOfTheListsParts() {
    platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
        errno = EIO;
        return !temp.contains("/.uncounted.d/");
    });
}

QStringList column(const cListbox& list, int column) {
    QStringList cells;
    for (int row = 0; row < list.rowCount(); ++row) cells << list.cell(row, column);
    return cells;
}

QStringList details(const TransWin& win) {
    return {win.StaticText15->text(), win.StaticText6->text(), win.StaticText7->text(),
            win.StaticText8->text(),  win.StaticText9->text(), win.StaticText11->text(),
            win.StaticText17->text(), win.StaticText13->text()};
}

QList<bool> actionsEnabled(const TransWin& win) {
    return {win.PushButton4->isEnabled(), win.PushButton2->isEnabled(),
            win.PushButton3->isEnabled()};
}

const QStringList kCleared{"", "$0", "$0", "$0", "$0", "$0", "$0", "None"};

// The process's peak resident memory in kB since resetPeakMemory(); -1 when unknown.
qint64 peakMemoryKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Sets the peak back to what the process holds now (Linux's clear_refs).
bool resetPeakMemory() {
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush() &&
           peakMemoryKb() > 0;
}

}  // namespace

class TransWinTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> folder_;

private slots:
    void initTestCase() { Menu::instance(); }
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        folder_ = std::make_unique<TempAppFolder>();
        Clock::setNowForTesting(kNow);
        Globals::Currency = "$";
        Globals::CompanyAddress = "Main St 1";
        Globals::ShowLast = 50;
        Globals::showtoday = false;
    }
    void cleanup() {
        if (TransWin::exists()) TransWin::instance().close();
        closeProgramWindows();
        Clock::setNowForTesting(std::nullopt);
        ReceiptPrint::outputFileForTesting.clear();
        Globals::thePassword.clear();
        Globals::useInvoice = false;
        Globals::CompanyName.clear();
        folder_.reset();
    }

    // A store in place of the bare folder, with the nut the sales sold; the globals as init()
    // set them, since a new store resets them.
    std::unique_ptr<TempStore> openStore() {
        folder_.reset();
        auto store = std::make_unique<TempStore>();
        Globals::Currency = "$";
        Globals::ShowLast = 50;
        store->addCategory("Tools");
        store->addItem("Tools", "Nut (M6) pack", "N-6", 1, 5, "info::;::1::;::0.5::;::4");
        store->db().Commit();
        openMainAsAtStartUp();
        return store;
    }
    static QString nut(TempStore& store) {
        const std::optional<platform::RecordSet> row =
            store.db().SelectRows("Tools", "Name = ?", {"Nut (M6) pack"});
        return QString::number(row->intValue("Quantity")) + ' ' + row->stringValue("Description");
    }

    void hasItsControlsAndLocks() {
        TransWin& win = TransWin::instance();
        QCOMPARE(win.windowTitle(), QString("Transaction History"));
        QCOMPARE(win.size(), QSize(641, 451));
        QCOMPARE(win.minimumSize(), QSize(437, 232));
        QCOMPARE(win.ListBox2->columnCount(), 4);
        QCOMPARE(win.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(win.PushButton1->isDefault());
        QVERIFY(!win.EditField1->isVisibleTo(&win));
        QVERIFY(!win.EditField3->isVisibleTo(&win));
        QCOMPARE(actionsEnabled(win), (QList<bool>{false, false, false}));
        QCOMPARE(details(win), kCleared);

        win.resize(741, 551);
        win.Locks().update();
        QCOMPARE(win.ListBox1->geometry(), QRect(10, 10, 200, 475));
        QCOMPARE(win.ListBox2->geometry(), QRect(220, 10, 511, 326));
        QCOMPARE(win.CheckBox1->pos(), QPoint(10, 492));
        QCOMPARE(win.StaticText6->pos(), QPoint(326, 372));
        QCOMPARE(win.PushButton4->pos(), QPoint(220, 516));
        QCOMPARE(win.PushButton1->pos(), QPoint(656, 516));
    }

    // Ten sales, Show Last 3: the three newest, newest first, the newest selected and shown.
    void listsTheNewestAndShowsTheFirst() {
        for (int day = 5; day <= 14; ++day) recordSale(at(day, 10));
        Globals::ShowLast = 3;
        TransWin& win = TransWin::instance();
        checkListModel(*win.ListBox1);
        QCOMPARE(win.EditField2->text(), QString("3"));
        QCOMPARE(column(*win.ListBox1, 0),
                 QStringList({"Yesterday, 10:00:00 AM", "3/13/2026, 10:00:00 AM",
                              "3/12/2026, 10:00:00 AM"}));
        QCOMPARE(column(*win.ListBox1, 1),
                 QStringList({SaleRecord::name(at(14, 10)), SaleRecord::name(at(13, 10)),
                              SaleRecord::name(at(12, 10))}));
        QCOMPARE(win.ListBox1->listIndex(), 0);
        QCOMPARE(actionsEnabled(win), (QList<bool>{true, true, true}));
        QCOMPARE(details(win), QStringList({SaleRecord::receiptIdOf(at(14, 10)), "$7.50", "$.54",
                                            "$8.04", "$10.00", "$1.96", "$-3.25", "Store Card"}));
        QCOMPARE(column(*win.ListBox2, 0), QStringList({"Nut (M6) pack", "Repair"}));
        QCOMPARE(column(*win.ListBox2, 1), QStringList({"Tools", ""}));
        QCOMPARE(column(*win.ListBox2, 2), QStringList({"1", "3"}));
        QCOMPARE(column(*win.ListBox2, 3), QStringList({"$1,234.50", "$-5.00"}));
        QVERIFY(win.EditField1->text().startsWith("\rMain St 1\r\rReceipt: "));
        QVERIFY(
            win.EditField1->text().contains("\r   Nut (M6) pack::$1,234.50\r3 Repair::$-5.00\r"));
        QCOMPARE(win.EditField3->text(), QString::fromUtf8(readFile(SaleRecord::path(at(14, 10)))));

        // Several rows selected: the buttons stay enabled.
        win.ListBox1->setSelected(2, true);
        QCOMPARE(actionsEnabled(win), (QList<bool>{true, true, true}));
        win.ListBox1->setListIndex(-1);
        QCOMPARE(actionsEnabled(win), (QList<bool>{false, false, false}));
        QCOMPARE(details(win), kCleared);
        QCOMPARE(win.ListBox2->rowCount(), 0);
    }

    // "Transactions" that cannot be read is told at each filling of the list, with what
    // stands there or the system's reason: an empty history would read as no sales.
    void folderThatCannotBeReadIsTold_data() { spoiltFolderRows(); }
    void folderThatCannotBeReadIsTold() {
        QFETCH(QString, kind);
        const PermissionsEnforced enforced;
        const QString folder = folder_->file("Transactions");
        const QString why = spoilFolder(folder, kind);
        const QString told = QString(
                                 "The sales records in \"%1\" could not be read (%2). The "
                                 "history does not list them until they can be read.")
                                 .arg(QDir::toNativeSeparators(folder), why);
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        QCOMPARE(alerts.messages(), QStringList{told});
        QCOMPARE(win.ListBox1->rowCount(), 0);
        QCOMPARE(actionsEnabled(win), (QList<bool>{false, false, false}));
        win.CheckBox1->setChecked(true);
        QCOMPARE(alerts.messages(), QStringList({told, told}));
        restoreSpoiltFolder(folder);
        // Nothing was made in its place, nor beside a link.
        QCOMPARE(QFileInfo(folder).isSymLink(), kind == "dangling" || kind == "loop");
        QVERIFY(!QFileInfo::exists(folder_->file("drive")));
    }

    // The history and the reprint show the quantity the sale recorded, as the locale writes
    // it; only a quantity of exactly one prints as the name indented by three blanks.
    void quantityShownAsRecorded_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reprinted");
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("1") << german << "1"
                           << "1"
                           << "   Hammer";
        QTest::newRow("1.0 is one") << german << "1.0"
                                    << "1,0"
                                    << "   Hammer";
        QTest::newRow("2") << german << "2"
                           << "2"
                           << "2 Hammer";
        QTest::newRow("1.125") << german << "1.125"
                               << "1,125"
                               << "1,125 Hammer";
        QTest::newRow("2.75") << german << "2.75"
                              << "2,75"
                              << "2,75 Hammer";
        QTest::newRow("0.125") << german << "0.125"
                               << "0,125"
                               << "0,125 Hammer";
        QTest::newRow("1.125 in US English") << us << "1.125"
                                             << "1.125"
                                             << "1.125 Hammer";
    }
    void quantityShownAsRecorded() {
        QFETCH(QLocale, locale);
        QFETCH(QString, quantity);
        const DefaultLocale shown(locale);
        SaleRecord record = SaleRecord::dated(at(12, 10));
        record.lines = {{"Hammer", "Tools", quantity, "H1", 14.06}};
        record.paymentType = "Cash";
        writeFile(SaleRecord::path(at(12, 10)), record.bytes());
        TransWin& win = TransWin::instance();
        QCOMPARE(win.ListBox2->rowCount(), 1);
        QTEST(win.ListBox2->cell(0, 2), "shown");
        QFETCH(QString, reprinted);
        const QString text = win.EditField1->text();
        QVERIFY2(
            text.contains("--------------------\r" + reprinted + "::$14.06\r--------------------"),
            qPrintable(text));
    }

    // The count takes effect on Return and is stored; the window stays open.
    void showLastCommitsOnReturn() {
        for (int day = 5; day <= 14; ++day) recordSale(at(day, 10));
        TransWin& win = TransWin::instance();
        checkListModel(*win.ListBox1);
        QCOMPARE(win.ListBox1->rowCount(), 10);
        win.EditField2->setText("5");
        QCOMPARE(win.ListBox1->rowCount(), 10);
        QTest::keyClick(win.EditField2, Qt::Key_Return);
        QCOMPARE(win.ListBox1->rowCount(), 5);
        QCOMPARE(Globals::ShowLast, 5);
        QVERIFY(TransWin::exists());

        win.EditField2->setText("");
        QTest::keyClick(win.EditField2, Qt::Key_Enter);
        QCOMPARE(win.ListBox1->rowCount(), 10);
        QCOMPARE(Globals::ShowLast, 0);
    }

    // The count is read as the locale writes it: "1.000" in German lists a thousand sales.
    void showLastReadsAGermanThousand() {
        const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
        // Only the names count for the listing: empty files stand for the older sales.
        for (int minute = 0; minute < 1005; ++minute)
            writeFile(SaleRecord::path(at(1, 0).addSecs(60 * minute)), QByteArray());
        recordSale(at(14, 10));
        TransWin& win = TransWin::instance();
        QCOMPARE(win.ListBox1->rowCount(), 50);
        win.EditField2->setText("1.000");
        QTest::keyClick(win.EditField2, Qt::Key_Return);
        QCOMPARE(win.ListBox1->rowCount(), 1000);
        QCOMPARE(Globals::ShowLast, 1000);
    }

    // A text that reads as no whole count is refused with a beep and the message every
    // whole-number field gives, and the count in force shown again: a fraction lists no other
    // number of sales, and a number that reads two ways is told with both readings.
    void showLastRefusesWhatIsNoCount_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        const QString whole = "The Show Last count must be a whole number. It is left as it was.";
        QTest::newRow("letters") << "en_US"
                                 << "letters" << whole;
        QTest::newRow("trailing letters") << "en_US"
                                          << "2x" << whole;
        QTest::newRow("a half, German") << "de_DE"
                                        << "0,5" << whole;
        QTest::newRow("one and a half") << "en_US"
                                        << "1.5" << whole;
        QTest::newRow("two ways, French") << "fr_FR"
                                          << "1.000"
                                          << "\"1.000\" reads two ways: as 1 or as 1000. " + whole;
    }
    void showLastRefusesWhatIsNoCount() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        const DefaultLocale typedIn{QLocale(locale)};
        for (int day = 5; day <= 14; ++day) recordSale(at(day, 10));
        Globals::ShowLast = 4;
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.EditField2->setText(typed);
        QTest::keyClick(win.EditField2, Qt::Key_Return);
        QCOMPARE(win.EditField2->text(), QString("4"));
        QCOMPARE(Globals::ShowLast, 4);
        QCOMPARE(win.ListBox1->rowCount(), 4);
        QCOMPARE(alerts.events, (QStringList{"beep", "message: " + told}));
    }

    void todayOnlyIsStoredAndFilters() {
        recordSale(at(14, 10));
        recordSale(at(15, 9));
        recordSale(at(15, 11));
        // A clock set wrong: a later sale hides none of today's.
        recordSale(at(20, 10));
        Globals::ShowLast = 1;
        TransWin& win = TransWin::instance();
        checkListModel(*win.ListBox1);
        QCOMPARE(win.ListBox1->rowCount(), 1);
        win.CheckBox1->click();
        QVERIFY(Globals::showtoday);
        QCOMPARE(column(*win.ListBox1, 0),
                 QStringList({"Today, 11:00:00 AM", "Today, 9:00:00 AM"}));

        // The next opening starts ticked.
        win.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TransWin& again = TransWin::instance();
        QVERIFY(again.CheckBox1->isChecked());
        QCOMPARE(again.ListBox1->rowCount(), 2);

        // No sale today: an empty list, nothing to act on.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 17), QTime(12, 0)));
        again.CheckBox1->click();
        again.CheckBox1->click();
        QCOMPARE(again.ListBox1->rowCount(), 0);
        QCOMPARE(actionsEnabled(again), (QList<bool>{false, false, false}));
        QCOMPARE(details(again), kCleared);
    }

    // A record removed since the list was filled: nothing of the sale shown before stays to be
    // reprinted under this row's date.
    void vanishedRecordClearsTheDetails() {
        recordSale(at(13, 10));
        recordSale(at(14, 10), 99);
        TransWin& win = TransWin::instance();
        QCOMPARE(win.StaticText6->text(), QString("$99.00"));
        QVERIFY(QFile::remove(SaleRecord::path(at(13, 10))));
        win.ListBox1->setListIndex(1);
        QCOMPARE(details(win), kCleared);
        QVERIFY(win.EditField1->text().isEmpty());
        QVERIFY(win.EditField3->text().isEmpty());
        QCOMPARE(win.ListBox2->rowCount(), 0);
        QCOMPARE(actionsEnabled(win), (QList<bool>{true, true, false}));
    }

    // A record larger than any sale writes is listed but never read whole, so the history
    // opens in bounded memory; its details say it is too large, Print stays off, and undo and
    // re-date refuse it. A pipe named like a record is kept as a record that cannot be read.
    void recordThatNoSaleWroteIsListedAndRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("200 MB") << "large";
        QTest::newRow("named pipe") << "pipe";
    }
    void recordThatNoSaleWroteIsListedAndRefused() {
        QFETCH(QString, kind);
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(12, 10));
        const QString odd = SaleRecord::name(at(14, 10));
        const QStringList names{odd, SaleRecord::name(at(12, 10))};
        if (kind == "pipe")
            makePipe(SaleRecord::path(odd));
        else
            makeSparseFile(SaleRecord::path(odd), qint64(200) * 1000 * 1000, "Receipt: X\r");
        if (!resetPeakMemory()) QSKIP("no way to read or reset the peak memory here");
        const qint64 before = peakMemoryKb();
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();

        QVERIFY2(peakMemoryKb() - before < 64 * 1024,
                 qPrintable(QString("the history took %1 kB").arg(peakMemoryKb() - before)));
        QCOMPARE(column(*win.ListBox1, 1), names);
        QCOMPARE(win.ListBox1->listIndex(), 0);
        QCOMPARE(win.StaticText15->text(),
                 kind == "large" ? QString("This record is too large to show.") : QString());
        QCOMPARE(win.ListBox2->rowCount(), 0);
        QVERIFY(win.EditField3->text().isEmpty());
        QCOMPARE(actionsEnabled(win), (QList<bool>{true, true, false}));

        win.PushButton4->click();
        QCOMPARE(alerts.messages(), QStringList{"These records could not be read, so they were "
                                                "kept and nothing of them was undone: "
                                                "3/14/2026 @ 10:00:00 AM."});
        alerts.events.clear();
        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText("3/13/2026");
            dates->EditField2->setText("9:00 AM");
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        QVERIFY(answer.seen);
        QCOMPARE(alerts.messages(),
                 QStringList{"The sale could not be re-dated, so nothing of it was changed: " +
                             QString(kind == "large" ? "its record is larger than any sale's."
                                                     : "its record could not be read (Not a "
                                                       "regular file).")});

        QCOMPARE(column(*win.ListBox1, 1), names);
        QCOMPARE(QFileInfo(SaleRecord::path(odd)).size(),
                 kind == "large" ? qint64(200) * 1000 * 1000 : 0);
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
        QVERIFY(peakMemoryKb() - before < 64 * 1024);
    }

    void fileCloseClosesTheWindow() {
        TransWin& win = TransWin::instance();
        win.show();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        platform::MenuRegistry::instance().updateItems();
        QVERIFY(MenuItem("FileClose")->isEnabled());
        platform::MenuRegistry::instance().dispatch("FileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TransWin::exists());
    }

    // OK unchanged on a sale at 2:35:47 PM: the sale moves to 2:35 PM sharp, the row index stays
    // selected, the totals files are not touched and nothing is said (the day is the same).
    void redatingRenamesToTheTypedMinute() {
        recordSale(at(13, 10));
        recordSale(at(14, 14, 35, 47));
        recordSale(at(15, 9));
        const SalesTotals sold = SalesTotals::of(4, 3.25, 0.54);
        QVERIFY(SalesTotals::add(SalesTotals::Period::Day, at(14, 0).date(), sold));
        const QString dailyFile = SalesTotals::file(SalesTotals::Period::Day, at(14, 0).date());
        const QByteArray daily = readFile(dailyFile);
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        checkListModel(*win.ListBox1);
        win.ListBox1->setListIndex(1);

        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            QVERIFY(dates);
            QCOMPARE(dates->EditField1->text(), QString("3/14/2026"));
            QCOMPARE(dates->EditField2->text(), QString("2:35 PM"));
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        QVERIFY(answer.seen);
        QCOMPARE(filesIn(SaleRecord::folder()),
                 QStringList({SaleRecord::name(at(13, 10)), SaleRecord::name(at(14, 14, 35)),
                              SaleRecord::name(at(15, 9))}));
        QCOMPARE(win.ListBox1->listIndex(), 1);
        QCOMPARE(win.ListBox1->text(), QString("Yesterday, 2:35:00 PM"));
        QCOMPARE(readFile(dailyFile), daily);
        QVERIFY(alerts.events.isEmpty());
    }

    // The dialog filled in the locale's own forms and confirmed unchanged keeps the minute:
    // other separators, AM/PM texts before the hour or in other words, other digits.
    void redatingUnchangedKeepsTheMinuteInTheLocalesForms_data() {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"da_DK", "fi_FI", "ko_KR", "es_US", "el_GR", "ar_SA"})
            QTest::newRow(locale) << locale;
    }
    void redatingUnchangedKeepsTheMinuteInTheLocalesForms() {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        recordSale(at(14, 14, 45, 12));
        TransWin& win = TransWin::instance();
        QString shown;
        ModalAnswer answer([&shown](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            shown = dates->EditField1->text() + " " + dates->EditField2->text();
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        QVERIFY(answer.seen);
        QVERIFY2(filesIn(SaleRecord::folder()) == QStringList{SaleRecord::name(at(14, 14, 45))},
                 qPrintable(shown));
    }

    // A sale moved to the next day takes its units, net profit and taxes along from the old
    // day's totals to the new day's, without a word; the month is the same and stays. The row
    // index stays selected, now showing another sale.
    void redatingToAnotherDayMovesTheTotals() {
        recordSale(at(13, 10));
        recordSale(at(14, 10));
        const SalesTotals sold = SalesTotals::of(4, -3.25, 0.54);
        QVERIFY(SalesTotals::add(SalesTotals::Period::Day, at(13, 0).date(), sold));
        QVERIFY(SalesTotals::add(SalesTotals::Period::Month, at(13, 0).date(), sold));
        const QString oldDay = SalesTotals::file(SalesTotals::Period::Day, at(13, 0).date());
        const QString month = SalesTotals::file(SalesTotals::Period::Month, at(13, 0).date());
        const QByteArray monthTotals = readFile(month);
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setListIndex(1);
        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText("3/15/2026");
            dates->EditField2->setText("12:15 AM");
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        QCOMPARE(filesIn(SaleRecord::folder()),
                 QStringList({SaleRecord::name(at(14, 10)), SaleRecord::name(at(15, 0, 15))}));
        QCOMPARE(column(*win.ListBox1, 0),
                 QStringList({"Today, 12:15:00 AM", "Yesterday, 10:00:00 AM"}));
        QCOMPARE(win.ListBox1->listIndex(), 1);
        QCOMPARE(readFile(oldDay), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(SalesTotals::path(SalesTotals::Period::Day, at(15, 0).date())),
                 QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(readFile(month), monthTotals);
        QCOMPARE(filesIn(QFileInfo(oldDay).path()),
                 QStringList({QFileInfo(oldDay).fileName(),
                              SalesTotals::name(SalesTotals::Period::Day, at(15, 0).date())}));
        QVERIFY(alerts.events.isEmpty());
    }

    // Cancel, a date that is no date, a time that is no time, and a minute another sale
    // already has: no name changes. A text that names no date or time is told with a beep, and
    // the dialog stays open for it (here it is then cancelled).
    void redatingThatCannotBeDoneChangesNothing_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("told");
        QTest::newRow("cancel") << "3/14/2026"
                                << "9:00 AM" << false << "";
        QTest::newRow("not a date") << "99/99/99"
                                    << "9:00 AM" << true << "Problem: \"99/99/99\" is not a date!";
        QTest::newRow("letters") << "soon"
                                 << "9:00 AM" << true << "Problem: \"soon\" is not a date!";
        QTest::newRow("out of range")
            << "3/14/2026"
            << "25:70" << true << "Problem: \"25:70\" is not a time of day!";
        QTest::newRow("letters for the time")
            << "3/14/2026"
            << "abc" << true << "Problem: \"abc\" is not a time of day!";
        QTest::newRow("no time") << "3/14/2026"
                                 << "" << true << "Problem: \"\" is not a time of day!";
        QTest::newRow("another sale's minute") << "3/15/2026"
                                               << "9:00 AM" << true << "";
    }
    void redatingThatCannotBeDoneChangesNothing() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, ok);
        recordSale(at(14, 10));
        recordSale(at(15, 9));
        const QStringList before = filesIn(SaleRecord::folder());
        const QByteArray older = readFile(SaleRecord::path(at(14, 10)));
        const QByteArray newer = readFile(SaleRecord::path(at(15, 9)));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setListIndex(1);
        QFETCH(QString, told);
        bool stayedOpen = false;
        ModalAnswer answer([&](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText(date);
            dates->EditField2->setText(time);
            (ok ? dates->PushButton1 : dates->PushButton2)->click();
            stayedOpen = dates->isVisible();
        });
        win.ListBox1_DoubleClick();
        QVERIFY(answer.seen);
        QCOMPARE(filesIn(SaleRecord::folder()), before);
        QCOMPARE(readFile(SaleRecord::path(at(14, 10))), older);
        QCOMPARE(readFile(SaleRecord::path(at(15, 9))), newer);
        QCOMPARE(column(*win.ListBox1, 0),
                 QStringList({"Today, 9:00:00 AM", "Yesterday, 10:00:00 AM"}));
        QCOMPARE(stayedOpen, !told.isEmpty());
        const QStringList alertsWanted =
            told.isEmpty() ? QStringList() : QStringList{"beep", "message: " + told};
        QCOMPARE(alerts.events, alertsWanted);
    }

    // The time as German writes it, "14.45", files the sale at 14:45; "14h45" and seconds typed
    // are read as written too.
    void redatingReadsTheTimeAsWritten_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("filed");
        QTest::newRow("German point") << "14.45" << at(14, 14, 45);
        QTest::newRow("h") << "14h45" << at(14, 14, 45);
        QTest::newRow("seconds") << "14:45:30" << at(14, 14, 45, 30);
    }
    void redatingReadsTheTimeAsWritten() {
        QFETCH(QString, time);
        QFETCH(QDateTime, filed);
        const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
        recordSale(at(14, 10));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        ModalAnswer answer([&time](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField2->setText(time);
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        QVERIFY(answer.seen);
        QCOMPARE(filesIn(SaleRecord::folder()), QStringList{SaleRecord::name(filed)});
        QVERIFY(alerts.events.isEmpty());
    }

    // Rows 0 and 2 of three selected: both sales taken back, the middle one left; no message.
    void undoTakesTheSelectedSalesBack() {
        const std::unique_ptr<TempStore> store = openStore();
        const SalesTotals sold = SalesTotals::of(4, -3.25, 0.54);
        for (int day : {10, 11, 12}) {
            recordSale(at(day, 10));
            QVERIFY(SalesTotals::add(SalesTotals::Period::Day, at(day, 10).date(), sold));
            QVERIFY(SalesTotals::add(SalesTotals::Period::Month, at(day, 10).date(), sold));
        }
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setSelected(0, true);
        win.ListBox1->setSelected(2, true);

        win.PushButton4->click();

        const QStringList left{SaleRecord::name(at(11, 10))};
        QCOMPARE(column(*win.ListBox1, 1), left);
        QCOMPARE(filesIn(store->file("Transactions")), left);
        QCOMPARE(nut(*store), QString("7 info::;::1::;::0.5::;::2"));
        // The units of the nut and the special cost, the negative net profit given back.
        QCOMPARE(readFile(store->file("Revenue/Daily/03-12-2026")), QByteArray("0\r0\r0\r"));
        QCOMPARE(readFile(store->file("Revenue/Daily/03-11-2026")), QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(readFile(store->file("Revenue/Monthly/03-2026")), QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(alerts.events, QStringList());
    }

    // A day whose totals file is gone (re-dated or deleted in the Sales window): the undo and
    // the re-dating of its sales leave it so, make no file for it and say so, naming the day;
    // the month is done as ever.
    void undoAndRedatingTellTheDayLeftAsItWas() {
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(11, 10));
        recordSale(at(12, 10));
        QVERIFY(SalesTotals::add(SalesTotals::Period::Month, at(11, 10).date(),
                                 SalesTotals::of(8, -6.5, 1.08)));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setSelected(0, true);

        win.PushButton4->click();

        QCOMPARE(column(*win.ListBox1, 1), QStringList{SaleRecord::name(at(11, 10))});
        QCOMPARE(nut(*store), QString("6 info::;::1::;::0.5::;::3"));
        QCOMPARE(readFile(store->file("Revenue/Monthly/03-2026")), QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(alerts.messages(),
                 QStringList{"The sale of 3/12/2026 @ 10:00:00 AM was undone, but nothing was "
                             "taken off the totals of its day: there is no sales totals file of "
                             "the day 03/12/2026."});

        alerts.events.clear();
        win.ListBox1->setListIndex(0);
        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText("3/14/2026");
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();

        QCOMPARE(filesIn(SaleRecord::folder()), QStringList{SaleRecord::name(at(14, 10))});
        QCOMPARE(filesIn(store->file("Revenue/Daily")), QStringList());
        QCOMPARE(readFile(store->file("Revenue/Monthly/03-2026")), QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(alerts.messages(),
                 QStringList{"The sale of 3/11/2026 @ 10:00:00 AM was re-dated, but the totals "
                             "of its day were not moved to the day 03/14/2026: there is no sales "
                             "totals file of the day 03/11/2026."});
    }

    // A totals folder this user may not write refuses the undo and the re-dating before
    // anything of them changes, and the user is told why, the folder named.
    void undoAndRedatingRefusedWhereTheTotalsMayNotBeWritten() {
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(12, 10));
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month})
            QVERIFY(SalesTotals::add(period, at(12, 10).date(), SalesTotals::of(4, -3.25, 0.54)));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setListIndex(0);
        win.ListBox1->setSelected(0, true);
        // The folder every change finds made, whatever becomes of it.
        { const SaleJournal::Lock lock; }
        const UnwritablePlace locked(store->file("Revenue/Daily"), UnwritablePlace::How::ReadOnly);
        const QStringList before = folderHash(store->path());
        const QString why = "the folder \"" + store->file("Revenue/Daily") +
                            "\" cannot be written by this user (" +
                            QString::fromLocal8Bit(std::strerror(EACCES)) + ").";
        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText("3/14/2026");
            dates->PushButton1->click();
        });
        {
            const PermissionsEnforced enforced;
            if (!locked.refused())
                QSKIP("this user may write where it may not (root): the system never refuses");
            win.PushButton4->click();
            win.ListBox1_DoubleClick();
        }

        QCOMPARE(column(*win.ListBox1, 1), QStringList{SaleRecord::name(at(12, 10))});
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
        QCOMPARE(folderHash(store->path()), before);
        QCOMPARE(
            alerts.messages(),
            QStringList({"The sale of 3/12/2026 @ 10:00:00 AM could not be undone, so "
                         "nothing of it was changed: " +
                             why,
                         "The sale could not be re-dated, so nothing of it was changed: " + why}));
    }

    // A category whose name holds parentheses: its item is found, restocked and its sales
    // lowered, and the history showed the sale with its whole category.
    void undoRestocksAnItemOfACategoryWithParentheses() {
        const std::unique_ptr<TempStore> store = openStore();
        store->addCategory("Shirts (kids)");
        store->addItem("Shirts (kids)", "Tee (red)", "T-1", 8, 4, "info::;::1::;::0.5::;::3");
        store->db().Commit();
        SaleRecord record = SaleRecord::dated(at(12, 10));
        record.lines = {{"Tee (red)", "Shirts (kids)", "2", "T-1", 16}};
        record.subTotal = record.total = record.cashTender = 16;
        writeFile(SaleRecord::path(record.date), record.bytes());
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month})
            QVERIFY(SalesTotals::add(period, record.date.date(), SalesTotals{2, 0, 0}));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        QCOMPARE(column(*win.ListBox2, 1), QStringList{"Shirts (kids)"});

        win.PushButton4->click();

        QCOMPARE(win.ListBox1->rowCount(), 0);
        const std::optional<platform::RecordSet> row =
            store->db().SelectRows("Shirts (kids)", "Name = ?", {"Tee (red)"});
        QVERIFY(row);
        QCOMPARE(row->intValue("Quantity"), 6);
        QCOMPARE(row->stringValue("Description"), QString("info::;::1::;::0.5::;::1"));
        QCOMPARE(alerts.events, QStringList());
    }

    // Without an item store nothing can be taken back: the sale stays listed and filed.
    void undoThatFailsKeepsTheSaleAndSaysSo() {
        recordSale(at(12, 10));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();

        win.PushButton4->click();

        QCOMPARE(column(*win.ListBox1, 1), QStringList{SaleRecord::name(at(12, 10))});
        QVERIFY(QFile::exists(SaleRecord::path(at(12, 10))));
        QCOMPARE(alerts.events,
                 (QStringList{"beep",
                              "message: Error undoing transaction. The sale of 3/12/2026 @ "
                              "10:00:00 AM could not be undone, so nothing of it was changed: "
                              "the item database is not open."}));
    }

    // An undo whose list of uncounted sales fails to be written once it has lasted is left
    // for the next start: the message names the sale by its date and time, as the list shows
    // it, and tells the file of the list that failed and the system's reason.
    void undoLeftForLaterNamesTheSaleAndTheFileThatFailed() {
        const std::unique_ptr<TempStore> store = openStore();
        QVERIFY(twoSalesWhoseDayWasMoved(*store));
        const QString part = QDir(UncountedStore::folder()).filePath("03-13-2026");
        failWritesOfTheListsParts();
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setSelected(1, true);
        win.PushButton4->click();
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(alerts.events,
                 QStringList{QString("message: The undo of this sale could not be completed now, "
                                     "nor taken back; it will be completed when Quorvel next "
                                     "starts: 3/12/2026 @ 10:00:00 AM (the list of the sales the "
                                     "totals count elsewhere could not be written: \"%1\" could "
                                     "not be written (%2)).")
                                 .arg(QDir::toNativeSeparators(part),
                                      QString::fromLocal8Bit(std::strerror(EIO)))});
    }

    // A re-dating whose list of uncounted sales fails to be written once the sale has moved
    // tells the file of the list that failed and the system's reason.
    void redatingWhoseListFailsTellsTheFileThatFailed() {
        const std::unique_ptr<TempStore> store = openStore();
        QVERIFY(twoSalesWhoseDayWasMoved(*store));
        failWritesOfTheListsParts();
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setListIndex(1);
        ModalAnswer answer([](QDialog* dialog) {
            auto* dates = qobject_cast<TransDatWin*>(dialog);
            dates->EditField1->setText("3/14/2026");
            dates->EditField2->setText("10:00 AM");
            dates->PushButton1->click();
        });
        win.ListBox1_DoubleClick();
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        QCOMPARE(alerts.events.size(), 1);
        const QString told = alerts.events.constFirst();
        const QString part = QDir::toNativeSeparators(UncountedStore::folder());
        QVERIFY2(told.startsWith("message: The sale was re-dated and its sales totals moved, but "
                                 "the list of the sales the totals count elsewhere could not be "
                                 "written (\"" +
                                 part + "/") &&
                     told.endsWith(QString("\" could not be written (%1)). It will be written when "
                                           "Quorvel next starts.")
                                       .arg(QString::fromLocal8Bit(std::strerror(EIO)))),
                 qPrintable(told));
    }

    // An undo that fails where it writes tells, with a beep, the place and the system's
    // reason, as a refused sale does: the journal's folder, a totals file that cannot be read
    // or rewritten, the records' folder, the item store's folder. The sale stays listed, filed
    // and counted as it was.
    void failedUndoNamesThePlaceAndTheReason_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("told");
        const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
        QTest::newRow("journal folder read-only")
            << ".journal"
            << "its journal could not be written to the folder \"%1/.journal\" (" + denied + ")";
        QTest::newRow("day's folder unreadable")
            << "Revenue/Daily"
            << "its sales totals file \"%1/Revenue/Daily/03-12-2026\" cannot be read (" + denied +
                   ")";
        QTest::newRow("records folder read-only")
            << "Transactions"
            << "its record could not be taken out of the folder \"%1/Transactions\" (" + denied +
                   ")";
        QTest::newRow("store's folder read-only")
            << "."
            << "the item database \"%2\" could not be changed: the folder \"%1\" cannot be "
               "written by this user (" +
                   denied + ")";
        QTest::newRow("day's file failing its rewrite")
            << "Revenue/Daily/03-12-2026"
            << "its sales totals file \"%1/Revenue/Daily/03-12-2026\" could not be written (" +
                   QString::fromLocal8Bit(std::strerror(ENOSPC)) + ")";
        // The store's own reason outlasts the statements that take the change back.
        QTest::newRow("item database on a full disk")
            << "ItemsDatabase.rsd"
            << "the item database \"%2\" could not be changed (database or disk is full The "
               "pending changes were undone by a failed statement and were not saved.)";
    }
    void failedUndoNamesThePlaceAndTheReason() {
        QFETCH(QString, place);
        QFETCH(QString, told);
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(12, 10));
        QStringList totals;
        for (const SalesTotals::Period period :
             {SalesTotals::Period::Day, SalesTotals::Period::Month}) {
            QVERIFY(SalesTotals::add(period, at(12, 10).date(), SalesTotals::of(4, -3.25, 0.54)));
            totals << SalesTotals::path(period, at(12, 10).date());
        }
        { const SaleJournal::Lock lock; }
        const QByteArray record = readFile(SaleRecord::path(at(12, 10)));
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();
        win.ListBox1->setSelected(0, true);
        const QString path = QDir::cleanPath(store->file(place));
        std::unique_ptr<UnwritablePlace> locked;
        std::unique_ptr<FullDisk> full;
        if (told.contains("disk is full")) {
            full = std::make_unique<FullDisk>(QFileInfo(path).fileName(), 1024);
            // The file layer that finds the disk full is the one a connection opens with.
            QVERIFY(store->db().Close());
            QVERIFY(store->db().Connect(path));
        } else if (told.contains("could not be written ("))
            platform::SafeFile::setBeforeReplaceHookForTesting([](const QString& temp) {
                if (!QFileInfo(temp).fileName().startsWith(".03-12-2026.")) return true;
                errno = ENOSPC;
                return false;
            });
        else if (told.contains("cannot be read"))
            QVERIFY(QFile::setPermissions(path, {}));
        else
            locked = std::make_unique<UnwritablePlace>(path, UnwritablePlace::How::ReadOnly);
        {
            const PermissionsEnforced enforced;
            if (locked && !locked->refused())
                QSKIP("this user may write where it may not: the system never refuses");
            win.PushButton4->click();
        }
        platform::SafeFile::setBeforeReplaceHookForTesting({});
        locked.reset();
        if (full) {
            QVERIFY(store->db().Close());
            full.reset();
            QVERIFY(store->db().Connect(path));
        }
        if (told.contains("cannot be read"))
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QCOMPARE(alerts.events,
                 (QStringList{"beep",
                              "message: Error undoing transaction. The sale of 3/12/2026 @ "
                              "10:00:00 AM could not be undone, so nothing of it was changed: " +
                                  told.replace("%1", QDir::toNativeSeparators(store->path()))
                                      .replace("%2", QDir::toNativeSeparators(store->db().path())) +
                                  "."}));
        QCOMPARE(column(*win.ListBox1, 1), QStringList{SaleRecord::name(at(12, 10))});
        QCOMPARE(filesIn(store->file("Transactions")), QStringList{SaleRecord::name(at(12, 10))});
        QCOMPARE(readFile(SaleRecord::path(at(12, 10))), record);
        for (const QString& file : totals) QCOMPARE(readFile(file), QByteArray("4\r-3.25\r0.54\r"));
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
        QVERIFY(!store->db().inTransaction());
        QCOMPARE(QDir(SaleJournal::folder()).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    void damagedRecordIsKeptAndReported() {
        const std::unique_ptr<TempStore> store = openStore();
        SaleRecord::folder();
        writeFile(SaleRecord::path(at(12, 10)), "Receipt: X\rNut (M6) pack(Tools:1:N-6)::1\r");
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();

        win.PushButton4->click();

        QCOMPARE(win.ListBox1->rowCount(), 1);
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
        QCOMPARE(alerts.messages().size(), 1);
        QCOMPARE(alerts.messages().first(),
                 QString("These records could not be read, so they were kept and nothing of them "
                         "was undone: 3/12/2026 @ 10:00:00 AM."));
    }

    void removeDeletesOnlyTheRecords() {
        const std::unique_ptr<TempStore> store = openStore();
        for (int day : {10, 11}) recordSale(at(day, 10));
        TransWin& win = TransWin::instance();
        win.ListBox1->setSelected(1, true);

        win.PushButton2->click();

        QCOMPARE(win.ListBox1->rowCount(), 0);
        QCOMPARE(filesIn(store->file("Transactions")), QStringList());
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
        QVERIFY(!QFile::exists(store->file("Revenue/Daily/03-11-2026")));
    }

    // A record whose removal the list of uncounted sales cannot take (the list does not read)
    // is kept with its row, and the user told which sale and why.
    void refusedRemovalKeepsTheRecordAndTellsWhy() {
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(12, 10));
        QVERIFY(QDir().mkpath(QFileInfo(UncountedSales::path()).path()));
        writeFile(UncountedSales::path(), "Quorvel uncounted 3 1 0\r2026\r");
        AlertRecorder alerts;
        TransWin& win = TransWin::instance();

        win.PushButton2->click();

        QCOMPARE(win.ListBox1->rowCount(), 1);
        QCOMPARE(filesIn(store->file("Transactions")), QStringList{SaleRecord::name(at(12, 10))});
        QCOMPARE(alerts.messages().size(), 1);
        const QString told = alerts.messages().value(0);
        QVERIFY2(told.startsWith("The record of the sale of 3/12/2026 @ 10:00:00 AM could not be "
                                 "removed, so it was kept: the list of the sales the totals "
                                 "count elsewhere, \"" +
                                 QDir::toNativeSeparators(UncountedSales::path()) +
                                 "\", cannot be read ("),
                 qPrintable(told));
    }

    void refusedPasswordChangesNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("undo") << "PushButton4";
        QTest::newRow("remove") << "PushButton2";
    }
    void refusedPasswordChangesNothing() {
        QFETCH(QString, button);
        const std::unique_ptr<TempStore> store = openStore();
        recordSale(at(12, 10));
        Globals::thePassword = PasswordHash::hash("s3cret");
        TransWin& win = TransWin::instance();
        ModalAnswer answer([](QDialog* dialog) { dialog->reject(); });

        win.findChild<QPushButton*>(button)->click();

        QVERIFY(answer.seen);
        QCOMPARE(win.ListBox1->rowCount(), 1);
        QCOMPARE(filesIn(store->file("Transactions")), QStringList{SaleRecord::name(at(12, 10))});
        QCOMPARE(nut(*store), QString("5 info::;::1::;::0.5::;::4"));
    }

    // Print... goes through the dialog and keeps no page setup; a cancelled dialog prints
    // nothing.
    void reprintGoesThroughTheDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void reprintGoesThroughTheDialog() {
        QFETCH(bool, accept);
        recordSale(at(12, 10));
        ReceiptPrint::outputFileForTesting = folder_->file("job.pdf");
        TransWin& win = TransWin::instance();
        win.show();
        ModalAnswer answer([accept](QDialog* dialog) {
            if (accept) dialog->accept();
        });

        win.PushButton3->click();

        QVERIFY(answer.seen);
        QCOMPARE(QFile::exists(ReceiptPrint::outputFileForTesting), accept);
        QVERIFY(Globals::ReceiptSetup.isEmpty());
    }

    // With invoices on and no logo the reprint is a receipt of the reprint text the details
    // built: names and amounts, the address and the date line the record keeps, no product IDs
    // and no company name.
    void reprintWithoutALogoPrintsTheReprintText() {
        recordSale(at(12, 10));
        Globals::useInvoice = true;
        Globals::logoPic = QImage();
        Globals::CompanyName = "Hardware Corner";
        ReceiptPrint::outputFileForTesting = folder_->file("job.pdf");
        TransWin& win = TransWin::instance();
        win.show();
        ModalAnswer answer([](QDialog* dialog) { dialog->accept(); });
        win.PushButton3->click();
        QVERIFY(answer.seen);

        const std::optional<QString> pdf = pdfText(ReceiptPrint::outputFileForTesting);
        if (!pdf) QSKIP("no pdftotext here to read the PDF");
        QStringList printed;
        for (const QString& line : pdf->split(u'\n'))
            if (!line.simplified().isEmpty()) printed << line.simplified();
        QStringList expected;
        for (QString line : win.EditField1->text().split(u'\r'))
            if (!line.simplified().isEmpty()) expected << line.replace("::", " ").simplified();
        QCOMPARE(printed, expected);
    }
};

QTEST_MAIN(TransWinTest)
#include "TransWinTest.moc"
