#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace platform {
class RecordSet;
}

// What the main window's detail pane shows of one item row, and how a typed stock count is
// read, kept apart from the window so both can be checked on their own.
class ItemPane {
public:
    QString name;         // StaticText9
    QString price;        // StaticText10: the wholesale price or the retail price, as money
    QString stock;        // EditField5
    QString cost;         // StaticText19, as money
    QString category;     // StaticText14
    QString id;           // StaticText4
    QString information;  // StaticText11, its line breaks as LF whatever the stored form
    // The picture as stored; null when the item has none or its bytes are no picture.
    QImage picture;

    // The current row of a set; missing columns and parts read as "" or 0.
    static ItemPane fromRecord(const platform::RecordSet& row, bool useWholeSale);

    // Whether a typed stock count must be refused: it reads as no number as the item form reads
    // one (platform::Int32Typed), or its whole part leaves the 32-bit count.
    static bool stockRefused(const QString& typed);
    static inline const QString kStockRefusal = QStringLiteral(
        "The stock must be a whole number from -2147483648 to 2147483647. It is left as it was.");
    // What the field says of a refused count: kStockRefusal, after both readings of a number
    // that reads two ways (platform::TwoWaysNote).
    static QString stockRefusal(const QString& typed);

    // The count to store when `typed` replaces `stored`: the typed number made whole toward
    // zero. None when that is the stored count, so retyping the same number asks nothing and
    // writes nothing, or when the text is refused.
    static std::optional<int> stockChange(int stored, const QString& typed);
};
