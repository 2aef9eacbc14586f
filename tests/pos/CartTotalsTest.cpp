/*
 * Checks the cart's arithmetic. CartRow::add merges listed items into rows by scanning, CartAdding
 * does the same adds one Return at a time, CartTotals gives the sub-total, the tax and fees and
 * the total, and fitMoneyText tells whether those amounts still fit a money text. The first case
 * builds rows from special costs and then adds. It then requires CartAdding to reach exactly the
 * rows the scan did, and compares the three amounts as Globals::getDollar formats them. The second
 * case runs the keyed path next to a reference that adds to a copy and keeps it only when
 * fitMoneyText passes, and requires both to refuse the same adds.
 */
#include <QtTest>

#include "pos/CartAdding.h"
#include "pos/CartRow.h"
#include "pos/CartTotals.h"
#include "store/Globals.h"

namespace {

// One Return on a result row: the item as listed, and the category entry the lookup gives.
struct Add {
    // The item as the result list gives it. add fills it with a stock of 5, a product ID of "ID-"
    // plus the name, and the given rowid.
    ListedItem item;
    // The category record in the form name:fee:rate. "Tools:1:0.05" charges a fee of 1 and a rate
    // of 5%, an empty rate falls back to kDefaultRate, and an empty entry stands for a category
    // that is not listed.
    QString entry;
};

// A special cost as the dialog hands it over. The price stays the typed text, so refuseSpecial can
// turn down "$5" or an empty price before any row is made.
struct Special {
    QString name;
    QString price;
};

// The rate taken when a category gives none. 10.00 at this rate owes .725, which shows as .73.
constexpr double kDefaultRate = 0.0725;

// rowid defaults to 1, so two adds of one name and category are the same item unless a row passes
// another rowid. details defaults to empty, so there is no wholesale price unless a row supplies
// details as in the wholesale cases.
Add add(const QString& name, const QString& category, const QString& price, const QString& entry,
        qint64 rowid = 1, const QString& details = {}) {
    return {{name, category, "5", price, details, "ID-" + name, category, rowid}, entry};
}

// Every cell of every row, and the item it sells.
QStringList described(const QList<CartRow>& rows) {
    // Every cell joined by '|', followed by the table and the rowid, so two lists compare equal
    // only if each row matches in order, in every cell and in the item it sells.
    QStringList lines;
    for (const CartRow& row : rows)
        lines << row.cells.join('|') + '|' + row.table + '|' + QString::number(row.rowid);
    return lines;
}

}  // namespace

// The declarations let QTest::addColumn and QFETCH carry these list types.
Q_DECLARE_METATYPE(QList<Add>)
Q_DECLARE_METATYPE(QList<Special>)

class CartTotalsTest : public QObject {
    Q_OBJECT
private slots:
    // Set before every case because every expected amount text starts with "$".
    void init() { Globals::Currency = "$"; }

