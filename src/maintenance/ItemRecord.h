#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

#include "platform/RecordSet.h"

// The four parts of an item's details, in their order, counted from 1.
enum class DetailsPart { Information = 1, WholesalePrice, ItemCost, UnitSales };

// One row of a category table, and the ItemDetails text kept in its Description column.
// Every access names its column, so tables of either column order are read alike.
class ItemRecord {
public:
    using Fields = QList<QPair<QString, QVariant>>;

    QString name;
    QString id;
    QString category;
    double price = 0;
    int quantity = 0;
    // JPEG bytes, kept as they are; empty when the item has no picture.
    QByteArray image;
    QString description;

    // The current row of a set; a missing or NULL column reads as "", 0 or no picture.
    static ItemRecord fromRecordSet(const platform::RecordSet& row);

    // The eight columns of a whole row, as every writer of a whole row stores them: Searchterms
    // the name in lower case, ID in upper case, the picture (when there is one) in the same row.
    Fields fields() const;

    // The fields of a copy of the current row of `from`: Searchterms recomputed from the name,
    // ID upper-cased, Category passed through mapCategory (unchanged without one), Description
    // and the picture bytes as they are. A column the old row lacks is left out, and so is an
    // empty picture.
    static Fields copyFields(const platform::RecordSet& from,
                             const std::function<QString(const QString&)>& mapCategory = {});

    // ItemDetails: four parts joined by "::;::": the information text, the wholesale price,
    // the item cost and the unit sales, each number as text. Nothing escapes the separator.
    static QString composeDetails(const QString& information, const QString& wholesale,
                                  const QString& cost, const QString& unitSales);
    // Whether the four texts, joined, read back as the same four parts. Nothing escapes the
    // separator, so a part that holds it, or one that ends with its start ("Gift::;" before the
    // next separator makes one), would shift the later parts.
    static bool detailsKeepParts(const QString& information, const QString& wholesale,
                                 const QString& cost, const QString& unitSales);
    // Part n, counted from 1; a part beyond the last separator (or n below 1) is "".
    static QString detailsPart(const QString& details, int n);
    static QString detailsPart(const QString& details, DetailsPart part) {
        return detailsPart(details, static_cast<int>(part));
    }
    // The four parts at once, each as detailsPart gives it, found in one pass over the text.
    static std::array<QStringView, 4> detailsParts(QStringView details);
    // Val of part n: a missing part, or one without a leading number, is 0.
    static double detailsValue(const QString& details, int n);
    static double detailsValue(const QString& details, DetailsPart part) {
        return detailsValue(details, static_cast<int>(part));
    }
    // The same read from the UTF-8 bytes of the details, as the database holds them, without
    // decoding the whole text: the separator is plain ASCII, so the parts fall alike.
    static double detailsValue(QByteArrayView details, DetailsPart part);
    // The details with part n (1 to 4) replaced, always written as four parts: a text with
    // fewer separators gains them and anything after a fourth separator is dropped.
    static QString withDetailsPart(const QString& details, int n, const QString& text);
    static QString withDetailsPart(const QString& details, DetailsPart part, const QString& text) {
        return withDetailsPart(details, static_cast<int>(part), text);
    }

    static inline const QString kDetailsSeparator = QStringLiteral("::;::");
};
