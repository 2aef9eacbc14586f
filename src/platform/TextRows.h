#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstring>
#include <vector>

namespace platform {

// Rows of text cells held compactly, for lists of many rows: the cells' texts as UTF-8 one after
// another in blocks, each cell ended by the byte 0xFF (which UTF-8 never uses), each row by the
// offset in its block where it ends. A row costs its texts and a few bytes rather than a string
// per cell, and the whole set is freed in a few goes. A block that has grown to kBlockBytes is
// closed and the next row starts a new one made that size at once, so that a long list is never
// copied as it grows. A cell reads back as TextEncoding::decodeStoredUtf8 reads stored text.
class TextRows {
public:
    static constexpr char kCellEnd = char(0xFF);
    static constexpr qsizetype kBlockBytes = qsizetype(1) << 20;

    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }

    // Adds a cell to the row under way; endRow() ends it.
    void addCell(QStringView text);
    // Adds a cell of UTF-8 text as stored; bytes that are no UTF-8 become what reading them as
    // stored text makes of them.
    void addStoredUtf8(QByteArrayView bytes);
    // Adds a cell of UTF-8 text that is known to be well formed (QString::toUtf8 made it), or
    // of two such texts one after the other.
    void addUtf8(QByteArrayView bytes) {
        char* at = room(bytes.size() + 1);
        if (!bytes.isEmpty()) std::memcpy(at, bytes.data(), static_cast<size_t>(bytes.size()));
        at[bytes.size()] = kCellEnd;
        used_ += bytes.size() + 1;
    }
    void addUtf8(QByteArrayView first, QByteArrayView second) {
        char* at = room(first.size() + second.size() + 1);
        if (!first.isEmpty()) std::memcpy(at, first.data(), static_cast<size_t>(first.size()));
        at += first.size();
        if (!second.isEmpty()) std::memcpy(at, second.data(), static_cast<size_t>(second.size()));
        at[second.size()] = kCellEnd;
        used_ += first.size() + second.size() + 1;
    }
    void endRow() {
        ends_.push_back(used_);
        if (used_ >= kBlockBytes) closeBlock();
    }

    // The row's cells as they are held, for rowCells and cell.
    QByteArrayView row(qsizetype index) const;
    QString cell(qsizetype row, int column) const { return cell(this->row(row), column); }

    // The cell of a held row; empty beyond its last cell.
    static QString cell(QByteArrayView row, int column);
    // The same cell as it is held, and the text such held bytes stand for.
    static QByteArrayView cellBytes(QByteArrayView row, int column);
    static QString decode(QByteArrayView cell);
    // Plain ASCII, which reads back byte for byte.
    static bool isAscii(QByteArrayView bytes);
    static int cellCount(QByteArrayView row);
    // The held form of one row of cells.
    static QByteArray rowOf(const QStringList& cells);

    // The rows as a list takes them over: the blocks, the count of rows that end in each
    // block or before it, and the offset where each row ends in its block.
    struct Blocks {
        std::vector<QByteArray> blocks;
        std::vector<qsizetype> rowsUpTo;
        std::vector<qsizetype> ends;
    };
    // The set is empty afterwards.
    Blocks take();

private:
    // Where `bytes` more bytes go in the open block, made room for.
    char* room(qsizetype bytes) {
        if (block_.size() - used_ < bytes) grow(bytes);
        return block_.data() + used_;
    }
    void grow(qsizetype bytes);
    void closeBlock();
    // The open block cut to the bytes written, and moved to the closed ones.
    void keepOpenBlock();

    std::vector<QByteArray> blocks_;
    // The count of rows up to the end of each closed block.
    std::vector<qsizetype> closedRows_;
    // The open block, written up to used_: its size is the room made for it, so that a cell is
    // copied in without the bookkeeping of an append.
    QByteArray block_;
    qsizetype used_ = 0;
    std::vector<qsizetype> ends_;
};

}  // namespace platform
