/*
 * Copies settings between a SettingsValues record and the running program. currentValues gathers
 * every stored value from Globals, the main window's controls and Backupthread. applySection
 * pushes one numbered section back, checking rows and window frames on the way. LoadPref calls
 * applySection for sections 1 up to the number read, in order, so a file that ends early leaves
 * the later sections as the program holds them. keepOnScreen and rowWithin keep a saved frame or
 * index meaningful on this machine, and cleanCurrency strips a stray character from the stored
 * currency.
 */
#include "shell/SettingsBinding.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "inventory/Main.h"
#include "inventory/ResultRow.h"
#include "platform/AppFolder.h"
#include "pos/CartWin.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/SettingsFile.h"

namespace {

// The part of a window that must stay on a screen to be dragged back: its title edge.
constexpr int kMinimumVisibleWidth = 50;

// With rowWithin's first of -1 and a count of this plus one, the cart's sort column may be -1
// through 2.
constexpr int kCartShownColumns = 3;
// vSaleType is accepted only as 0 or 1; anything else becomes 0.
constexpr int kSalesPeriods = 2;

}  // namespace

// Section numbers without a case here, such as 12 and 22, change nothing.
void SettingsBinding::applySection(int section, const SettingsValues& v, Main& main) {
    switch (section) {
        case 1:
            // Stays set while the later sections apply; LoadPref clears it after all of them, just
            // before UpdateResults.
            main.dontupdate = true;
            // A stored row beyond the popup's items, say 7 with 5 items, or a negative one,
            // selects row 0.
            main.PopupMenu1->setCurrentIndex(
                SettingsBinding::rowWithin(v.popupMenu1Row, 0, main.PopupMenu1->count(), 0));
            main.EditField1->setText(v.searchText);
            // The whole search text is selected, so typing replaces it.
            main.EditField1->setSelection(0, static_cast<int>(v.searchText.length()));
            break;
        case 2:
            Globals::setupstring = v.setupstring;
            break;
        case 3:
            Globals::vSaleType = SettingsBinding::rowWithin(v.vSaleType, 0, kSalesPeriods, 0);
            break;
        case 4:
            main.PopupMenu2->setCurrentIndex(
                SettingsBinding::rowWithin(v.popupMenu2Row, 0, main.PopupMenu2->count(), 0));
            // The stored frame is moved, never resized, when it would leave the window out of
            // reach.
            main.setGeometry(SettingsBinding::keepOnScreen(
                QRect(v.mainLeft, v.mainTop, v.mainWidth, v.mainHeight)));
            break;
        case 5: {
            Globals::Currency = SettingsBinding::cleanCurrency(v.Currency);
            Globals::Cartvisible = v.Cartvisible;
            // The cart itself keeps its title bar on a screen when it opens; the stored place
            // changes only when the user moves it.
            Globals::cartX = v.cartX;
            Globals::cartY = v.cartY;
            Globals::cartWidth = v.cartWidth;
            Globals::cartHeight = v.cartHeight;
            // The stored cart frame is set before the cart is shown, so it opens where it was.
            if (Globals::Cartvisible) CartWin::instance().show();
            break;
        }
        case 6:
            Globals::taxRate = v.taxRate;
            break;
        case 7:
            Globals::ShowLast = v.ShowLast;
            Globals::limitResults = v.limitResults;
            Globals::limitMonth = v.limitMonth;
            Globals::printreceipt = v.printreceipt;
            Globals::showtoday = v.showtoday;
            break;
        case 8:
            Globals::CompanyName = v.CompanyName;
            Globals::CompanyAddress = v.CompanyAddress;
            break;
        case 9:
            Globals::ReceiptSetup = v.ReceiptSetup;
            break;
        case 10:
            // Accepts -1 through ResultRow::ColumnCount - 1; -1 leaves the list unsorted
            // (setSortedColumn hides the indicator), and any other value falls back to column 0.
            main.ListBox1->setSortedColumn(
                SettingsBinding::rowWithin(v.listSortColumn, -1, ResultRow::ColumnCount + 1, 0));
            Globals::shopcartList =
                SettingsBinding::rowWithin(v.shopcartList, -1, kCartShownColumns + 1, 0);
            break;
        case 11:
            main.changeTriangle = v.detailCollapsed;
            break;
        case 13:
            // Taken as stored; LoadPref compares it with the password held before and tells the
            // user when it cannot be checked.
            Globals::thePassword = v.thePassword;
            break;
        case 14:
            // Globals keeps an empty first entry that the file does not store; currentValues drops
            // it again with mid(1), so a save and a load give back the same list.
            Globals::paymenttypes = QStringList{QString()} + v.paymenttypes;
            break;
        case 15:
            Globals::useWholeSale = v.useWholeSale;
            break;
        case 16:
            Globals::rTextSize = v.rTextSize;
            Globals::rTextFont = v.rTextFont;
            break;
        case 17:
            Globals::DoBackUp = v.DoBackUp;
            Globals::BackUpTime = v.BackUpTime;
            // The backup timer is restarted at once with the loaded values.
            main.SetBackupTimer(Globals::DoBackUp, Globals::BackUpTime);
            break;
        case 18:
            Globals::useInvoice = v.useInvoice;
            break;
        case 19:
            Globals::invoiceSetup = v.invoiceSetup;
            break;
        case 20:
            // Globals numbers these columns from 1, the stored record from 0.
            for (int i = 1; i <= 6; ++i)
                Globals::PrintInventoryColumns[i] = v.PrintInventoryColumns[i - 1];
            break;
        case 21:
            // Set through Backupthread, and read back through Backupthread::backupFile() in
            // currentValues.
            Backupthread::setBackupFile(v.databaseBackupFile);
            break;
        case 23:
            Globals::useAutoCheckout = v.useAutoCheckout;
            break;
        default:
            break;
    }
}

