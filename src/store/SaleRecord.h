#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/FileBounds.h"
#include "store/SalesTotals.h"

// One item line of a sale's record: a cart row as the record keeps it.
struct SaleLine {
    QString name;
    // The category table; empty for a special cost.
    QString category;
    // Exactly as the cart's cell held it.
    QString quantity;
    // "None" when the item has no product ID, and for a special cost.
    QString id;
    double amount = 0;

    bool operator==(const SaleLine&) const = default;
};

// The record of one sale: a text file in "Transactions" named by the sale's time in whole
// seconds (20 digits, so that names sort by time), CR-ended lines:
//
//     Receipt: <receipt id>
//     (empty)
//     <short date> @ <long time>:<blank>
//     --------------------
//     <name>(<category>:<quantity>:<id>)::<amount>     one per item line
//     --------------------
//     Payment Type:: <payment>
//     Sub Total:: <amount>
//     + Tax/Fees:: <amount>
//     Total:: <amount>
//     (empty)
//     Cash Tender:: <amount>
//     Change Due:: <amount>
//     (empty)
//     Net Profit:: <amount>
//     UTC Offset:: <seconds>                           the zone the sale was counted in
//
// Amounts are plain numbers (Str). Nothing is quoted or escaped: the readers find an item
// line's amount after its last "::", its group between a "(" and the ")" before that (the "("
// whose category the store knows, when names or categories hold parentheses), its id after the
// group's second ":" with every ":" it holds, and each totals value after its label's "::".
class SaleRecord {
public:
    // The sale's date and time in whole seconds; it names the file and writes line 3. Not read
    // back: a record's date is its file's name.
    QDateTime date;
    QString receiptId;
    QList<SaleLine> lines;
    QString paymentType;
    double subTotal = 0;
    double taxFees = 0;
    double total = 0;
    double cashTender = 0;
    double changeDue = 0;
    double netProfit = 0;
    // The seconds east of UTC of the local time the sale was counted in, which the record's last
    // line holds (written from `date`): the day and month files that counted the sale are those
    // of its date there, whatever the computer's time zone is later (countedDay). Read back by
    // parse; none for a record of an earlier version, which has no such line.
    std::optional<int> utcOffset;

    // A record dated `date`, its receipt id made from that date.
    static SaleRecord dated(const QDateTime& date);

    // The receipt id of a sale: the digits of its short date followed by its long time, each
    // turned into a letter (Globals::convertToLetters).
    static QString receiptIdOf(const QDateTime& date);
    // Line 3: "<short date> @ <long time>: ".
    static QString dateLine(const QDateTime& date);

    QStringList textLines() const;
    // The file's bytes: UTF-8, every line ended by CR.
    QByteArray bytes() const;

    // A record's text read back as the records windows read it: the receipt id, the item lines
    // between the two separator lines and the totals after the second. None when the text
    // does not hold exactly two separator lines. `date` stays unset.
    static std::optional<SaleRecord> parse(const QString& text);
    static std::optional<SaleRecord> read(const QString& path);

    // The most bytes a record may hold (1 MiB). A sale writes a few hundred bytes and one line
    // per cart row, so even a cart of thousands of rows stays far below it: a larger file is no
    // record a sale wrote, and it is never read whole.
    static constexpr qint64 kMaxBytes = FileBounds::kRecord;
    // A record file's bytes as they are, when it is a regular file that can be read (Read) and
    // holds no more than kMaxBytes; a larger one is TooLarge and its bytes stay unread.
    enum class Load { Read, Unreadable, TooLarge };
    struct Loaded {
        Load status = Load::Unreadable;
        QByteArray bytes;
    };
    static Loaded load(const QString& path);

    // The units of one quantity text: its whole part (the fraction cut toward zero), held in
    // the 32-bit range. Counts of units sold only: a quantity is shown as recorded.
    static qint32 unitsOf(const QString& quantity);
    // A recorded quantity as the history and the receipts show it: as recorded, in the
    // locale's form (platform::ShownNumber): "1,125" in German.
    static QString shownQuantity(const QString& quantity);
    // An item's line on a receipt: the name indented by three blanks for a quantity of exactly
    // one, else the shown quantity, a blank and the name.
    static QString receiptLabel(const QString& quantity, const QString& name);
    // The sale's units sold: the units of every item line added up, held in the 32-bit range.
    qint32 units() const;
    // What the sale adds to its day's and month's totals: its units, net profit and taxes and
    // fees as the record holds them, so that an undo takes off exactly what the sale added.
    SalesTotals totals() const;

    // No time zone is further from UTC than this; a record's offset beyond it is none.
    static constexpr int kMostOffset = 16 * 60 * 60;
    // The offset the last line of a record's bytes tells; none when that line holds none. Only
    // the end of the bytes is read, so the records of days are told cheaply.
    static std::optional<int> utcOffsetOf(const QByteArray& bytes);
    // The day the sale of the record `name` was counted under: its date at `utcOffset`, or at
    // the computer's time zone for a record that tells none, as earlier versions took it.
    static QDate countedDay(const QString& name, std::optional<int> utcOffset);
    // The same with the offset the record's loaded bytes tell; the computer's time zone when
    // they were not read.
    static QDate countedDay(const QString& name, const Loaded& loaded);
    // The same with the offset read from the record in folder(); the computer's time zone when
    // the record cannot be read.
    static QDate countedDay(const QString& name);

    // The file name of a sale at `totalSeconds` (platform::Clock): the count rounded to whole
    // seconds and zero-padded to 20 digits; a count before the epoch gets a "-" in front.
    static QString name(double totalSeconds);
    static QString name(const QDateTime& date);
    // The folder "Transactions" in the application's folder, made when missing; the path is
    // returned all the same when it cannot be made.
    static QString folder();
    // Where the record of a sale at `date` lies; the file need not exist.
    static QString path(const QDateTime& date);
    // Where the record named `name` lies in folder().
    static QString path(const QString& name);

    // Files the record as a new file, never over another: under its date's name, or when a
    // record already bears that name (two sales in one second) under the first later whole
    // second whose name is free, the date and the receipt id moving on with it. The file is
    // written whole under a hidden name and then takes its name in one step. The path written,
    // none when the record could not be written.
    std::optional<QString> fileNew();
    // Moves the date (and the receipt id with it) to the first second from `from` on whose
    // name no file in folder() bears, as fileNew() would file it, writing nothing. False, the
    // record unchanged, when none is free.
    bool moveToFreeName(const QDateTime& from);

    // A record's text as the history shows it, whatever its shape: the receipt id from the first
    // line; the item lines from the first separator line to the second, or to the
    // "Payment Type::" line or the end of a record that lost its second separator; the totals
    // after them, each 0 (the payment type empty) when its label is missing. The payment type
    // is trimmed. `date` stays unset.
    static SaleRecord details(const QString& text);
    // The receipt text a record reprints as (lines ended by CR): an empty line, the company
    // information, an empty line, the record's head, a separator, one line per item (its
    // receiptLabel, "::" and the amount as money), a separator, then the
    // totals as the check-out's receipt has them: an empty line, Payment Type, Sub Total,
    // + Tax/Fees, Total, an empty line, Cash Tender and Change Due, amounts as money.
    static QString reprintText(const QString& text, const QString& companyAddress);

    // Re-dates the record named `from` in folder() by giving it the name `to`, never over
    // another record: a name already borne leaves both files as they are.
    enum class Rename { Renamed, Unchanged, Taken, Missing, Failed };
    static Rename rename(const QString& from, const QString& to);
};
