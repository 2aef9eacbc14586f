// The shop the benches run over, made once per program: items in categories of both column
// orders, one item in ten with its own 20 kB picture, as a shop with photographed goods has.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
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

inline QString categoryName(int c) { return QStringLiteral("Category %1").arg(c); }

// A store of `items` items at `path`; false when it could not be made.
inline bool build(const QString& path, int items, bool pictures = true) {
    auto db = ItemDatabase::createNew(path);
    if (!db) return false;
    db->SQLExecute(QStringLiteral("DELETE FROM ") +
                   platform::Database::QuoteIdentifier(ItemSchema::kCategoryList));
    for (int c = 0; c < kCategories; ++c) {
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
                        .arg(QLatin1String(kColours[(i / kCategories) % 10]), thing)
                        .arg(i);
        item.id = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        item.category = categoryName(i % kCategories);
        // Prices with cents, about 5,000 of them in use, as in a varied shop.
        item.price = 0.49 + (i * 37 % 4999) * 0.25;
        item.quantity = i % 97;
        item.description = ItemRecord::composeDetails(
            QStringLiteral("Shelf %1").arg(i % 40), QString::number(0.5 + i % 300),
            QStringLiteral("0.25"), QString::number(i % 31));
        if (pictures && i % 10 == 0) {
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), kPictureBytes / 4);
            item.image = picture;
        }
        if (!ItemStore::insertItem(*db, item.category, item)) return false;
    }
    return db->Close();
}

}  // namespace shop
