#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "pos/CartRow.h"
#include "pos/CartTotals.h"
#include "pos/PaymentFee.h"
#include "pos/SaleCompletion.h"
#include "records/PurchaseUndo.h"
#include "records/SaleRemoval.h"
#include "records/SalesTotalsList.h"
#include "store/Globals.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"
#include "store/UncountedSales.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

using platform::Str;
using Period = SalesTotals::Period;

namespace {

constexpr int kStock = 100000;

struct Item {
    QString table;
    QString name;
    double price = 0;
    double cost = 0;
};

// One cart: items of the shop by index, each with its quantity (a return's is negative), the
// payment pop-up's row, and special costs by their prices (a discount's is negative).
struct Cart {
    QList<QPair<int, int>> lines;
    int paymentRow = 0;
    QList<double> specials = {};
};

struct Shop {
    // Category entries: name, fee per line, tax rate.
    QStringList entries;
    QList<Item> items;
    QList<Cart> carts;
    // Minutes between two sales: all on one day, or spread over the month.
    int minutesApart = 1;
};

// Cash without a fee, a card with 2.9 % and a cheque with 1.75 %, as the pop-up lists them.
const QStringList kPaymentTypes{QString(), QString("Cash") + QChar(0) + "0",
                                QString("Card") + QChar(0) + "2.9",
                                QString("Check") + QChar(0) + "1.75"};

// Sales of one item each, no tax, no fee and no cost: the amounts are the prices.
Shop pricesOnly(const QList<double>& prices) {
    Shop shop;
    shop.entries = {"Shop:0:0"};
    for (const double price : prices) {
        shop.items << Item{"Shop", "Item " + Str(price), price, 0};
        shop.carts << Cart{{{int(shop.items.size()) - 1, 1}}, 0};
    }
    return shop;
}

// Categories with a fee per line and their own rate or the default one, paid in every way.
Shop taxedAndFeed() {
    Shop shop;
    shop.entries = {"Tools:0.25:0.0825", "Food::0.02", "Gifts"};
    shop.items = {{"Tools", "Hammer", 12.49, 5.1}, {"Tools", "Nails", 0.35, 0.1},
                  {"Food", "Coffee", 7.1, 3.33},   {"Food", "Tea", 3.99, 1.05},
                  {"Gifts", "Candle", 18.56, 6.2}, {"Gifts", "Card", 0.69, 0.2}};
    shop.carts = {{{{0, 1}, {1, 12}}, 1}, {{{2, 2}}, 0},         {{{3, 3}, {5, 1}}, 2},
                  {{{4, 1}}, 1},          {{{1, 7}, {3, 1}}, 0}, {{{0, 2}, {2, 1}, {4, 2}}, 1},
                  {{{5, 3}}, 2},          {{{2, 1}, {5, 2}}, 1}};
    shop.minutesApart = 97;
    return shop;
}

// Carts of up to three lines of items up to $50, with category tax and fees, paid in every way,
// from a fixed seed; among them, where asked, sales at a loss (items costing up to twice their
// price: `losses`), discounts (special costs of up to -$20: `discounts`) and returns (lines of
// one to three units returned: `returns`).
Shop randomShop(quint32 seed, int items, int carts, int minutesApart, bool losses = false,
                bool discounts = false, bool returns = false) {
    QRandomGenerator random(seed);
    Shop shop;
    shop.entries = {"Tools:0.1:0.0825", "Food::0.06", "Gifts", "Books:0:0"};
    const QStringList tables{"Tools", "Food", "Gifts", "Books"};
    for (int i = 0; i < items; ++i) {
        const double price = random.bounded(1, 5001) / 100.0;
        const double cost = losses && i % 2 ? std::floor(price * random.bounded(101, 200)) / 100
                                            : std::floor(price * 30) / 100;
        shop.items << Item{tables[i % 4], QString("Item %1").arg(i), price, cost};
    }
    for (int i = 0; i < carts; ++i) {
        Cart cart;
        QList<int> chosen;
        for (int n = random.bounded(1, 4); n > 0; --n) {
            const int item = random.bounded(items);
            const int units =
                returns && random.bounded(3) == 0 ? -random.bounded(1, 4) : random.bounded(1, 4);
            if (!chosen.contains(item)) cart.lines << qMakePair(item, units);
            chosen << item;
        }
        if (discounts && random.bounded(3) == 0) cart.specials << -random.bounded(1, 2001) / 100.0;
        cart.paymentRow = random.bounded(3);
        shop.carts << cart;
    }
    shop.minutesApart = minutesApart;
    return shop;
}

// Two hundred ordinary sales.
Shop randomShop() { return randomShop(20261215, 16, 200, 211); }

// Thirty sales, some at a loss, with discounts or returns.
Shop lossesShop(bool losses, bool discounts, bool returns) {
    return randomShop(20261216, 12, 30, 523, losses, discounts, returns);
}

// The shop of the worked examples: X sells at 5 and costs 20 (a net profit of -15), Y sells at
// 10 and costs nothing (+10), in a category without tax or fee; S is a lone special cost of -5.
Shop lossAndGain() {
    Shop shop;
    shop.entries = {"Shop:0:0"};
    shop.items = {{"Shop", "X", 5, 20}, {"Shop", "Y", 10, 0}};
    return shop;
}
const QMap<QString, Cart> kExampleCarts{
    {"X", {{{0, 1}}, 0}}, {"Y", {{{1, 1}}, 0}}, {"S", {{}, 0, {-5}}}};

// Today in the examples.
const QDate kToday(2026, 12, 15);

}  // namespace

