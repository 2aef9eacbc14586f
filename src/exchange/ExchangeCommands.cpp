/*
 * Menu commands that move the inventory between the item store and CSV files and print the
 * inventory list. Export writes either every category read from the store or the selected rows of
 * the main list, and import decodes a chosen file and runs it under a progress dialog. Printing
 * lays out every listed row with the columns picked in the print options. Both exports pick and
 * check the target file before doing any work. Problems reach the user through `tell`, and each
 * command that needs the store returns with a message when `Globals::thedatabase` is empty.
 */
#include "exchange/ExchangeCommands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

#include "exchange/InventoryCsv.h"
#include "exchange/InventoryImport.h"
#include "exchange/InventoryListLayout.h"
#include "exchange/PrintInventory.h"
#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/widgets/PrinterCanvas.h"
#include "pos/ReceiptLayout.h"
#include "shell/cListbox.h"
#include "store/FileBounds.h"
#include "store/FileTypes.h"
#include "store/Globals.h"

namespace {

// The file-type key that gives the name filter of both the export and the import dialogs.
const QString kCsv = QStringLiteral("CSV");

// Beeps before showing the message; it returns void, so callers can write `return tell(...)` to
// report and leave in one step.
void tell(const QString& text) {
    platform::Alerts::beep();
    platform::Alerts::message(text);
}

// The file the export goes to, "" when the user cancels or picks a file the export may not
// replace (told at once: the work of reading the store would be lost).
QString chooseExportFile(QWidget* parent) {
    const QString proposed =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("Items Export.csv"));
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), proposed,
                                                      FileTypes::nameFilter(kCsv));
    // An empty path means the dialog was cancelled and is passed on as it stands.
    if (path.isEmpty()) return path;
    // Checked before the store is read, so a refused target is reported before any export work is
    // done.
    if (const QString refused = InventoryCsv::refusedTarget(path); !refused.isEmpty()) {
        tell(refused);
        return QString();
    }
    return path;
}

// A row's cells in ResultRow order.
QStringList rowCells(const cListbox& list, int row) {
    QStringList cells;
    cells.reserve(ResultRow::ColumnCount);
    // Every column from 0 to ColumnCount - 1 is read, so indexes such as ResultRow::PlainPrice and
    // ResultRow::Name match their positions.
    for (int column = 0; column < ResultRow::ColumnCount; ++column) cells << list.cell(row, column);
    return cells;
}

void writeExport(const QString& path, const QByteArray& bytes) {
    if (const QString problem = InventoryCsv::write(path, bytes); !problem.isEmpty()) tell(problem);
}

}  // namespace

void ExchangeCommands::exportAll(QWidget* parent) {
    const QString path = chooseExportFile(parent);
    if (path.isEmpty()) return;
    // A local copy of the shared pointer keeps the database alive for the whole export.
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db) return tell(QStringLiteral("The item database is not open."));
    QStringList unread;
    // Categories that fail to read are collected in `unread` rather than stopping the export; the
    // file holds the rest, and the names are told after it is written.
    const QByteArray bytes = InventoryCsv::exportAll(*db, Globals::categoryEntries(), &unread);
    writeExport(path, bytes);
    if (!unread.isEmpty())
        tell(QStringLiteral("These categories could not be read and are not in the export: %1.")
                 .arg(unread.join(QStringLiteral(", "))));
}

void ExchangeCommands::exportSelected(Main& main) {
    const QString path = chooseExportFile(&main);
    if (path.isEmpty()) return;
    cListbox& list = *main.ListBox1;
    QList<QStringList> items;
    QStringList gone;
    for (int row = 0; row < list.rowCount(); ++row) {
        // Only selected rows are exported, in list order.
        if (!list.selected(row)) continue;
        const QStringList cells = rowCells(list, row);
        // While the list shows the wholesale price the retail one is read from the item the
        // row stands for, so that the file gives back the item's own price.
        double retail = platform::Val(cells[ResultRow::PlainPrice]);
        // The item lookup happens only in wholesale mode, so only then can a row drop out as gone;
        // otherwise the shown plain price is used as it is.
        if (Globals::useWholeSale) {
            const std::optional<platform::RecordSet> item = main.listedItem(row);
            if (!item) {
                gone << cells[ResultRow::Name];
                continue;
            }
            retail = item->doubleValue(QStringLiteral("Price"));
        }
        items << InventoryCsv::listRowFields(cells, retail, main.RowTable(row));
    }
    // Written even when nothing was selected or every selected item was gone, giving a file with
    // no item rows.
    writeExport(path, InventoryCsv::file(items));
    if (!gone.isEmpty())
        tell(QStringLiteral("These items are no longer in the inventory and are not in the "
                            "export: %1.")
                 .arg(gone.join(QStringLiteral(", "))));
}

