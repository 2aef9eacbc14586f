#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace platform {

// Rows of text cells held compactly, for lists of many rows: the cells' texts as UTF-8 one after
// another in one block, each cell ended by the byte 0xFF (which UTF-8 never uses), each row by
// the offset where it ends. A row costs its texts and a few bytes rather than a string per cell,
// and the whole set is freed in one go. A cell reads back as TextEncoding::decodeStoredUtf8
// reads stored text.
class TextRows {
public:
    static constexpr char kCellEnd = char(0xFF);

    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    void reserve(qsizetype rows, qsizetype bytes);

    // Adds a cell to the row under way; endRow() ends it.
    void addCell(QStringView text);
    // Adds a cell of UTF-8 text as stored; bytes that are no UTF-8 become what reading them as
    // stored text makes of them.
    void addStoredUtf8(QByteArrayView bytes);
    // Adds a cell of UTF-8 text that is known to be well formed (QString::toUtf8 made it).
    void addUtf8(QByteArrayView bytes) {
        block_.append(bytes);
        block_.append(kCellEnd);
    }
    void endRow() { ends_.push_back(block_.size()); }

    // The row's cells as they are held, for rowCells and cell.
    QByteArrayView row(qsizetype index) const;
    QString cell(qsizetype row, int column) const { return cell(this->row(row), column); }

    // The cell of a held row; empty beyond its last cell.
    static QString cell(QByteArrayView row, int column);
    static int cellCount(QByteArrayView row);
    // The held form of one row of cells.
    static QByteArray rowOf(const QStringList& cells);

    // The block itself, to be taken over by a list; the set is empty afterwards.
    QByteArray takeBlock();
    const std::vector<qsizetype>& ends() const { return ends_; }

private:
    QByteArray block_;
    std::vector<qsizetype> ends_;
};

}  // namespace platform
