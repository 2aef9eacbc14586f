#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "pos/CartRow.h"
#include "store/SaleRecord.h"

namespace platform {
class Database;
}

// What a confirmed sale leaves behind: one record of itself in "Transactions", the stock
// lowered and the unit sales raised of every item sold (one transaction, committed once), and
// its units, net profit and taxes and fees added to the month's and the day's sales totals.
// The whole change is written to a journal (SaleJournal) before any of it lasts, so a crash at
// any moment leaves the sale wholly there or wholly absent once the next start has finished
// it. A sale whose journal, record or commit cannot be written, or whose totals files this user
// may not write, changes nothing and says why; its
// journal is cancelled, so nothing of it is finished later, and when even that cannot be done
// the sale is finished later whole and the user told so.
// Once committed, every step runs even when an earlier one failed, so the sale completes; what
// failed is told once the sale has ended and stays in the journal for the next start. The
// steps follow one another in complete() alone.
class SaleCompletion {
public:
    // The sale as the cart and the check-out window show it at the confirmation.
    struct Sale {
        // The moment the check-out began, in whole seconds (saleDate()).
        QDateTime date;
        QList<CartRow> rows;
        // The cart's sub total, tax/fees and total as money texts, the payment fee included.
        QString subTotal;
        QString taxFees;
        QString total;
        // The check-out's payment pop-up row (element row + 1 of Globals::paymenttypes, -1 for
        // none) and its text.
        int paymentRow = -1;
        QString paymentName;
        // The check-out's Cash Tender and Change Due money texts.
        QString cashTender;
        QString changeDue;
    };

    struct Outcome {
        // False when nothing of the sale was changed; `notRecorded` then tells why.
        bool recorded = true;
        QString notRecorded;
        // The date the sale is filed under: its own, or the later second its record's name
        // moved on to. The record, both totals files and the receipt take it.
        QDateTime date;
        qint32 units = 0;
        double itemCost = 0;
        double netProfit = 0;
        // The record written; none when it could not be.
        std::optional<QString> recordPath;
        bool committed = false;
        bool monthAdded = false;
        bool dayAdded = false;
        // Items no longer in their table, and items whose change failed, by name, once each.
        QStringList goneItems;
        QStringList failedItems;
        // A step failed, so the sale's journal stays for the next start to finish.
        bool journalKept = false;
        // Refused for the reason in `notRecorded`, but its journal could not be cancelled: the
        // next finish records the whole sale, so it counts as recorded and only problems()
        // tells of it.
        bool later = false;

        // What went wrong, to tell the user once the sale has ended; empty when nothing did. A
        // failed commit is not in it: the commit tells of itself.
        QString problems() const;
    };

    // Makes the pending change of the item database permanent (the main window's
    // UpdateDatabase); false when it could not, having told the user.
    using Commit = std::function<bool()>;

    // The date of a check-out beginning now: the clock's time in whole seconds, so the record's
    // name and its date line tell the same second.
    static QDateTime saleDate();

    // Records a confirmed sale: its record, the stock and unit sales of its items in `db`, the
    // commit, the month's and then the day's totals. Journals left by a copy that stopped are
    // finished first.
    static Outcome complete(platform::Database* db, const Sale& sale, const Commit& commit);

    // The sale's record, dated by the sale, before it is filed.
    static SaleRecord record(const Sale& sale, double netProfit);
    // The unit cost times the quantity of every row; a special cost has no cost.
    static double itemCost(const QList<CartRow>& rows);
    // The sub total less the payment fee percent of the total, rounded up to whole cents, less
    // the item cost, rounded up to whole cents again.
    static double netProfit(double subTotal, double total, double feePercent, double itemCost);
};
