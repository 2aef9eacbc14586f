#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "exchange/ExchangeCommands.h"
#include "exchange/InventoryCsv.h"
#include "exchange/InventoryListLayout.h"
#include "exchange/PrintInventory.h"
#include "inventory/Main.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/RecordingCanvas.h"
#include "platform/widgets/DialogAlerts.h"
#include "platform/widgets/PrinterCanvas.h"
#include "shell/cListbox.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/FullDisk.h"
#include "support/PermissionsEnforced.h"
#include "support/PrintChecks.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

using Answer = std::function<void(QDialog*)>;

// Answers the modal dialogs one after the other as they come up, each with the next answer in
// turn (a dialog beyond the answers is rejected), so a command that opens a dialog from
// another dialog's answer is answered whole.
class DialogAnswers : public QObject {
public:
    explicit DialogAnswers(QList<Answer> answers) : answers_(std::move(answers)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == last_) return;
            last_ = dialog;
            kinds << QString::fromLatin1(dialog->metaObject()->className());
            // Answered after this pass, so that a dialog the answer opens meets this timer again.
            Answer answer =
                answers_.isEmpty() ? Answer([](QDialog* d) { d->reject(); }) : answers_.takeFirst();
            QTimer::singleShot(0, dialog, [answer, dialog] { answer(dialog); });
        });
        timer_.start();
    }
    QStringList kinds;

private:
    QList<Answer> answers_;
    QTimer timer_;
    QPointer<QDialog> last_;
};

// The program's own message boxes, their texts kept: a box shows and is answered as the user
// meets it. Takes the alerts over for its lifetime.
class ShownAlerts : public platform::DialogAlerts {
public:
    ShownAlerts() { platform::Alerts::setSink(this); }
    ~ShownAlerts() override { platform::Alerts::setSink(nullptr); }
    void message(const QString& text) override {
        texts << text;
        DialogAlerts::message(text);
    }
    QStringList texts;
};

Answer chooseFile(const QString& path) {
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(files);
        // Typed, as the user would: selectFile leaves a field that has the focus alone.
        files->setDirectory(QFileInfo(path).absolutePath());
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QFileInfo(path).fileName());
        dialog->accept();
    };
}

Answer pressYes() {
    return [](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        box->button(QMessageBox::Yes)->click();
    };
}

Answer acceptDialog() {
    return [](QDialog* dialog) { dialog->accept(); };
}

QString csv(const QStringList& lines) { return lines.join('\r') + '\r'; }

}  // namespace

class ExchangeCommandsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempStore> store_;

    Main& mainWithItems(int count = 3) {
        store_->addCategory("Tools:0:", true);
        for (int i = 1; i <= count; ++i)
            store_->addItem("Tools", QString("Item, %1").arg(i, 3, 10, QChar('0')),
                            QString("id%1").arg(i), 10 + i, i,
                            ItemRecord::composeDetails("info", QString::number(i), "1", "2"));
        if (!store_->db().Commit()) qFatal("no commit");
        Main& main = openMainAsAtStartUp();
        main.UpdateResults();
        return main;
    }

