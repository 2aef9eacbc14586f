#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One row of the transaction history: the date label shown, and the name of the sale's record
// file in "Transactions", by which every action of the window finds the sale.
struct HistoryRow {
    QString label;
    QString name;

    bool operator==(const HistoryRow&) const = default;
};

// Which sales the history lists and how it labels them, from the names in "Transactions"
// alone: no record file is opened, so years of records list at once.
class TransactionList {
public:
    // A record's name: exactly 20 digits, the sale's whole seconds since 1904.
    static bool isRecordName(const QString& name);

    // Every entry of the folder (hidden files and sub-folders too), in ascending name order,
    // which is the order of the sales. With `folders`, the names of the entries that are folders
    // (links to folders included) go there as well.
    static QStringList folderItems(const QString& folder, QSet<QString>* folders = nullptr);

    // The label of a sale at `date` seen at `now`: "Today, <long time>", "Yesterday, <long
    // time>" within the same month, else "<short date>, <long time>".
    static QString label(const QDateTime& date, const QDateTime& now);

    // The rows of the folder's items `items` (ascending), newest first. Without `todayOnly` and
    // with `showLast` above 0 the walk ends once `showLast` sales are listed; a hidden file or a
    // sub-folder (`isFolder` tells) gives no row, and a visible file whose name is no record's is
    // listed at the time its leading number gives (second 0 for none), neither taking a place.
    // With `todayOnly` the walk lists today's sales, passes over stray items and sales dated
    // after today, and ends at the first sale before today.
    static QList<HistoryRow> rows(const QStringList& items, int showLast, bool todayOnly,
                                  const QDateTime& now,
                                  const std::function<bool(const QString&)>& isFolder = {});

    // The rows of the folder `folder` as the history shows them, the Show Last count read from
    // its field's text (none, 0 or less lists every item). `unreadable`, when given, says why
    // the folder could not be read (FolderUnreadable), the rows then being those read before
    // the failure; empty when it was read, or when nothing bears its name.
    static QList<HistoryRow> list(const QString& folder, const QString& showLastText,
                                  bool todayOnly, const QDateTime& now,
                                  QString* unreadable = nullptr);

    // The number of items a Show Last text lets the walk examine: the number typed, read as the
    // locale writes it (platform::PlainTyped: "1.000" is a thousand in German), a fraction
    // rounded up ("0.5" examines one item). A number not above 0 (every item) is cut to its
    // whole part, 0 for a blank text; none for a text that reads as no number.
    static std::optional<int> showLastCount(const QString& text);

    // The new time of a re-dated sale from the dialog's texts: the day the date text names,
    // the time of day the time text names (platform::DateParser::parseTime: "2:45 PM",
    // "14.45", seconds only where typed). None when the date text is not a date, the time text
    // no time of day, or the time lies before the epoch of record names.
    static std::optional<QDateTime> redatedTime(const QString& dateText, const QString& timeText);
    // Why redatedTime reads no time from the texts, as the dialog tells it; empty when it reads
    // one.
    static QString redateRefusal(const QString& dateText, const QString& timeText);
};
