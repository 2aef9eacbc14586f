/*
 * Maps an item between database rows and ItemRecord, and reads and writes the item's details text,
 * which joins four parts with kDetailsSeparator: information, wholesale price, item cost and unit
 * sales. fromRecordSet reads a row, fields() gives the values a save writes, and copyFields copies
 * just the fields another row has. The details readers find a part in place, counting separators
 * in the order composeDetails joins them; the byte reader does the same over UTF-8 without
 * building a QString.
 */
#include "maintenance/ItemRecord.h"

#include <cstring>

#include "platform/Num.h"

namespace {

// The column names that every reader and writer here shares; Searchterms is written from the name
// but never read back here.
const QString kName = QStringLiteral("Name");
const QString kSearchterms = QStringLiteral("Searchterms");
const QString kId = QStringLiteral("ID");
const QString kCategory = QStringLiteral("Category");
const QString kPrice = QStringLiteral("Price");
const QString kQuantity = QStringLiteral("Quantity");
const QString kImage = QStringLiteral("Image");
const QString kDescription = QStringLiteral("Description");

}  // namespace

ItemRecord ItemRecord::fromRecordSet(const platform::RecordSet& row) {
    ItemRecord item;
    item.name = row.stringValue(kName);
    item.id = row.stringValue(kId);
    item.category = row.stringValue(kCategory);
    item.price = row.doubleValue(kPrice);
    item.quantity = row.intValue(kQuantity);
    item.image = row.blobValue(kImage);
    item.description = row.stringValue(kDescription);
    return item;
}

// Searchterms is the lower-cased name and the ID is upper-cased on each write, whatever the caller
// set. The Image field is left out for an empty picture, so the list then holds seven fields
// rather than eight.
ItemRecord::Fields ItemRecord::fields() const {
    Fields out{{kName, name},
               {kSearchterms, name.toLower()},
               {kId, id.toUpper()},
               {kCategory, category},
               {kPrice, price},
               {kQuantity, quantity},
               {kDescription, description}};
    if (!image.isEmpty()) out.append({kImage, image});
    return out;
}

// A column the source row lacks is left out rather than written empty. mapCategory, when given,
// turns the category into the one to write; an empty picture is dropped as in fields().
ItemRecord::Fields ItemRecord::copyFields(
    const platform::RecordSet& from, const std::function<QString(const QString&)>& mapCategory) {
    Fields out;
    if (from.hasField(kName)) {
        const QString name = from.stringValue(kName);
        out.append({kName, name});
        out.append({kSearchterms, name.toLower()});
    }
    if (from.hasField(kCategory)) {
        const QString category = from.stringValue(kCategory);
        out.append({kCategory, mapCategory ? mapCategory(category) : category});
    }
    if (from.hasField(kDescription)) out.append({kDescription, from.stringValue(kDescription)});
    if (from.hasField(kPrice)) out.append({kPrice, from.doubleValue(kPrice)});
    if (from.hasField(kQuantity)) out.append({kQuantity, from.intValue(kQuantity)});
    if (from.hasField(kId)) out.append({kId, from.stringValue(kId).toUpper()});
    if (from.hasField(kImage)) {
        const QByteArray picture = from.blobValue(kImage);
        if (!picture.isEmpty()) out.append({kImage, picture});
    }
    return out;
}

QString ItemRecord::composeDetails(const QString& information, const QString& wholesale,
                                   const QString& cost, const QString& unitSales) {
    return information + kDetailsSeparator + wholesale + kDetailsSeparator + cost +
           kDetailsSeparator + unitSales;
}

// True when splitting the joined text gives back the same four parts. Example: an information text
// holding the separator splits into an extra part, so part 2 no longer equals the wholesale price
// and the check fails; text whose end joins with the separator to form an earlier one fails the
// same way.
bool ItemRecord::detailsKeepParts(const QString& information, const QString& wholesale,
                                  const QString& cost, const QString& unitSales) {
    const QString details = composeDetails(information, wholesale, cost, unitSales);
    return detailsPart(details, 1) == information && detailsPart(details, 2) == wholesale &&
           detailsPart(details, 3) == cost && detailsPart(details, 4) == unitSales;
}

// Example, with | standing for the separator: in "i|w|c|u", n = 3 skips two separators and returns
// "c", n = 4 runs to the end and returns "u", and n = 5 finds no fourth separator and returns
// empty. A row missing later parts gives empty ones for them.
QString ItemRecord::detailsPart(const QString& details, int n) {
    if (n < 1) return QString();
    // Found in place rather than by splitting: the search reads parts of every listed row.
    qsizetype start = 0;
    for (int part = 1; part < n; ++part) {
        const qsizetype at = details.indexOf(kDetailsSeparator, start);
        if (at < 0) return QString();
        start = at + kDetailsSeparator.size();
    }
    const qsizetype end = details.indexOf(kDetailsSeparator, start);
    return details.mid(start, end < 0 ? -1 : end - start);
}

// The views point into the caller's text and hold only while it lives. Parts past the last
// separator found stay empty views, and text after a fourth separator belongs to no part.
std::array<QStringView, 4> ItemRecord::detailsParts(QStringView details) {
    std::array<QStringView, 4> parts;
    qsizetype start = 0;
    for (QStringView& part : parts) {
        const qsizetype end = details.indexOf(kDetailsSeparator, start);
        part = details.sliced(start, (end < 0 ? details.size() : end) - start);
        if (end < 0) break;
        start = end + kDetailsSeparator.size();
    }
    return parts;
}

double ItemRecord::detailsValue(const QString& details, int n) {
    return platform::Val(detailsPart(details, n));
}

// The enum's value is the part's position; a part that is missing gives 0.
double ItemRecord::detailsValue(QByteArrayView details, DetailsPart part) {
    // The separator is plain ASCII, so it stands at the same place in the UTF-8 bytes as in the
    // text, and the number read from the part is the same.
    static constexpr char kSeparator[] = "::;::";
    constexpr qsizetype kLength = sizeof kSeparator - 1;
    const char* const end = details.data() + details.size();
    // The next separator from `at`, or the end.
    const auto next = [end](const char* at) {
        while (end - at >= kLength) {
            const auto* colon = static_cast<const char*>(std::memchr(at, ':', end - at));
            if (!colon || end - colon < kLength) break;
            if (std::memcmp(colon, kSeparator, kLength) == 0) return colon;
            at = colon + 1;
        }
        return end;
    };
    const char* start = details.data();
    for (int n = 1; n < static_cast<int>(part); ++n) {
        const char* at = next(start);
        if (at == end) return 0;
        start = at + kLength;
    }
    return platform::Val(QByteArrayView(start, next(start)));
}

// Every part is rebuilt, so a row that had fewer than four gains empty ones and text past the
// fourth is dropped; an n outside 1 to 4 changes no part but still rebuilds the row this way.
QString ItemRecord::withDetailsPart(const QString& details, int n, const QString& text) {
    QString parts[4];
    for (int i = 0; i < 4; ++i) parts[i] = detailsPart(details, i + 1);
    if (n >= 1 && n <= 4) parts[n - 1] = text;
    return composeDetails(parts[0], parts[1], parts[2], parts[3]);
}
