#pragma once

#include <QString>

class Main;
class QWidget;

// The File menu's Export..., Export Selected..., Import... and Print... of the main window: the
// file and print dialogs, the progress of a long import and what the user is told; the work
// itself is InventoryCsv's, InventoryImport's and InventoryListLayout's.
class ExchangeCommands {
public:
    // Every named item of every category, to a file the user chooses.
    static void exportAll(QWidget* parent);
    // The selected rows of the main window's list, top to bottom.
    static void exportSelected(Main& main);
    // A file the user chooses, read into the store; the category pop-up and the list are
    // refreshed and the user is told what was imported and what was skipped.
    static void importFile(Main& main);
    // The main window's list, with the columns chosen in the Print Inventory dialog.
    static void printList(Main& main);

    // For tests: where a print goes instead of a printer (a PDF file).
    static inline QString printOutputFileForTesting;
    // How long an import runs before its progress shows, in milliseconds.
    static inline int progressDelayMs = 1000;
};