    // Items come in as the cart adds them and special costs as the dialog gives them; the cart's
    // quantities and its three amounts are then as listed.
    void totalsOfTheCart_data() {
        QTest::addColumn<QList<Add>>("adds");
        QTest::addColumn<QList<Special>>("specials");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QString>("subTotal");
        QTest::addColumn<QString>("taxFees");
        QTest::addColumn<QString>("total");

        const QString fee1Rate5 = "Tools:1:0.05";
        const QString details = "info::;::8.50::;::6::;::0";
        const QList<Special> none;

        // An empty cart still formats each amount as "$.00", with no leading zero.
        QTest::newRow("empty cart") << QList<Add>{} << none << false << QStringList{} << "$.00"
                                    << "$.00"
                                    << "$.00";
        // Sub-total 10.00; tax and fees are the fee 1 plus 10 × 0.05 = .50, giving 1.50 and a
        // total of 11.50.
        QTest::newRow("10.00 with fee 1 and rate 0.05")
            << QList<Add>{add("Saw", "Tools", "10", fee1Rate5)} << none << false << QStringList{"1"}
            << "$10.00"
            << "$1.50"
            << "$11.50";
        QTest::newRow("10.00 at the default rate: 0.725 goes up to .73")
            << QList<Add>{add("Saw", "Tools", "10", "Tools::")} << none << false << QStringList{"1"}
            << "$10.00"
            << "$.73"
            << "$10.73";
        // The three units merge into one row of quantity 3, so the fee of 1 is charged once. 7.50
        // × 0.05 = .375, and 1.375 shows as 1.38 with a total of 8.88.
        QTest::newRow("three units at 2.50 pay the fee once")
            << QList<Add>{add("Nail", "Tools", "2.5", fee1Rate5),
                          add("Nail", "Tools", "2.5", fee1Rate5),
                          add("Nail", "Tools", "2.5", fee1Rate5)}
            << none << false << QStringList{"3"} << "$7.50"
            << "$1.38"
            << "$8.88";
        // 1.02 + .08 is 1.1000000000000001 in binary: the total stays 1.10, not 1.11.
        QTest::newRow("1.02 at the default rate")
            << QList<Add>{add("Pin", "Tools", "1.02", "Tools")} << none << false << QStringList{"1"}
            << "$1.02"
            << "$.08"
            << "$1.10";
        QTest::newRow("the same item in other letter case merges")
            << QList<Add>{add("Saw", "Tools", "10", fee1Rate5),
                          add("sAW", "tools", "10", fee1Rate5)}
            << none << false << QStringList{"2"} << "$20.00"
            << "$2.00"
            << "$22.00";
        // Distinct rowids keep two rows, and each row pays its own fee: 2 × 1 + 20 × 0.05 = 3.00.
        QTest::newRow("two items of one name in one table stay two rows")
            << QList<Add>{add("Saw", "Tools", "10", fee1Rate5, 1),
                          add("Saw", "Tools", "10", fee1Rate5, 2)}
            << none << false << QStringList{"1", "1"} << "$20.00"
            << "$3.00"
            << "$23.00";
        // The Tools row owes 1 + .50 = 1.50. The Garden entry is empty, so that row owes 10 ×
        // 0.0725 = .725. The sum, 2.225, shows as 2.23.
        QTest::newRow("one name in two categories stays two rows")
            << QList<Add>{add("Saw", "Tools", "10", fee1Rate5), add("Saw", "Garden", "10", "")}
            << none << false << QStringList{"1", "1"} << "$20.00"
            << "$2.23"
            << "$22.23";
        // The database takes "Öl" and "öl" for two tables: only A-Z fold.
        QTest::newRow("categories apart by a non-ASCII letter's case stay two rows")
            << QList<Add>{add("Oil", "\u00D6l", "10", "\u00D6l:0:0"),
                          add("oil", "\u00F6l", "10", "\u00F6l:0:0")}
            << none << false << QStringList{"1", "1"} << "$20.00"
            << "$.00"
            << "$20.00";
        // The second add re-prices both units at 12, so the line is 2 × 12 = 24, not 10 + 12.
        QTest::newRow("adding again prices every unit at the price listed now")
            << QList<Add>{add("Saw", "Tools", "10", "Tools:0:0"),
                          add("Saw", "Tools", "12", "Tools:0:0")}
            << none << false << QStringList{"2"} << "$24.00"
            << "$.00"
            << "$24.00";
        // With wholesale on, the 8.50 held in details replaces the listed 10.
        QTest::newRow("wholesale price")
            << QList<Add>{add("Saw", "Tools", "10", "Tools:0:0", 1, details)} << none << true
            << QStringList{"1"} << "$8.50"
            << "$.00"
            << "$8.50";
        QTest::newRow("retail price while wholesale is off")
            << QList<Add>{add("Saw", "Tools", "10", "Tools:0:0", 1, details)} << none << false
            << QStringList{"1"} << "$10.00"
            << "$.00"
            << "$10.00";
        QTest::newRow("category None: default rate, no fee")
            << QList<Add>{add("Saw", "None", "10", "None")} << none << false << QStringList{"1"}
            << "$10.00"
            << "$.73"
            << "$10.73";
        QTest::newRow("category not listed: default rate, no fee")
            << QList<Add>{add("Saw", "Gone", "10", "")} << none << false << QStringList{"1"}
            << "$10.00"
            << "$.73"
            << "$10.73";
        // 12.5 × 0.0725 = .90625, which shows as .91, and the total is 13.41.
        QTest::newRow("special cost 12.5 at the default rate")
            << QList<Add>{} << QList<Special>{{"Repair", "12.5"}} << false << QStringList{"1"}
            << "$12.50"
            << "$.91"
            << "$13.41";
        // The discount row lowers the taxed amount to 10 − 5 = 5. 5 × 0.0725 = .3625, which shows
        // as .37, so tax is carried up to the next cent, not to the nearest.
        QTest::newRow("negative special cost lowers all three")
            << QList<Add>{add("Saw", "Tools", "10", "Tools::")}
            << QList<Special>{{"Discount", "-5"}} << false << QStringList{"1", "1"} << "$5.00"
            << "$.37"
            << "$5.37";
        // refuseSpecial turns down the currency sign, so no row is made and the quantities list is
        // empty.
        QTest::newRow("special cost $5 is refused")
            << QList<Add>{} << QList<Special>{{"Repair", "$5"}} << false << QStringList{} << "$.00"
            << "$.00"
            << "$.00";
        QTest::newRow("special cost without a price is refused")
            << QList<Add>{} << QList<Special>{{"Repair", ""}} << false << QStringList{} << "$.00"
            << "$.00"
            << "$.00";
        // The Tools row at rate 0 owes nothing, and the special 5 owes 5 × 0.0725 = .3625, shown
        // as .37. The two rows share a name and still stay apart.
        QTest::newRow("an item never merges into a special cost of its name")
            << QList<Add>{add("Repair", "Tools", "10", "Tools:0:0")}
            << QList<Special>{{"Repair", "5"}} << false << QStringList{"1", "1"} << "$15.00"
            << "$.37"
            << "$15.37";
    }
    // The same adds go to the plain list through CartRow::add and to oneReturn, which starts from
    // the specials already in rows.
    void totalsOfTheCart() {
        QFETCH(QList<Add>, adds);
        QFETCH(QList<Special>, specials);
        QFETCH(bool, wholesale);

        QList<CartRow> rows;
        // Refused specials never reach the cart, exactly as the dialog would leave them out.
        for (const Special& special : specials)
            if (CartRow::refuseSpecial(special.name, special.price).isEmpty())
                rows.append(CartRow::special(special.name, special.price));
        // Built after the specials are in, so its rows start from the same specials the scan path
        // starts from.
        CartAdding oneReturn(rows, kDefaultRate);
        for (const Add& one : adds) {
            CartRow::add(rows, one.item, wholesale, one.entry);
            // None of these amounts comes near the money-text limit, so every keyed add must
            // succeed.
            QVERIFY(oneReturn.add(one.item, wholesale, one.entry));
        }
        // Found by its key, an item merges into the same row as the scan finds.
        QCOMPARE(described(oneReturn.rows()), described(rows));
        QStringList quantities;
        for (const CartRow& row : rows) quantities << row.cell(CartRow::Quantity);
        QTEST(quantities, "quantities");

        // The amounts are checked as text through getDollar, so the rounding and the "$.00" form
        // are part of what is compared.
        const CartTotals totals = CartTotals::of(rows, kDefaultRate);
        QTEST(Globals::getDollar(totals.subTotal), "subTotal");
        QTEST(Globals::getDollar(totals.taxFees), "taxFees");
        QTEST(Globals::getDollar(totals.total), "total");
    }