void ExchangeCommands::importFile(Main& main) {
    const QString path = QFileDialog::getOpenFileName(&main, QStringLiteral("Import"), QString(),
                                                      FileTypes::nameFilter(kCsv));
    if (path.isEmpty()) return;
    const QString shown = QFileInfo(path).fileName();
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Import, path);
    // A file that is too large is told apart from one that cannot be opened, and `read.why` fills
    // the size part of the message.
    if (read.tooLarge)
        return tell(
            QStringLiteral("\"%1\" is %2, more than an inventory list holds, and was not imported.")
                .arg(shown, read.why));
    if (!read.bytes) return tell(QStringLiteral("\"%1\" could not be opened.").arg(shown));
    // Returns nothing for bytes that are not text; the detected encoding is kept for the summary.
    const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(*read.bytes);
    if (!text)
        return tell(QStringLiteral("\"%1\" is not a text file (UTF-8 or Windows-1252) and was "
                                   "not imported.")
                        .arg(shown));
    const std::shared_ptr<platform::Database> db = Globals::thedatabase;
    if (!db) return tell(QStringLiteral("The item database is not open."));

    QProgressDialog progress(QStringLiteral("Importing \"%1\"...").arg(shown),
                             QStringLiteral("Cancel"), 0, 1000, &main);
    progress.setWindowTitle(QStringLiteral("Import"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(progressDelayMs);
    // With both turned off, reaching 1000 neither hides nor resets the dialog; it goes away only
    // at `progress.close()`.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    // Maps progress onto 0..1000: for example, 250 done of 1000 gives 250. A total of 0 leaves the
    // bar unchanged. Returning false after Cancel lets the import stop.
    const auto report = [&progress](qsizetype done, qsizetype total) {
        if (total > 0) progress.setValue(int(done * 1000 / total));
        return !progress.wasCanceled();
    };
    const InventoryImport::Outcome outcome =
        InventoryImport::run(*db, *text, report, [&main] { return main.UpdateDatabase(); });
    progress.close();

    // Read back rather than appended: while the progress showed, the window may have reloaded
    // the list and met the new entries already.
    if (outcome.committed && !outcome.newCategories.isEmpty()) main.buildCategory();
    // The pop-up's rebuild runs the search.
    main.updateCategory();
    // The summary is shown without a beep, unlike the messages sent through `tell`.
    platform::Alerts::message(InventoryImport::summary(outcome, text->encoding));
}

void ExchangeCommands::printList(Main& main) {
    PrintInventory options(&main);
    options.exec();
    // If the options dialog was not confirmed, nothing is printed.
    if (!options.btnreturned) return;

    QPrinter printer(QPrinter::HighResolution);
    bool failed = false;
    const std::unique_ptr<platform::PrinterCanvas> canvas = platform::PrinterCanvas::start(
        printer, Globals::setupstring, printOutputFileForTesting, true, &main, &failed);
    // A failure is reported, but an empty canvas without a failure returns silently.
    if (failed) return tell(QStringLiteral("The printer could not take the inventory list."));
    if (!canvas) return;

    const cListbox& list = *main.ListBox1;
    QList<QStringList> rows;
    rows.reserve(list.rowCount());
    // Every listed row is printed, not only the selected ones.
    for (int row = 0; row < list.rowCount(); ++row) rows << rowCells(list, row);
    const ReceiptStyle style = ReceiptStyle::fromSettings();
    InventoryListLayout::print(*canvas, rows, options.columns(), style.font, style.size);
}
