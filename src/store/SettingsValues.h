#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Everything the settings file stores, in the order of its sections. Fields named like a
// Globals property hold that property; the others are the main window's remembered choices.
struct SettingsValues {
    // Section 1: match-mode pop-up row, search text, result list row (-1: none).
    int popupMenu1Row = 0;
    QString searchText;
    int listBox1Row = 0;
    // Section 2: the Page Setup command's opaque setup text.
    QString setupstring;
    // Section 3: scope pop-up row; the sales window's period.
    int popupMenu3Row = 0;
    int vSaleType = 0;
    // Section 4: "AND"/"OR" pop-up row; the main window's frame, width with the pane shown.
    int popupMenu2Row = 0;
    int mainLeft = 0;
    int mainTop = 0;
    int mainWidth = 0;
    int mainHeight = 0;
    // Section 5.
    QString Currency;
    bool Cartvisible = false;
    int cartX = 0;
    int cartY = 0;
    int cartWidth = 0;
    int cartHeight = 0;
    // Section 6.
    double taxRate = 0;
    // Section 7.
    int ShowLast = 0;
    int limitResults = 0;
    int limitMonth = 0;
    bool printreceipt = false;
    bool showtoday = false;
    // Section 8.
    QString CompanyName;
    QString CompanyAddress;
    // Section 9.
    QString ReceiptSetup;
    // Section 10: result list sort column; cart list sort column.
    int listSortColumn = 0;
    int shopcartList = 0;
    // Section 11: the detail pane is collapsed.
    bool detailCollapsed = false;
    // Section 13.
    QString thePassword;
    // Section 14: the payment types, first entry first (Globals' element 1); no empty element 0.
    QStringList paymenttypes;
    // Section 15.
    bool useWholeSale = false;
    // Section 16.
    int rTextSize = 0;
    QString rTextFont;
    // Section 17.
    bool DoBackUp = false;
    double BackUpTime = 0;
    // Section 18.
    bool useInvoice = false;
    // Section 19.
    QString invoiceSetup;
    // Section 20: print columns 1..6 (Description, Category, Inventory, Sales, Price, ID) at
    // index 0..5.
    std::array<bool, 6> PrintInventoryColumns{};
    // Section 21: absolute path of the chosen backup file; empty when none was chosen.
    QString databaseBackupFile;
    // Section 23.
    bool useAutoCheckout = false;

    bool operator==(const SettingsValues&) const = default;
};
