// The shop the benches run over, made once per program: items in categories of both column
// orders, one item in ten with its own 20 kB picture, the pictured items spread over every
// category, prices and stock as varied as a real shop's, so that no search or cache meets an
// easier shop than a user's.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "pos/CartRow.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

namespace shop {

constexpr int kCategories = 50;
constexpr int kPictureBytes = 20 * 1024;

// Item names: a colour, a thing and the item's number. In every category one name in ten is
// red (the common word); "quince" names about 20 items in 100,000 (the rare word); no name
// holds "zyzzyva" (the word that finds nothing).
inline const char* const kColours[] = {"red",  "blue",  "green", "black", "white",
                                       "grey", "brown", "amber", "olive", "teal"};
inline const char* const kThings[] = {"shirt",  "mug",    "lamp",  "chair", "table",
                                      "hammer", "kettle", "towel", "vase",  "brush",
                                      "bucket", "candle", "basket"};
constexpr const char* kCommonWord = "red";
constexpr const char* kRareWord = "quince";
constexpr const char* kMissingWord = "zyzzyva";

// The number of an option "<prefix>N" among the arguments (prefix "--items=", say), taken out of
// them before the benchmark library reads the rest; `value` when none is given.
inline int takeNumberOption(int& argc, char** argv, const char* prefix, int value) {
    const size_t length = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, length) != 0) continue;
        value = std::atoi(argv[i] + length);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return value;
}

// The shop's size from "--items=N"; `items` when none is given.
inline int takeItemsOption(int& argc, char** argv, int items) {
    return takeNumberOption(argc, argv, "--items=", items);
}

// The cart row of one unit of the item `found`, row `rowid` of `table`, as the cart fills it.
inline CartRow cartRowOf(const platform::RecordSet& found, const QString& table, qint64 rowid) {
    const double price = found.doubleValue(QStringLiteral("Price"));
    const QString details = found.stringValue(QStringLiteral("Description"));
    CartRow row;
    row.table = table;
    row.rowid = rowid;
    row.setCell(CartRow::Name, found.stringValue(QStringLiteral("Name")));
    row.setCell(CartRow::Quantity, QStringLiteral("1"));
    row.setCell(CartRow::LineTotal, Globals::getDollar(price));
    row.setCell(CartRow::UnitPrice, platform::Str(price));
    row.setCell(CartRow::Category, table);
    row.setCell(CartRow::Stock, found.stringValue(QStringLiteral("Quantity")));
    row.setCell(CartRow::UnitCost, ItemRecord::detailsPart(details, DetailsPart::ItemCost));
    row.setCell(CartRow::ProductId, found.stringValue(QStringLiteral("ID")));
    row.setCell(CartRow::Entry, table + QStringLiteral(":0:"));
    return row;
}

inline QString categoryName(int c) { return QStringLiteral("Category %1").arg(c); }

// A store of `items` items at `path` in `categories` categories, their retail prices drawn from
// `priceSteps` steps of a cent from 0.50; false when it could not be made.
inline bool build(const QString& path, int items, bool pictures = true,
                  int categories = kCategories, quint32 priceSteps = 99950) {
    auto db = ItemDatabase::createNew(path);
    if (!db) return false;
    db->SQLExecute(QStringLiteral("DELETE FROM ") +
                   platform::Database::QuoteIdentifier(ItemSchema::kCategoryList));
    for (int c = 0; c < categories; ++c) {
        const QString table = categoryName(c);
        db->InsertRecord(ItemSchema::kCategoryList, {{QStringLiteral("Name"), table + ":0:"}});
        db->SQLExecute(c % 2 ? ItemSchema::createTableOrderB(table)
                             : ItemSchema::createTableOrderA(table));
    }
    QRandomGenerator random(42);
    QByteArray picture(kPictureBytes, Qt::Uninitialized);
    for (int i = 0; i < items; ++i) {
        ItemRecord item;
        const QLatin1String thing(i % 4999 == 11 ? kRareWord : kThings[i % 13]);
        item.name = QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(kColours[(i / categories) % 10]), thing)
                        .arg(i);
        item.id = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        item.category = categoryName(i % categories);
        // Prices to the cent from 0.50 (to 999.99 by default, some tens of thousands of them in
        // use over 100,000 items); stock and unit sales as scattered.
        const int cents = 50 + int(random.bounded(priceSteps));
        item.price = cents / 100.0;
        item.quantity = int(random.bounded(1000u));
        item.description = ItemRecord::composeDetails(
            QStringLiteral("Shelf %1").arg(i % 40), QString::number(cents * 0.006, 'f', 2),
            QStringLiteral("0.25"), QString::number(random.bounded(5000u)));
        // One item in ten of every category: the tenth of the items of each category.
        if (pictures && (i / categories) % 10 == 0) {
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), kPictureBytes / 4);
            item.image = picture;
        }
        if (!ItemStore::insertItem(*db, item.category, item)) return false;
    }
    return db->Close();
}

}  // namespace shop