private slots:
    void init() {
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
        Globals::rTextFont = "DejaVu Sans";
        Globals::rTextSize = 10;
        for (int k = 1; k <= 6; ++k) Globals::PrintInventoryColumns[k] = true;
        ExchangeCommands::printOutputFileForTesting = store_->file("list.pdf");
    }
    void cleanup() {
        ExchangeCommands::printOutputFileForTesting.clear();
        ExchangeCommands::progressDelayMs = 1000;
        closeProgramWindows();
        Backupthread::wait();
        store_.reset();
    }

    // The whole inventory goes to the file chosen, replacing one that is there when the user
    // says so; a cancelled dialog writes nothing.
    void exportWritesTheChosenFile_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("new file") << false << false;
        QTest::newRow("replaced file") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void exportWritesTheChosenFile() {
        QFETCH(bool, existing);
        QFETCH(bool, cancel);
        Main& main = mainWithItems();
        const QString path = store_->file("out.csv");
        if (existing) writeFile(path, "old");
        AlertRecorder alerts;
        DialogAnswers answers(cancel     ? QList<Answer>{}
                              : existing ? QList<Answer>{chooseFile(path), pressYes()}
                                         : QList<Answer>{chooseFile(path)});
        main.FileExport_Action();
        QCOMPARE(answers.kinds.value(0), QString("QFileDialog"));
        QVERIFY(alerts.events.isEmpty());
        if (cancel) {
            QVERIFY(!QFile::exists(path));
            return;
        }
        const QByteArray expected = InventoryCsv::exportAll(
            store_->db(), std::span<const QString>(Globals::categories).subspan(1));
        QCOMPARE(readFile(path), expected);
        QVERIFY(expected.contains("\"Item, 002\",Tools,info,2,2,$12.00,$2.00,$1.00,ID2\r"));
    }

    // The live database, or a file the user may not write, chosen as the target is refused, told
    // why, and left whole.
    void exportRefusesAFileItMayNotReplace_data() {
        QTest::addColumn<bool>("liveDatabase");
        QTest::addColumn<QString>("told");
        QTest::newRow("the live database") << true << "cannot be replaced";
        QTest::newRow("a read-only file")
            << false
            << "cannot be written by this user (" + QString::fromLocal8Bit(std::strerror(EACCES));
    }
    void exportRefusesAFileItMayNotReplace() {
        QFETCH(bool, liveDatabase);
        QFETCH(QString, told);
        Main& main = mainWithItems();
        const QString path = liveDatabase ? ItemSchema::livePath() : store_->file("out.csv");
        if (!liveDatabase) {
            writeFile(path, "old");
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                                    QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
        }
        const QByteArray before = readFile(path);
        AlertRecorder alerts;
        DialogAnswers answers({chooseFile(path), pressYes()});
        {
            const PermissionsEnforced enforced;
            main.FileExport_Action();
        }
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY2(alerts.messages().first().contains(told), qPrintable(alerts.messages().first()));
        QCOMPARE(readFile(path), before);
        QVERIFY(store_->db().TableExists("Tools"));
    }

    // The selected rows, top to bottom, with the item's retail price even while the list shows
    // the wholesale one.
    void exportSelectedKeepsTheRetailPrice_data() {
        QTest::addColumn<bool>("wholesale");
        QTest::newRow("retail shown") << false;
        QTest::newRow("wholesale shown") << true;
    }
    void exportSelectedKeepsTheRetailPrice() {
        QFETCH(bool, wholesale);
        Globals::useWholeSale = wholesale;
        Main& main = mainWithItems();
        QCOMPARE(main.ListBox1->rowCount(), 3);
        main.ListBox1->setSelected(0, true);
        main.ListBox1->setSelected(2, true);
        QCOMPARE(main.ListBox1->cell(2, 6), QString(wholesale ? "$3.00" : "$13.00"));
        const QString path = store_->file("selected.csv");
        DialogAnswers answers({chooseFile(path)});
        main.FileExportSelected_Action();
        QCOMPARE(QString::fromUtf8(readFile(path)),
                 csv({InventoryCsv::header().join(','),
                      "\"Item, 001\",Tools,info,1,2,$11.00,$1.00,$1.00,ID1",
                      "\"Item, 003\",Tools,info,3,2,$13.00,$3.00,$1.00,ID3"}));
    }

    // The file's items land in the store, a new category appears in the scope pop-up and the
    // user is told what was imported and what was skipped.
    void importReadsTheChosenFile() {
        Main& main = mainWithItems(1);
        const QString path = store_->file("in.csv");
        writeFile(path, csv({InventoryCsv::header().join(','), "Bolt,Fasteners,,5", "Bad,sqlite_x",
                             "Rake,tools,,1"})
                            .toUtf8());
        AlertRecorder alerts;
        DialogAnswers answers({chooseFile(path)});
        main.FileImport_Action();
        QCOMPARE(Globals::categories, QStringList({QString(), "None", "Tools:0:", "Fasteners:0:"}));
        QCOMPARE(main.PopupMenu3->itemText(main.PopupMenu3->count() - 1), QString("Fasteners"));
        QCOMPARE(main.ListBox1->rowCount(), 3);
        QCOMPARE(alerts.messages().size(), 1);
        QCOMPARE(alerts.messages().first(),
                 QString("2 items were imported.\nNew categories: Fasteners.\n1 line was "
                         "skipped:\n- A category name cannot start with \"sqlite_\": line 3\n"
                         "The file was read as UTF-8."));
        QVERIFY(!store_->db().inTransaction());
    }

    // A file that is no text is refused before anything is written.
    void importRefusesAFileThatIsNoText() {
        Main& main = mainWithItems(1);
        const QString path = store_->file("picture.csv");
        writeFile(path, QByteArray("Name,Cat\r\x89PNG\0\0\0,x\r", 18));
        AlertRecorder alerts;
        DialogAnswers answers({chooseFile(path)});
        main.FileImport_Action();
        QCOMPARE(alerts.messages().size(), 1);
        QVERIFY(alerts.messages().first().contains("is not a text file"));
        QCOMPARE(ItemStore::categoryEntries(store_->db())->size(), 2);
        QCOMPARE(Globals::categories.size(), 3);
    }

    // A file far larger than any inventory list, or a pipe, is refused unread and at once:
    // nothing is imported.
    void importRefusesAFileItCannotReadWhole_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("past its bound")
            << "huge"
            << "\"in.csv\" is larger than 256 MB, more than an inventory list holds, and was "
               "not imported.";
        QTest::newRow("a named pipe") << "pipe"
                                      << "\"in.csv\" could not be opened.";
    }
    void importRefusesAFileItCannotReadWhole() {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        Main& main = mainWithItems(1);
        const QString path = store_->file("in.csv");
        if (kind == "huge")
            makeSparseFile(path, qint64(2) << 30,
                           (InventoryCsv::header().join(',') + "\rBolt,Fasteners,,5\r").toUtf8());
        if (kind == "pipe") makePipe(path);
        AlertRecorder alerts;
        DialogAnswers answers({chooseFile(path)});
        main.FileImport_Action();
        QCOMPARE(alerts.messages(), QStringList{told});
        QCOMPARE(ItemStore::categoryEntries(store_->db())->size(), 2);
    }

    // Cancelled in its progress dialog, the import keeps what it read before, saved.
    void importCancelledKeepsWhatCameBefore() {
        Main& main = mainWithItems(1);
        ExchangeCommands::progressDelayMs = 0;
        QStringList lines{InventoryCsv::header().join(',')};
        for (int i = 1; i <= 1000; ++i) lines << QString("Item %1,Bulk").arg(i);
        const QString path = store_->file("long.csv");
        writeFile(path, csv(lines).toUtf8());
        AlertRecorder alerts;
        DialogAnswers answers({chooseFile(path), [](QDialog* dialog) {
                                   auto* progress = qobject_cast<QProgressDialog*>(dialog);
                                   QVERIFY(progress);
                                   progress->cancel();
                               }});
        main.FileImport_Action();
        QCOMPARE(answers.kinds, QStringList({"QFileDialog", "QProgressDialog"}));
        const qint64 kept = ItemStore::itemCount(store_->db(), "Bulk").value_or(-1);
        QVERIFY2(kept > 0 && kept < 1000, qPrintable(QString::number(kept)));
        QVERIFY(!store_->db().inTransaction());
        QVERIFY(alerts.messages().value(0).contains(
            QString("%1 items were imported.\nNew categories: Bulk.\nThe import was stopped")
                .arg(kept)));
        QCOMPARE(Globals::categories.last(), QString("Bulk:0:"));
    }

    // The disk fills as the import saves its items: the error box stands above the progress
    // dialog, owned by it, so OK reaches it, and the import then ends with nothing imported.
    void importOnAFullDiskTellsAboveItsProgress() {
        const QString live = QFileInfo(ItemSchema::livePath()).fileName();
        store_.reset();
        const FullDisk full(live, 256 * 1024);
        store_ = std::make_unique<TempStore>();
        Main& main = mainWithItems(1);
        ExchangeCommands::progressDelayMs = 0;
        QStringList lines{InventoryCsv::header().join(',')};
        for (int i = 1; i <= 4000; ++i)
            lines << QString("Item %1,Bulk,,1,0,1,1,1,%2").arg(i).arg(QString(100, u'x'));
        const QString path = store_->file("long.csv");
        writeFile(path, csv(lines).toUtf8());
        ShownAlerts alerts;
        // Taken while they show: the progress dialog is gone once the import returns.
        QWidget* progress = nullptr;
        QWindow* progressWindow = nullptr;
        QWidget* errorOwner = nullptr;
        QWindow* errorAbove = nullptr;
        bool errorShown = false;
        DialogAnswers answers({chooseFile(path),
                               [&](QDialog* dialog) {
                                   progress = qobject_cast<QProgressDialog*>(dialog);
                                   progressWindow = dialog->windowHandle();
                                   // The window system has not given the progress the focus
                                   // yet: the active window is still the one beneath it.
                                   QApplication::setActiveWindow(&main);
                               },
                               [&](QDialog* dialog) {
                                   errorOwner = dialog->parentWidget();
                                   errorShown = dialog->isVisible();
                                   errorAbove = dialog->windowHandle()
                                                    ? dialog->windowHandle()->transientParent()
                                                    : nullptr;
                                   auto* box = qobject_cast<QMessageBox*>(dialog);
                                   if (box && box->button(QMessageBox::Ok))
                                       box->button(QMessageBox::Ok)->click();
                               },
                               [](QDialog*) {}, acceptDialog()});
        main.FileImport_Action();

        // The progress comes to the front again once the box is answered, then the summary.
        QCOMPARE(answers.kinds, QStringList({"QFileDialog", "QProgressDialog", "QMessageBox",
                                             "QProgressDialog", "QMessageBox"}));
        QCOMPARE(alerts.texts.value(0),
                 QString("The changes could not be saved to the item database."));
        QVERIFY(progress && progressWindow);
        // Compared, not printed: both are gone by now.
        QVERIFY2(errorOwner == progress, "the box is not the progress dialog's");
        QVERIFY(errorShown);
        QVERIFY2(errorAbove == progressWindow, "the box does not stand above the progress");
        QVERIFY(alerts.texts.value(1).contains("nothing was imported"));
        QCOMPARE(ItemStore::itemCount(store_->db(), "Bulk").value_or(0), 0);
        QVERIFY(!store_->db().inTransaction());
        // Closed while the full disk still stands, as it was opened.
        closeProgramWindows();
        Backupthread::wait();
        store_.reset();
    }

    // The columns chosen are kept and printed; every row of the list is printed in its order.
    void printsTheListWithTheChosenColumns() {
        Main& main = mainWithItems(60);
        DialogAnswers answers({[](QDialog* dialog) {
                                   auto* options = qobject_cast<PrintInventory*>(dialog);
                                   QVERIFY(options);
                                   QCOMPARE(options->windowTitle(), QString("Print Inventory"));
                                   QCOMPARE(options->size(), QSize(228, 294));
                                   options->CheckBox2->setChecked(false);
                                   options->PushButton1->click();
                               },
                               acceptDialog()});
        main.FilePrint_Action();
        QCOMPARE(answers.kinds, QStringList({"PrintInventory", "QPrintDialog"}));
        QCOMPARE(Globals::PrintInventoryColumns,
                 QList<bool>({false, true, false, true, true, true, true}));
        QCOMPARE(pdfPages(ExchangeCommands::printOutputFileForTesting), 2);
    }

    // On a real printer's page, with its own font measures, the short cells of a full list
    // stay apart and inside the page, every page under its heading.
    void realPagesKeepTheColumnsApart() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(store_->file("real.pdf"));
        std::unique_ptr<platform::PrinterCanvas> device = platform::PrinterCanvas::open(printer);
        QVERIFY(device);
        platform::RecordingCanvas canvas(*device);
        QList<QStringList> rows;
        for (int i = 1; i <= 120; ++i)
            rows << QStringList{
                QString("Item %1").arg(i), "Tools", "12", "9.5", "", "7", "$1,234.50",
                QString("ID-%1").arg(i)};
        InventoryListLayout::print(canvas, rows, {true, true, true, true, true, true},
                                   "DejaVu Sans", 10);
        device.reset();
        QVERIFY(canvas.pages >= 2);
        QCOMPARE(pdfPages(store_->file("real.pdf")), canvas.pages);
        checkOnPage(canvas);
        for (int p = 1; p <= canvas.pages; ++p)
            QCOMPARE(canvas.texts(p).first().text, QString("Description"));
        checkNoOverlap(canvas);
        bool rendered = false;
        checkPdfMatches(store_->file("real.pdf"), store_->file("page"),
                        printer.pageRect(QPrinter::Point).topLeft(), canvas, rendered);
        if (!rendered) QSKIP("no pdftoppm here to render the PDF");
    }

    // Cancel in either dialog prints nothing; only OK in the first keeps the columns.
    void cancelledPrintPrintsNothing_data() {
        QTest::addColumn<bool>("optionsOk");
        QTest::newRow("options cancelled") << false;
        QTest::newRow("print dialog cancelled") << true;
    }
    void cancelledPrintPrintsNothing() {
        QFETCH(bool, optionsOk);
        Main& main = mainWithItems(2);
        DialogAnswers answers({[optionsOk](QDialog* dialog) {
            auto* options = qobject_cast<PrintInventory*>(dialog);
            QVERIFY(options);
            options->CheckBox6->setChecked(false);
            (optionsOk ? options->PushButton1 : options->PushButton2)->click();
        }});
        main.FilePrint_Action();
        QCOMPARE(answers.kinds.size(), optionsOk ? 2 : 1);
        QVERIFY(!QFile::exists(ExchangeCommands::printOutputFileForTesting));
        QCOMPARE(Globals::PrintInventoryColumns[6], !optionsOk);
    }

    // OK needs a column: with none ticked it is off, and the choice is not kept.
    void okNeedsAColumn() {
        Globals::PrintInventoryColumns =
            QList<bool>({false, false, false, false, false, true, false});
        PrintInventory options;
        QCOMPARE(options.CheckBox5->isChecked(), true);
        QCOMPARE(options.CheckBox1->isChecked(), false);
        QVERIFY(options.PushButton1->isEnabled());
        options.CheckBox5->setChecked(false);
        QVERIFY(!options.PushButton1->isEnabled());
        options.PushButton1_Action();
        QVERIFY(!options.btnreturned);
        QCOMPARE(Globals::PrintInventoryColumns[5], true);
        options.CheckBox6->setChecked(true);
        QVERIFY(options.PushButton1->isEnabled());
    }
};

QTEST_MAIN(ExchangeCommandsTest)
#include "ExchangeCommandsTest.moc"