    // Many adds in one Return refuse exactly the adds that would take a line or a total past
    // what a money text holds, as adding to a copy and totalling it does, and leave the cart as
    // it was before each refused one.
    void oneReturnRefusesWhatNoMoneyTextHolds_data() {
        QTest::addColumn<QList<Add>>("adds");
        QTest::addColumn<int>("refusals");
        // The strings are 1 followed by 306, 300 and 400 zeros, that is 10^306, 10^300 and 10^400
        // as price texts.
        const QString e306 = "1" + QString(306, '0');
        const QString e300 = "1" + QString(300, '0');
        const QString e400 = "1" + QString(400, '0');
        // 10^400 lies beyond the range of a double, so the Gold line is refused while Nut and Bolt
        // on either side are still added.
        QTest::newRow("a line no money text holds")
            << QList<Add>{add("Nut", "Tools", "2", "Tools:0:"),
                          add("Gold", "Tools", e400, "Tools:0:"),
                          add("Bolt", "Tools", "3", "Tools:0:")}
            << 1;
        // Each 10^306 line fits alone. Only the cart's total passes the limit, and exactly one add
        // is refused.
        QTest::newRow("a total no money text holds")
            << QList<Add>{add("Gold", "Tools", e306, "Tools:0:0"),
                          add("Platinum", "Tools", e306, "Tools:0:0"),
                          add("Nut", "Tools", "2", "Tools:0:0")}
            << 1;
        QTest::newRow("a refused merge leaves the row as it was")
            << QList<Add>{add("Gold", "Tools", e306, "Tools:0:0"),
                          add("Gold", "Tools", e306, "Tools:0:0"),
                          add("Nut", "Tools", "2", "Tools:0:0"),
                          add("Nut", "Tools", "2", "Tools:0:0")}
            << 1;
        // A rate of 150 on a 10^306 line takes the tax and fees past the limit while the line
        // itself fits. Nut at 2 units of money owes only 300.
        QTest::newRow("taxes past a money text")
            << QList<Add>{add("Gold", "Tools", e306, "Tools:0:150"),
                          add("Nut", "Tools", "2", "Tools:0:150")}
            << 1;
        // Two Gold adds merge into quantity 2 at 10^300 and sit next to Silver at 10^300. Every
        // amount still fits, so nothing is refused.
        QTest::newRow("large amounts that still fit")
            << QList<Add>{add("Gold", "Tools", e300, "Tools:0:"),
                          add("Silver", "Tools", e300, "Tools:0:"),
                          add("Gold", "Tools", e300, "Tools:0:"),
                          add("Nut", "Tools", "2", "Tools:0:")}
            << 0;
        // A rate written as 1 followed by 400 zeros reads as no number, and one of the two adds is
        // refused.
        QTest::newRow("a rate that reads as no number")
            << QList<Add>{add("Nut", "Tools", "2", "Tools:0:" + e400),
                          add("Bolt", "Parts", "0", "Parts:0:" + e400)}
            << 1;
    }
    void oneReturnRefusesWhatNoMoneyTextHolds() {
        QFETCH(QList<Add>, adds);
        // The cart starts with a Labour special of 5, so every case adds to a cart that is not
        // empty.
        QList<CartRow> copied{CartRow::special("Labour", "5")};
        CartAdding oneReturn(copied, kDefaultRate);
        QList<bool> refusedByCopy;
        QList<bool> refused;
        for (const Add& one : adds) {
            // The reference: the add goes to a copy, and the copy replaces copied only when
            // fitMoneyText accepts it, so a refused add leaves copied exactly as before.
            QList<CartRow> added = copied;
            CartRow::add(added, one.item, false, one.entry);
            // fitMoneyText judges the whole cart, every line and total, at the default rate, the
            // same test CartAdding must apply to each add.
            const bool fits = CartTotals::fitMoneyText(added, kDefaultRate);
            if (fits) copied = added;
            refusedByCopy << !fits;
            refused << !oneReturn.add(one.item, false, one.entry);
        }
        // Refusals must match add by add, not just in number.
        QCOMPARE(refused, refusedByCopy);
        QTEST(int(refused.count(true)), "refusals");
        // The final rows must match too, which shows that a refused merge left the earlier row's
        // quantity and price untouched.
        QCOMPARE(described(oneReturn.rows()), described(copied));
    }
};

QTEST_GUILESS_MAIN(CartTotalsTest)
#include "CartTotalsTest.moc"