Q_DECLARE_METATYPE(Shop)

class BooksInCentsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempStore> store_;
    QList<qint64> rowids_;
    Shop shop_;
    // Where each sale's shares lie, as the checker keeps them apart from the program: its
    // units and amounts in cents, and the day's and the month's file counting them (empty for
    // none). Sales whose records were removed keep their shares where they lie.
    struct Share {
        qint64 units = 0, net = 0, tax = 0;
        QString day, month;
    };
    QMap<QString, Share> shares_;
    QList<Share> removed_;
    // What the removed records sold, by item: the stock keeps it.
    QMap<QString, qint64> removedSold_;

    PurchaseUndo::Commit commit() {
        return [this] { return store_->db().Commit(); };
    }

    QString file(const QString& name) const { return store_->file(name); }
    static QStringList records() {
        return QDir(SaleRecord::folder()).entryList(QDir::Files, QDir::Name);
    }

    void open(const Shop& shop) {
        shop_ = shop;
        store_ = std::make_unique<TempStore>();
        Globals::Currency = "$";
        Globals::taxRate = 0.0725;
        Globals::paymenttypes = kPaymentTypes;
        for (const QString& entry : shop.entries) store_->addCategory(entry);
        rowids_.clear();
        for (const Item& item : shop.items)
            rowids_ << store_->addItem(item.table, item.name, {}, item.price, kStock,
                                       details(item));
        QVERIFY(store_->db().Commit());
        shares_.clear();
        removed_.clear();
        removedSold_.clear();
        // Nothing here is about a power cut: the item database and the folders are not synced
        // to the drive, which keeps hundreds of sales short on a busy disk.
        QVERIFY(store_->db().SQLExecute("PRAGMA synchronous = OFF"));
        platform::SafeFile::setCallHookForTesting(
            [](platform::SafeFile::Call call, const QString& path) {
                return call != platform::SafeFile::Call::Sync || !QFileInfo(path).isDir();
            });
    }
    static QString details(const Item& item) { return "::;::::;::" + Str(item.cost) + "::;::0"; }

    // The cart as the check-out confirms it: the cart's totals, the payment's fee added to the
    // taxes and fees and the total, paid exactly.
    SaleCompletion::Sale sale(const Cart& cart, const QDateTime& date) const {
        SaleCompletion::Sale sale;
        sale.date = date;
        for (const auto& [index, quantity] : cart.lines) {
            const Item& item = shop_.items[index];
            const QString entry = shop_.entries
                                      .filter(QRegularExpression(
                                          "^" + QRegularExpression::escape(item.table) + "(:|$)"))
                                      .value(0);
            const ListedItem listed{item.name,       item.table,    QString::number(kStock),
                                    Str(item.price), details(item), {},
                                    item.table,      rowids_[index]};
            CartRow& row = sale.rows[CartRow::add(sale.rows, listed, false, entry)];
            row.setCell(CartRow::Quantity, QString::number(quantity));
            row.reprice();
        }
        for (const double price : cart.specials)
            sale.rows << CartRow::special("Discount", Str(price));
        const CartTotals totals = CartTotals::of(sale.rows, Globals::taxRate);
        const double fee = PaymentFee::amount(
            totals.total, PaymentFee::percent(Globals::paymenttypes, cart.paymentRow));
        sale.subTotal = Globals::getDollar(totals.subTotal);
        sale.taxFees = Globals::getDollar(totals.taxFees + fee);
        sale.total = Globals::getDollar(totals.total + fee);
        sale.paymentRow = cart.paymentRow;
        sale.paymentName = PaymentFee::name(kPaymentTypes[cart.paymentRow + 1]);
        sale.cashTender = sale.total;
        sale.changeDue = Globals::getDollar(0);
        return sale;
    }

    // Every share the checker knows of: the sales standing and those removed.
    QList<Share> allShares() const { return shares_.values() + removed_; }

    // The books as an independent checker keeps them: every sale's share counted in the day's
    // and the month's file where the checker last put it (those of its record's date when sold
    // or re-dated, where the Sales window moved them since, nowhere once deleted there), in
    // cents, against every day's and month's totals file, whose amounts must be whole cents;
    // and each item's stock and unit sales against the quantities the records sold. Empty when
    // they agree, else what disagrees.
    QString disagreement() const {
        struct Sum {
            qint64 units = 0, net = 0, tax = 0;
        };
        QMap<QString, Sum> expected;
        QMap<QString, qint64> sold = removedSold_;
        const auto cents = [](double amount) { return std::llround(amount * 100); };
        for (const QString& name : records()) {
            const std::optional<SaleRecord> record = SaleRecord::parse(
                platform::TextEncoding::decodeUnknown(readFile(SaleRecord::path(name))));
            if (!record) return "record " + name + " does not read";
            if (!shares_.contains(name)) return "record " + name + " is not the checker's";
            for (const SaleLine& line : record->lines) sold[line.name] += line.quantity.toInt();
        }
        for (const Share& share : allShares())
            for (const QString& period :
                 {share.day.isEmpty() ? QString() : "Daily/" + share.day,
                  share.month.isEmpty() ? QString() : "Monthly/" + share.month}) {
                if (period.isEmpty()) continue;
                Sum& sum = expected[period];
                sum.units += share.units;
                sum.net += share.net;
                sum.tax += share.tax;
            }
        static const QRegularExpression wholeCents("\\A-?(0|[1-9][0-9]*)(\\.[0-9]?[1-9])?\\z");
        QStringList wrong;
        for (const QString folder : {"Daily", "Monthly"})
            for (const QString& name : filesIn(file("Revenue/" + folder)))
                if (!expected.contains(folder + '/' + name)) expected[folder + '/' + name] = {};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QByteArray bytes = readFile(file("Revenue/" + it.key()));
            const QStringList lines = QString::fromUtf8(bytes).split('\r');
            const bool linesWhole = bytes.endsWith('\r') && lines.size() >= 3 &&
                                    lines.size() <= 4 && wholeCents.match(lines[1]).hasMatch() &&
                                    (lines.size() == 3 || wholeCents.match(lines[2]).hasMatch());
            if (!linesWhole || lines[0].toLongLong() != it->units ||
                cents(lines[1].toDouble()) != it->net ||
                (lines.size() == 4 ? cents(lines[2].toDouble()) : 0) != it->tax)
                wrong << QString("%1 holds %2, the records %3/%4/%5")
                             .arg(it.key(), QString::fromUtf8(bytes).replace('\r', '/'))
                             .arg(it->units)
                             .arg(it->net)
                             .arg(it->tax);
        }
        for (const Item& item : shop_.items) {
            const std::optional<platform::RecordSet> row =
                store_->db().SelectRows(item.table, "Name = ?", {item.name});
            const QString want = QString("%1 %2")
                                     .arg(kStock - sold.value(item.name))
                                     .arg("::;::::;::" + Str(item.cost) +
                                          "::;::" + Str(double(sold.value(item.name))));
            const QString held = row && !row->eof() ? QString("%1 %2")
                                                          .arg(row->intValue("Quantity"))
                                                          .arg(row->stringValue("Description"))
                                                    : QString("gone");
            if (held != want) wrong << item.name + " holds " + held + ", the records " + want;
        }
        return wrong.join("; ");
    }

    // The checker's share of a sale just recorded under `name`, in its own date's files.
    void noteSale(const QString& name) {
        const std::optional<SaleRecord> record = SaleRecord::parse(
            platform::TextEncoding::decodeUnknown(readFile(SaleRecord::path(name))));
        QVERIFY(record);
        const QDate date = dateOf(name).date();
        shares_[name] = {record->units(), std::llround(record->netProfit * 100),
                         std::llround(record->taxFees * 100), SalesTotals::name(Period::Day, date),
                         SalesTotals::name(Period::Month, date)};
    }

    // Sells the cart at `date`, the books balancing after it unless the Sales window moved a
    // sale's day away for good; the name of its record.
    QString sell(const Cart& cart, const QDateTime& date, bool balanced = true) {
        const SaleCompletion::Outcome outcome =
            SaleCompletion::complete(&store_->db(), sale(cart, date), commit());
        [&] {
            QVERIFY2(outcome.recorded && outcome.problems().isEmpty(),
                     qPrintable(outcome.notRecorded + outcome.problems()));
            noteSale(SaleRecord::name(outcome.date));
            if (balanced) QVERIFY2(disagreement().isEmpty(), qPrintable(disagreement()));
        }();
        return SaleRecord::name(outcome.date);
    }

    void sellAll() {
        const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
        for (qsizetype i = 0; i < shop_.carts.size(); ++i) {
            const SaleCompletion::Outcome outcome = SaleCompletion::complete(
                &store_->db(), sale(shop_.carts[i], start.addSecs(i * 60 * shop_.minutesApart)),
                commit());
            QVERIFY2(outcome.recorded && outcome.problems().isEmpty(),
                     qPrintable(outcome.notRecorded + outcome.problems()));
            noteSale(SaleRecord::name(outcome.date));
            QVERIFY2(disagreement().isEmpty(), qPrintable(disagreement()));
        }
    }

    void undo(const QString& name) {
        QList<PurchaseUndo::TotalsLeft> left;
        QStringList gone;
        QString why;
        QCOMPARE(PurchaseUndo::undo(&store_->db(), name, commit(), gone, &left, nullptr, &why),
                 PurchaseUndo::Result::Undone);
        // Only a share the Sales window deleted is left, and told.
        const Share share = shares_.take(name);
        QCOMPARE(left.size(), int(share.day.isEmpty()) + int(share.month.isEmpty()));
        QVERIFY2(disagreement().isEmpty(), qPrintable(name + ": " + disagreement()));
    }

    // Re-dates the record to `to`, or to the next free second when another sale has it; the
    // new name goes to `renamed`.
    void redate(const QString name, QDateTime to, QString* renamed = nullptr) {
        PurchaseUndo::Redate redated;
        do {
            if (renamed) *renamed = SaleRecord::name(to);
            redated = PurchaseUndo::redate(&store_->db(), name, SaleRecord::name(to), commit());
            to = to.addSecs(1);
        } while (redated.outcome == SaleRecord::Rename::Taken);
        QCOMPARE(redated.outcome, SaleRecord::Rename::Renamed);
        QVERIFY(!redated.journalKept && !redated.later);
        // A share counted somewhere goes to the new date's file; one counted nowhere stays so.
        const QString now = SaleRecord::name(to.addSecs(-1));
        Share share = shares_.take(name);
        int nowhere = 0;
        for (const Period period : {Period::Day, Period::Month}) {
            QString& where = period == Period::Day ? share.day : share.month;
            if (SalesTotals::name(period, dateOf(name).date()) ==
                SalesTotals::name(period, dateOf(now).date()))
                continue;
            if (where.isEmpty())
                ++nowhere;
            else
                where = SalesTotals::name(period, dateOf(now).date());
        }
        shares_[now] = share;
        QCOMPARE(redated.totalsLeft.size(), nowhere);
        QVERIFY2(disagreement().isEmpty(), qPrintable(name + ": " + disagreement()));
    }

    // The checker's Sales window: the period's file `from` given the name `to`, or deleted
    // (empty). A day moved into another month takes along what its old month holds of it,
    // unless a removed sale's share of the day lies in another month.
    SalesTotalsList::Redate windowMove(Period period, const QString& from, const QString& to) {
        SalesTotalsList::Redate expected = SalesTotalsList::Redate::Renamed;
        const auto monthOf = [](const QString& day) { return SalesTotalsList::monthOfDay(day); };
        const bool acrossMonths =
            period == Period::Day && !to.isEmpty() && monthOf(from) != monthOf(to);
        if (acrossMonths)
            for (const Share& share : removed_)
                if (share.day == from && share.month != monthOf(from))
                    expected = SalesTotalsList::Redate::MonthNotCounting;
        const auto move = [&](Share& share) {
            QString& where = period == Period::Day ? share.day : share.month;
            if (where != from) return;
            where = to;
            if (acrossMonths && expected == SalesTotalsList::Redate::Renamed &&
                share.month == monthOf(from))
                share.month = monthOf(to);
        };
        for (Share& share : shares_) move(share);
        for (Share& share : removed_) move(share);
        return expected;
    }

    // The Sales window moves (or deletes, with an invalid `to`) the period's file of `from`.
    void windowChange(Period period, QDate from, QDate to) {
        const QString name = SalesTotals::name(period, from);
        const QString target = to.isValid() ? SalesTotals::name(period, to) : QString();
        QString told;
        if (to.isValid()) {
            const SalesTotalsList::Redate expected = windowMove(period, name, target);
            QCOMPARE(SalesTotalsList::redate(period, name, to, &store_->db(), commit(), &told),
                     expected);
        } else {
            windowMove(period, name, {});
            QCOMPARE(SalesTotalsList::remove(period, name, &store_->db(), commit()),
                     SalesTotalsList::Removal::Removed);
        }
        QVERIFY2(disagreement().isEmpty(), qPrintable(name + ": " + disagreement()));
    }

    // Removes the record only: its shares stay where they lie.
    void removeRecord(const QString& name) {
        const std::optional<SaleRecord> record = SaleRecord::parse(
            platform::TextEncoding::decodeUnknown(readFile(SaleRecord::path(name))));
        QVERIFY(record);
        for (const SaleLine& line : record->lines) removedSold_[line.name] += line.quantity.toInt();
        QCOMPARE(SaleRemoval::remove(&store_->db(), name, commit()).result,
                 SaleRemoval::Result::Removed);
        removed_ << shares_.take(name);
        QVERIFY2(disagreement().isEmpty(), qPrintable(name + ": " + disagreement()));
    }

    // The Sales window moves the day's file to `to` and what it holds from its month to the
    // other's.
    void moveDay(QDate from, QDate to) { windowChange(Period::Day, from, to); }

    QDateTime dateOf(const QString& record) const {
        return platform::Clock::fromTotalSeconds(platform::Val(record));
    }

    // Every day's and month's file where no share lies holds exactly 0.
    void allAtZero() {
        QStringList holding;
        for (const Share& share : allShares())
            holding << "Daily/" + share.day << "Monthly/" + share.month;
        for (const QString folder : {"Daily", "Monthly"})
            for (const QString& name : filesIn(file("Revenue/" + folder)))
                if (!holding.contains(folder + '/' + name))
                    QCOMPARE(readFile(file("Revenue/" + folder + '/' + name)),
                             QByteArray("0\r0\r0\r"));
    }

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() {
        platform::SafeFile::setCallHookForTesting({});
        store_.reset();
    }

    // Sales with cents undone and re-dated in every order, and their days moved into another
    // month and back by the Sales window: nothing is refused or left as it was, the books
    // balance after every step, and every total ends at exactly 0.
    void everyChangeBalancesToTheCent_data() {
        QTest::addColumn<Shop>("shop");
        QTest::addColumn<QString>("order");
        const QString monthBefore = "re-dated into the month before, ";
        const QString daysMoved = "days moved into January and back, ";
        const QStringList orders{"undone oldest first",
                                 "undone newest first",
                                 "undone shuffled",
                                 monthBefore + "then undone",
                                 "re-dated to other days twice, then undone",
                                 daysMoved + "then undone",
                                 monthBefore + daysMoved + "then undone"};
        const QList<QPair<const char*, Shop>> shops{
            {"17.73, 24.89 and 0.09", pricesOnly({17.73, 24.89, 0.09})},
            {"0.69 and 18.56", pricesOnly({0.69, 18.56})},
            {"category tax and payment fees", taxedAndFeed()}};
        for (const auto& [name, shop] : shops)
            for (const QString& order : orders)
                QTest::addRow("%s, %s", name, qPrintable(order)) << shop << order;
        // Hundreds of sales each take their time on the disk: two orders cover them.
        for (const QString& order : {orders[2], orders.last()})
            QTest::addRow("200 random sales, %s", qPrintable(order)) << randomShop() << order;
    }
    void everyChangeBalancesToTheCent() {
        QFETCH(Shop, shop);
        QFETCH(QString, order);
        open(shop);
        sellAll();
        QRandomGenerator random(7);

        if (order.contains("re-dated into the month before"))
            for (const QString& name : records()) redate(name, dateOf(name).addMonths(-1));
        if (order.contains("re-dated to other days"))
            for (int round = 0; round < 2; ++round) {
                QStringList names = records();
                std::shuffle(names.begin(), names.end(), random);
                for (const QString& name : names)
                    redate(name, QDateTime(QDate(2026, 11, 1), QTime(9, 0))
                                     .addSecs(random.bounded(90 * 86400)));
            }
        if (order.contains("days moved")) {
            // Each day holding sales, to the same day of a month that holds none.
            QList<QDate> days;
            for (const QString& name : filesIn(file("Revenue/Daily")))
                if (readFile(file("Revenue/Daily/" + name)) != "0\r0\r0\r")
                    days << QDate::fromString(name, "MM-dd-yyyy");
            for (const QDate day : days) moveDay(day, QDate(2027, 1, day.day()));
            for (const QDate day : days) moveDay(QDate(2027, 1, day.day()), day);
        }
        QStringList names = records();
        if (order.contains("newest first")) std::reverse(names.begin(), names.end());
        if (!order.contains("first")) std::shuffle(names.begin(), names.end(), random);
        for (const QString& name : names) undo(name);

        QCOMPARE(records(), QStringList());
        allAtZero();
    }

    // The worked examples through the sale path, in both orders of sale: a sale at a loss (X),
    // one at a gain (Y) and a discount (S) undone, re-dated to yesterday and their day moved
    // into another month and back by the Sales window. Nothing is left as it was, the books
    // balance after every step (a day holding 1 / -15 / 0 after Y is undone, say), and every
    // file ends at exactly 0 once all is undone.
    void lossesDiscountsAndReturnsBalance_data() {
        QTest::addColumn<QStringList>("steps");
        const QList<QPair<const char*, QStringList>> examples{
            {"the gain undone", {"sell X", "sell Y", "undo Y"}},
            {"the gain re-dated to yesterday", {"sell X", "sell Y", "redate Y"}},
            {"the loss re-dated, then a gain sold and undone",
             {"sell X", "redate X", "sell Y", "undo Y"}},
            {"a discount after a sale, the sale undone", {"sell Y", "sell S", "undo Y"}},
            {"today moved into January and back",
             {"sell X", "redate X", "sell Y", "move", "move back"}}};
        for (const auto& [name, steps] : examples) {
            QTest::addRow("%s", name) << steps;
            // The other order of sale: X and Y trade places, or the discount comes first.
            QStringList swapped = steps;
            if (steps.contains("sell S"))
                swapped.swapItemsAt(0, 1);
            else
                for (QString& step : swapped)
                    step.replace('X', '_').replace('Y', 'X').replace('_', 'Y');
            QTest::addRow("%s, the other order", name) << swapped;
        }
    }
    void lossesDiscountsAndReturnsBalance() {
        QFETCH(QStringList, steps);
        open(lossAndGain());
        QMap<QString, QString> names;
        QDateTime now(kToday, QTime(10, 0));
        for (const QString& step : steps) {
            const QString what = step.section(' ', 1);
            if (step.startsWith("sell")) {
                names[what] = sell(kExampleCarts[what], now);
                now = now.addSecs(60);
            } else if (step.startsWith("undo")) {
                undo(names.take(what));
            } else if (step.startsWith("redate")) {
                const QString name = names[what];
                redate(name, dateOf(name).addDays(-1), &names[what]);
            } else if (step == "move") {
                moveDay(kToday, QDate(2027, 1, 16));
            } else {
                moveDay(QDate(2027, 1, 16), kToday);
            }
            if (QTest::currentTestFailed()) return;
        }
        for (const QString& name : names) undo(name);
        QCOMPARE(records(), QStringList());
        allAtZero();
    }

    // Shops selling at a loss, giving discounts and taking returns, each sale undone,
    // re-dated and moved with its day in several orders: the books balance after every step
    // and every total ends at exactly 0.
    void lossesDiscountsAndReturnsBalanceInEveryOrder_data() {
        QTest::addColumn<Shop>("shop");
        QTest::addColumn<QString>("order");
        const QList<QPair<const char*, Shop>> shops{
            {"costs above price", lossesShop(true, false, false)},
            {"negative special costs", lossesShop(false, true, false)},
            {"negative quantities", lossesShop(false, false, true)},
            {"all of them", lossesShop(true, true, true)}};
        // Each shop's sales take their time on the disk: the shop of all three is changed in
        // every order, the others in the one that does the most.
        const QString most =
            "re-dated into the month before, days moved into January and back, then undone";
        for (const auto& [name, shop] : shops)
            QTest::addRow("%s, %s", name, qPrintable(most)) << shop << most;
        for (const QString order : {"undone shuffled", "re-dated to other days twice, then undone"})
            QTest::addRow("all of them, %s", qPrintable(order)) << shops.last().second << order;
    }
    void lossesDiscountsAndReturnsBalanceInEveryOrder() { everyChangeBalancesToTheCent(); }

    // An undo takes the sale off the file the Sales window moved its day to; a day then moved
    // into another month changes the months only by what the old month holds of it (nothing,
    // once its sale is undone); a removed sale's share moved on with its month keeps the months
    // as they are and says why. The checker follows each share after every step, and every file
    // where no sale stands ends at exactly 0.
    void sharesFollowTheSalesWindow_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("told");
        QTest::newRow("undone after its day moved, the day then moved into January")
            << QStringList{"sell A 12/05 2", "day 12/05 12/20", "undo A", "day 12/20 01/20/2027"}
            << QString();
        QTest::newRow("a month moved on, its day moved into January")
            << QStringList{"sell A 12/05 1", "month 12/2026 02/2027",
                           "sell B 12/05 3", "day 12/05 01/05/2027",
                           "undo A",         "undo B"}
            << QString();
        QTest::newRow("a month moved on, its sale removed, its day moved into January")
            << QStringList{"sell A 12/05 1", "month 12/2026 02/2027", "sell B 12/05 3",
                           "remove A",       "day 12/05 01/05/2027",  "undo B"}
            << QString(
                   "the day holds shares of removed sales whose month is not 12/2026 (they "
                   "lie in 02/2027), so what 12/2026 holds of the day cannot be told");
        QTest::newRow("a removed sale's day moved with its month")
            << QStringList{"sell A 12/05 1", "sell B 12/06 2",       "day 12/05 12/07",
                           "remove A",       "day 12/07 01/07/2027", "undo B"}
            << QString();
        QTest::newRow("days and months moved and deleted, undone")
            << QStringList{"sell A 12/05 1",
                           "sell B 12/05 2",
                           "sell C 12/06 3",
                           "day 12/05 11/20",
                           "month 11/2026 10/2026",
                           "day 12/06 12/05",
                           "redate B 12/08",
                           "day delete 12/05",
                           "undo A",
                           "undo B",
                           "undo C"}
            << QString();
    }
    void sharesFollowTheSalesWindow() {
        QFETCH(QStringList, steps);
        QFETCH(QString, told);
        Shop shop;
        shop.entries = {"Shop:0:0"};
        shop.items = {{"Shop", "W", 10, 4}};
        open(shop);
        const auto day = [](const QString& text) {
            return QDate::fromString(text.count('/') == 1 ? text + "/2026" : text, "MM/dd/yyyy");
        };
        QMap<QString, QString> names;
        for (const QString& step : steps) {
            const QStringList words = step.split(' ');
            if (words[0] == "sell") {
                names[words[1]] =
                    sell({{{0, words[3].toInt()}}, 0}, QDateTime(day(words[2]), QTime(10, 0)));
            } else if (words[0] == "undo") {
                undo(names.take(words[1]));
            } else if (words[0] == "remove") {
                removeRecord(names.take(words[1]));
            } else if (words[0] == "redate") {
                redate(names[words[1]], QDateTime(day(words[2]), QTime(12, 0)), &names[words[1]]);
            } else if (words[0] == "month") {
                windowChange(Period::Month, QDate::fromString(words[1], "MM/yyyy"),
                             QDate::fromString(words[2], "MM/yyyy"));
            } else if (words[1] == "delete") {
                windowChange(Period::Day, day(words[2]), QDate());
            } else {
                const QString from = SalesTotals::name(Period::Day, day(words[1]));
                const QString to = SalesTotals::name(Period::Day, day(words[2]));
                const SalesTotalsList::Redate expected = windowMove(Period::Day, from, to);
                QString said;
                QCOMPARE(SalesTotalsList::redate(Period::Day, from, day(words[2]), &store_->db(),
                                                 commit(), &said),
                         expected);
                if (expected == SalesTotalsList::Redate::MonthNotCounting) QCOMPARE(said, told);
                QVERIFY2(disagreement().isEmpty(), qPrintable(step + ": " + disagreement()));
            }
            if (QTest::currentTestFailed()) return;
        }
        for (const QString& name : names) undo(name);
        allAtZero();
    }

    // What the user is told of a share the Sales window moved and then deleted: the period it
    // lay in and what became of it, in dates as the Sales window shows them.
    void undoTellsWhereTheShareWent() {
        Shop shop;
        shop.entries = {"Shop:0:0"};
        shop.items = {{"Shop", "W", 10, 4}};
        open(shop);
        QString name = sell({{{0, 1}}, 0}, QDateTime(QDate(2026, 12, 5), QTime(10, 0)));
        redate(name, QDateTime(QDate(2026, 11, 15), QTime(10, 0)), &name);
        windowChange(Period::Day, QDate(2026, 11, 15), QDate(2026, 10, 20));
        windowChange(Period::Month, QDate(2026, 10, 1), QDate());

        const PurchaseUndo::Run run = PurchaseUndo::undoAll(&store_->db(), {name}, commit());

        QCOMPARE(run.handled, QStringList{name});
        QCOMPARE(PurchaseUndo::told(run.totalsLeft),
                 QString("The sale of 11/15/2026 @ 10:00:00 AM was undone, but nothing was taken "
                         "off the totals of its month: its share was moved to the month 10/2026 "
                         "in the Sales window, which was deleted there."));
        QCOMPARE(readFile(file("Revenue/Daily/10-20-2026")), QByteArray("0\r0\r0\r"));
        QCOMPARE(filesIn(file("Revenue/Monthly")), QStringList({"11-2026", "12-2026"}));
        QCOMPARE(readFile(file("Revenue/Monthly/11-2026")), QByteArray("0\r0\r0\r"));
    }

    // Sales, undos, re-dates, the Sales window's day moves within and across months, month
    // moves, deletions of days and months, and removals of records, in random orders: the
    // checker follows every share, the books balance after every step, and once every sale
    // standing is undone every file where no removed sale's share lies holds exactly 0.
    void randomChangesFollowTheSalesWindow_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 6; ++seed) QTest::addRow("seed %u", seed) << seed;
    }
    void randomChangesFollowTheSalesWindow() {
        QFETCH(quint32, seed);
        open(randomShop(seed, 8, 0, 1, seed % 2, seed % 3 == 0, seed % 2 == 0));
        QRandomGenerator random(seed);
        const QDate first(2026, 10, 1);
        const auto anyDay = [&] { return first.addDays(random.bounded(120)); };
        for (int step = 0; step < 60 && !QTest::currentTestFailed(); ++step) {
            const int what = random.bounded(10);
            const QStringList standing = shares_.keys();
            if (what < 3 || standing.isEmpty()) {
                Cart cart;
                cart.lines << qMakePair(int(random.bounded(shop_.items.size())),
                                        int(random.bounded(1, 4)));
                cart.paymentRow = random.bounded(3);
                sell(cart, QDateTime(anyDay(), QTime(9, 0)).addSecs(random.bounded(36000)));
            } else if (what == 3) {
                undo(standing[random.bounded(standing.size())]);
            } else if (what == 4) {
                redate(standing[random.bounded(standing.size())],
                       QDateTime(anyDay(), QTime(8, random.bounded(60))));
            } else if (what == 5) {
                removeRecord(standing[random.bounded(standing.size())]);
            } else {
                const Period period = what == 9 ? Period::Month : Period::Day;
                const QString folder =
                    file(period == Period::Day ? "Revenue/Daily" : "Revenue/Monthly");
                const QStringList files = filesIn(folder);
                if (files.isEmpty()) continue;
                const QDate from =
                    UncountedSales::dateOf(period, files[random.bounded(files.size())]);
                QDate to = period == Period::Day ? anyDay() : first.addMonths(random.bounded(6));
                if (what == 8) to = QDate();
                // A period is never moved onto one that has a file.
                if (to.isValid() && QFileInfo::exists(folder + '/' + SalesTotals::name(period, to)))
                    continue;
                windowChange(period, from, to);
            }
        }
        for (const QString& name : shares_.keys()) undo(name);
        QCOMPARE(records(), QStringList());
        allAtZero();
    }
};

QTEST_MAIN(BooksInCentsTest)
#include "BooksInCentsTest.moc"
