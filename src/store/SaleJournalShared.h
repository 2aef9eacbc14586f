#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

#include "store/SaleJournal.h"

// What the journal's own steps and the finishing of the journals a stop left both read: the
// journal's fields and the files its steps change.
namespace sale_journal {

// The stock is a 32-bit number, so no change of it is larger than the whole range.
inline constexpr qint64 kCountMax = std::numeric_limits<qint32>::max();

// Qt's JSON reader drops a U+FEFF that opens a text (an item's name may begin with one), so a
// journal holds each escaped, which every JSON reader reads back as the character. In UTF-8 the
// raw bytes stand for that character and nothing else, so a journal written with them raw is
// read the same way.
inline constexpr char kRawMark[] = "\xEF\xBB\xBF";
inline constexpr char kEscapedMark[] = "\\ufeff";
// A journal's body as JSON, every U+FEFF in it kept.
QJsonDocument jsonOf(QByteArray body, QJsonParseError* error = nullptr);

std::optional<QByteArray> fromBase64(const QJsonValue& value);
const char* kindName(SaleJournal::Kind kind);
std::optional<SaleJournal::Kind> kindOf(const QJsonValue& value);
// Only a record's own name, so a journal never reaches a file outside "Transactions".
bool isRecordName(QStringView name);

// A totals file as it stands: a missing file counts as one made empty. A link that leads
// nowhere or loops is no missing file: it cannot be read.
std::optional<QByteArray> totalsNow(const QString& path);
// Whether the file at `path` holds exactly `bytes`, read no further than that; Unread when it
// could not be read because of an error, which tells nothing of what it holds.
enum class Held { Yes, No, Unread };
Held held(const QString& path, const QByteArray& bytes);
bool holds(const QString& path, const QByteArray& bytes);

// The journals in SaleJournal::folder(), in name order.
QStringList journalNames();
QStringList journalNames(const QString& folder);
// When the oldest journal still in the folder was written; the end of time when none is.
qint64 oldestWaiting();

}  // namespace sale_journal
