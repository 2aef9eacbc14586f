/*
 * Keeps a cursor over rows copied from a select, reads fields by column name through SqlValue's
 * conversions, and writes changes back by rowid. setField marks changed columns on each row;
 * update turns them into one UPDATE and clears them only once it succeeds; deleteRecord removes
 * the row by rowid from the table and from the copy. Both writes first go through
 * writableDatabase, which reaches the database through a weak pointer and reports through its
 * fail.
 */
#include "platform/RecordSet.h"

#include <algorithm>

#include "platform/Database.h"
#include "platform/SqlValue.h"

namespace platform {

void RecordSet::moveNext() {
    // Stops at recordCount(), the place after the last row; further calls change nothing.
    if (current_ < rows_.size()) ++current_;
}

void RecordSet::movePrevious() {
    if (current_ >= 0) --current_;
}

// seek(10) on three rows gives 3 (eof); seek(-5) gives -1 (bof).
void RecordSet::seek(int index) { current_ = std::clamp(index, -1, int(rows_.size())); }

int RecordSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant RecordSet::field(int index) const {
    if (!hasCurrentRow() || index < 0 || index >= columns_.size()) return QVariant();
    return rows_.at(current_).values.at(index);
}

QVariant RecordSet::field(const QString& name) const { return field(columnIndex(name)); }

QString RecordSet::stringValue(const QString& name) const { return SqlValue::toText(field(name)); }

int RecordSet::intValue(const QString& name) const { return SqlValue::toInt32(field(name)); }

qint64 RecordSet::int64Value(const QString& name) const { return SqlValue::toInt64(field(name)); }

double RecordSet::doubleValue(const QString& name) const { return SqlValue::toDouble(field(name)); }

QByteArray RecordSet::blobValue(const QString& name) const { return SqlValue::toBlob(field(name)); }

qint64 RecordSet::rowid() const { return hasCurrentRow() ? rows_.at(current_).rowid : 0; }

bool RecordSet::setField(const QString& name, const QVariant& value) {
    const int column = columnIndex(name);
    if (!hasCurrentRow() || column < 0) return false;
    Row& row = rows_[current_];
    row.values[column] = value;
    // A set, so a field changed twice is written once, with its last value.
    row.changed.insert(column);
    return true;
}

Database* RecordSet::writableDatabase() const {
    // No anchor, or a null database in it, gives null with no error set, since there is nothing to
    // report through.
    const auto anchor = database_.lock();
    Database* db = anchor ? *anchor : nullptr;
    if (!db) return nullptr;
    if (table_.isEmpty()) {
        db->fail(QStringLiteral("This record set cannot be written."));
        return nullptr;
    }
    if (!hasCurrentRow()) {
        db->fail(QStringLiteral("The record set has no current row."));
        return nullptr;
    }
    return db;
}

bool RecordSet::update() {
    Database* db = writableDatabase();
    if (!db) return false;
    Row& row = rows_[current_];
    if (row.changed.isEmpty()) return db->succeed();

    QList<int> columns(row.changed.begin(), row.changed.end());
    // Sorted so the assignments follow column order: changes to columns 3 then 1 give column 1's,
    // then column 3's, each with its value, and the rowid fills the last placeholder.
    std::sort(columns.begin(), columns.end());
    QStringList assignments;
    QVariantList values;
    for (int column : columns) {
        assignments.append(Database::QuoteIdentifier(columns_.at(column)) + QStringLiteral(" = ?"));
        values.append(row.values.at(column));
    }
    values.append(row.rowid);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                            .arg(Database::QuoteIdentifier(table_), assignments.join(", "));
    if (!db->SQLExecute(sql, values)) return false;
    // The marks stay, so the same changes can be tried again.
    if (db->changes() == 0) return db->fail(QStringLiteral("The row no longer exists."));
    row.changed.clear();
    return true;
}

bool RecordSet::deleteRecord() {
    Database* db = writableDatabase();
    if (!db) return false;
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::QuoteIdentifier(table_));
    if (!db->SQLExecute(sql, {rows_.at(current_).rowid})) return false;
    // A row that someone else deleted first is gone all the same; the set follows the table.
    rows_.removeAt(current_);
    // current_ is left as it was, so it now names the row that followed, or recordCount() (eof)
    // when the last row went.
    return true;
}

}  // namespace platform
