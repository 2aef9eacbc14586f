#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace platform {

class Database;

// The rows of one select, copied out so that no statement stays open behind it. The set starts
// on its first row; an empty set is before its first and after its last row at once.
//
// A set made by Database::SelectRows knows its table and the rowid of each row: setField
// changes the current row's copy, update writes the changed fields back by rowid and
// deleteRecord removes the row by rowid. Both act through the database's own statements, so they
// join its pending transaction and report through its Error/ErrorMessage. A set from a plain
// select can be read but not written.
class RecordSet {
public:
    RecordSet() = default;

    int recordCount() const { return int(rows_.size()); }
    int columnCount() const { return int(columns_.size()); }
    QStringList columnNames() const { return columns_; }
    QString table() const { return table_; }

    // Navigation. The current index runs from -1 (before the first row) to recordCount() (after
    // the last).
    bool bof() const { return rows_.isEmpty() || current_ < 0; }
    bool eof() const { return rows_.isEmpty() || current_ >= recordCount(); }
    void moveFirst() { current_ = 0; }
    void moveLast() { current_ = recordCount() - 1; }
    void moveNext();
    void movePrevious();
    int currentIndex() const { return current_; }
    void seek(int index);

    // Fields of the current row, the column found by name ignoring case. A name that is no
    // column, or no current row, gives an invalid QVariant; a NULL field gives one too.
    int columnIndex(const QString& name) const;
    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    QString stringValue(const QString& name) const;
    int intValue(const QString& name) const;
    qint64 int64Value(const QString& name) const;
    double doubleValue(const QString& name) const;
    QByteArray blobValue(const QString& name) const;

    // The current row's rowid; 0 when there is no current row or the set has no table.
    qint64 rowid() const;

    // Changes the current row's copy and marks the field for the next update. False when there
    // is no current row or no such column.
    bool setField(const QString& name, const QVariant& value);
    // Writes the changed fields of the current row to its table. True when nothing was changed.
    // False, changing nothing, when there is no current row, the set has no table, the database
    // is gone or closed, the row no longer exists or the statement fails.
    bool update();
    // Deletes the current row from its table and from this set. The set then stands on the row
    // that followed, so a walk that deletes as it goes still visits every row once. A row that
    // was already gone from the table counts as deleted.
    bool deleteRecord();

private:
    friend class Database;
    struct Row {
        qint64 rowid = 0;
        QVariantList values;
        QSet<int> changed;
    };
    bool hasCurrentRow() const { return current_ >= 0 && current_ < recordCount(); }
    Database* writableDatabase() const;

    QStringList columns_;
    QList<Row> rows_;
    int current_ = 0;
    QString table_;  // empty for a set that cannot be written
    std::weak_ptr<Database*> database_;
};

}  // namespace platform