QString SettingsBinding::path() {
    return platform::AppFolder::filePath(QString::fromLatin1(SettingsFile::kFileName));
}

SettingsValues SettingsBinding::currentValues(Main& main) {
    SettingsValues v;
    v.popupMenu1Row = main.PopupMenu1->currentIndex();
    v.searchText = main.EditField1->text();
    // The selected row, -1 when none; LoadPref zeroes this and popupMenu3Row before it loads, so a
    // file that does not set them selects the first row.
    v.listBox1Row = main.ListBox1->listIndex();
    v.setupstring = Globals::setupstring;
    v.popupMenu3Row = main.PopupMenu3->currentIndex();
    v.vSaleType = Globals::vSaleType;
    v.popupMenu2Row = main.PopupMenu2->currentIndex();
    const QRect frame = main.geometry();
    v.mainLeft = frame.x();
    v.mainTop = frame.y();
    v.mainWidth = frame.width();
    v.mainHeight = frame.height();
    v.Currency = Globals::Currency;
    v.Cartvisible = Globals::Cartvisible;
    v.cartX = Globals::cartX;
    v.cartY = Globals::cartY;
    v.cartWidth = Globals::cartWidth;
    v.cartHeight = Globals::cartHeight;
    v.taxRate = Globals::taxRate;
    v.ShowLast = Globals::ShowLast;
    v.limitResults = Globals::limitResults;
    v.limitMonth = Globals::limitMonth;
    v.printreceipt = Globals::printreceipt;
    v.showtoday = Globals::showtoday;
    v.CompanyName = Globals::CompanyName;
    v.CompanyAddress = Globals::CompanyAddress;
    v.ReceiptSetup = Globals::ReceiptSetup;
    v.listSortColumn = main.ListBox1->sortedColumn();
    v.shopcartList = Globals::shopcartList;
    v.detailCollapsed = main.changeTriangle;
    v.thePassword = Globals::thePassword;
    // Drops the empty first entry that applySection adds back.
    v.paymenttypes = Globals::paymenttypes.mid(1);
    v.useWholeSale = Globals::useWholeSale;
    v.rTextSize = Globals::rTextSize;
    v.rTextFont = Globals::rTextFont;
    v.DoBackUp = Globals::DoBackUp;
    v.BackUpTime = Globals::BackUpTime;
    v.useInvoice = Globals::useInvoice;
    v.invoiceSetup = Globals::invoiceSetup;
    for (int i = 1; i <= 6; ++i)
        v.PrintInventoryColumns[i - 1] = Globals::PrintInventoryColumns.value(i);
    v.databaseBackupFile = Backupthread::backupFile();
    v.useAutoCheckout = Globals::useAutoCheckout;
    return v;
}

// Worked case: a frame 400 wide at x 1900 on a screen spanning 0 to 1919 overlaps by min(2299,
// 1919) - max(1900, 0) + 1 = 20 pixels, below the grip of 50, so it moves to x = clamp(1900, 0,
// 1920 - 400) = 1520. A frame narrower than 50 needs its whole width on the screen, since its grip
// is its width.
QRect SettingsBinding::keepOnScreen(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame;
    const int grip = std::min(frame.width(), kMinimumVisibleWidth);
    for (const QRect& area : screens) {
        // Only the top edge is tested against the area's height, since that is where the window is
        // dragged.
        const bool topOnScreen = frame.top() >= area.top() && frame.top() <= area.bottom();
        const int overlap =
            std::min(frame.right(), area.right()) - std::max(frame.left(), area.left()) + 1;
        if (topOnScreen && overlap >= grip) return frame;
    }
    // The max() keeps each clamp's upper bound at or above its lower one, as std::clamp needs; a
    // frame larger than the screen is set at the screen's left or top edge.
    const QRect& main = screens.first();
    const int x =
        std::clamp(frame.x(), main.left(), std::max(main.left(), main.right() + 1 - frame.width()));
    const int y =
        std::clamp(frame.y(), main.top(), std::max(main.top(), main.bottom() + 1 - frame.height()));
    return QRect(x, y, frame.width(), frame.height());
}

// The primary screen comes first and is skipped when screens() lists it again; with no screens at
// all the frame is returned unchanged.
QRect SettingsBinding::keepOnScreen(const QRect& frame) {
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) areas.append(screen->availableGeometry());
    return keepOnScreen(frame, areas);
}

// The range is half-open, first up to first + count - 1; a count of 0 always gives fallback.
int SettingsBinding::rowWithin(int row, int first, int count, int fallback) {
    return row >= first && row < first + count ? row : fallback;
}

// Every U+00C2 anywhere in the text is removed, not just a leading one; an empty currency stays
// empty.
QString SettingsBinding::cleanCurrency(const QString& stored) {
    QString currency = stored;
    currency.remove(QChar(0x00C2));
    return currency;
}
