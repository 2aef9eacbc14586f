#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <span>

#include "store/SettingsValues.h"

namespace platform {
class Database;
}

// The settings and shared state of the whole run. Every property is read and written directly.
// The three lists keep element 0 empty: entries run from 1 to the upper bound (size - 1).
class Globals {
public:
    // The open item database; empty until start-up opens it.
    static inline std::shared_ptr<platform::Database> thedatabase;

    // Category entries ("name[:fee[:rate]]"), one per row of the category list, from 1.
    static inline QStringList categories{QString()};
    // Payment types ("name" NUL "fee percent"), from 1.
    static inline QStringList paymenttypes{QString()};
    // Inventory print columns 1..6: Description, Category, Inventory, Sales, Price, ID.
    static inline QList<bool> PrintInventoryColumns = QList<bool>(7, false);

    static inline QString Currency;
    static inline double taxRate = 0;
    static inline int limitResults = 0;
    static inline bool useWholeSale = false;
    static inline bool useAutoCheckout = false;
    static inline bool useInvoice = false;
    static inline bool printreceipt = false;
    static inline QString rTextFont;
    static inline int rTextSize = 0;
    static inline QString CompanyName;
    static inline QString CompanyAddress;
    static inline QImage logoPic;
    static inline QString setupstring;
    static inline QString ReceiptSetup;
    static inline QString invoiceSetup;
    // The lock password as stored: a salted hash, or an old clear text until the next save.
    static inline QString thePassword;
    static inline bool DoBackUp = false;
    static inline double BackUpTime = 0;
    // Absolute path of the backup file the user chose; empty means the default beside the app.
    static inline QString databaseBackupFile;
    // Shared with the backup thread.
    static inline std::atomic<bool> databasechanged_bak{false};
    static inline std::atomic<bool> copying{false};
    static inline bool Cartvisible = false;
    static inline int cartX = 0;
    static inline int cartY = 0;
    static inline int cartWidth = 0;
    static inline int cartHeight = 0;
    static inline int shopcartList = 0;
    static inline int ShowLast = 0;
    static inline bool showtoday = false;
    static inline int limitMonth = 0;
    static inline int vSaleType = 0;
    // Why the settings file that is there could not be read at the last load (damaged ones
    // too); empty when it was read or was not there. While set, the file is never written over,
    // so the shop's settings are not lost to the defaults; whether a save that left the file as
    // it was, for that reason or because this user may not change it, was told.
    static inline QString settingsUnreadable;
    static inline bool settingsKeptTold = false;
    // What the last save could not write: the next load (after a rebuild) takes these rather
    // than the older settings still in the file.
    static inline std::optional<SettingsValues> settingsNotSaved;

    static int ubound(const QStringList& list) { return static_cast<int>(list.size()) - 1; }
    // The category entries without the empty element 0.
    static std::span<const QString> categoryEntries();

    // The defaults that start-up sets before the settings file is read; the cart's place
    // is computed from the size of the main screen.
    static void SetDefaults(const QSize& mainScreen);
    // Every property, and the item store's last stamp, back to its start value (process start),
    // for a fresh start in tests.
    static void ResetAll();

    // Writes the settings file from Globals and the main and cart windows; closes an open cart.
    static void SavePref();
    // Reads the settings file into Globals and the windows, then restores and shows the main
    // window; without a file only the scope pop-up, the search and the showing run.
    static void LoadPref();

    // The folder "Data Folder" beside the application, made when missing.
    static QString GetDataFolder();
    // The logo picture file inside the data folder.
    static QString LogoFilePath();

    // Money and text helpers shared by every window.
    // The currency symbol, then the amount to the cent grouped by "," ("$-1,234.50"); "" for an
    // amount that is not finite.
    static QString getDollar(double amount);
    // The text getDollar writes after the currency symbol, in ASCII, for a finite amount under
    // 2^52 in size (every price a shop keeps): written into the end of `text`, the return value
    // is where it starts; -1 for any other amount. For lists that write money on every row.
    static constexpr int kMoneyDigitsRoom = 32;
    static int moneyDigits(double amount, char (&text)[kMoneyDigitsRoom]);
    static double getAmount(const QString& text);
    static QString returnKey();
    static QString GetField(const QString& text, const QString& delimiter, int n);
    static QString cReplaceAll(const QString& text, const QString& find,
                               const QString& replacement);
    static QString nthfieldQuotes(const QString& line, QChar delimiter, int n);
    // One capital letter for each decimal digit of any script, by its value; nothing for any
    // other character.
    static QString convertToLetters(const QString& text);

    // The gate that every protected change passes first: true at once when no lock password is
    // set, otherwise true only once the user has typed it in the Authentication dialog.
    static bool AskPassword();

    // Amounts rounded up to whole cents (ceil after snapping to 1e-6 of a cent), so 1.10
    // stays 1.10.
    static double roundUpCents(double amount);
    // A number of cents rounded half away from zero to whole cents, after snapping to 1e-6 of a
    // cent, so 267.49999999999997 is 268.
    static double roundCents(double cents);
};
