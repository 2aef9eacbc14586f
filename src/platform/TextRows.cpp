#include "platform/TextRows.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/TextEncoding.h"

namespace platform {

bool TextRows::isAscii(QByteArrayView bytes) {
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

// The cell `column` of a row: its bytes up to its end mark; empty beyond the last cell.
QByteArrayView TextRows::cellBytes(QByteArrayView row, int column) {
    const char* at = row.data();
    const char* const end = at + row.size();
    for (int c = 0; at < end; ++c) {
        const auto* mark = static_cast<const char*>(std::memchr(at, TextRows::kCellEnd, end - at));
        if (!mark) break;
        if (c == column) return QByteArrayView(at, mark - at);
        at = mark + 1;
    }
    return {};
}

void TextRows::addCell(QStringView text) {
    if (text.isEmpty()) {
        block_.append(kCellEnd);
        return;
    }
    block_.append(text.toUtf8());
    block_.append(kCellEnd);
}

void TextRows::addStoredUtf8(QByteArrayView bytes) {
    // Plain ASCII reads back as it is; anything else goes through the reading of stored text,
    // which also takes care of bytes that are no UTF-8 (among them the end mark).
    if (isAscii(bytes))
        block_.append(bytes);
    else
        block_.append(TextEncoding::decodeStoredUtf8(bytes).toUtf8());
    block_.append(kCellEnd);
}

void TextRows::closeBlock() {
    // The first block grew by doubling and may hold much room it will never fill.
    if (block_.capacity() - block_.size() > kBlockBytes / 16) block_.squeeze();
    blocks_.push_back(std::move(block_));
    closedRows_.push_back(size());
    // Room for the block's rows and for the last one to run past its size.
    block_ = QByteArray();
    block_.reserve(kBlockBytes + kBlockBytes / 16);
}

QByteArrayView TextRows::row(qsizetype index) const {
    if (index < 0 || index >= size()) return {};
    // The block the row ends in: the first whose rows reach past it, else the open one.
    const auto closed = std::upper_bound(closedRows_.begin(), closedRows_.end(), index);
    const auto block = static_cast<size_t>(closed - closedRows_.begin());
    const QByteArray& bytes = block < blocks_.size() ? blocks_[block] : block_;
    const qsizetype first = block == 0 ? 0 : closedRows_[block - 1];
    const qsizetype start = index == first ? 0 : ends_[static_cast<size_t>(index - 1)];
    return QByteArrayView(bytes.constData() + start, ends_[static_cast<size_t>(index)] - start);
}

QString TextRows::cell(QByteArrayView row, int column) { return decode(cellBytes(row, column)); }

QString TextRows::decode(QByteArrayView cell) {
    if (cell.isEmpty()) return QString();
    return TextEncoding::decodeStoredUtf8(cell);
}

int TextRows::cellCount(QByteArrayView row) {
    int count = 0;
    for (const char byte : row)
        if (byte == kCellEnd) ++count;
    return count;
}

QByteArray TextRows::rowOf(const QStringList& cells) {
    TextRows one;
    for (const QString& text : cells) one.addCell(text);
    return std::move(one.block_);
}

TextRows::Blocks TextRows::take() {
    if (closedRows_.empty() || closedRows_.back() < size()) {
        // The open block gives back the room it was made with and does not fill.
        block_.squeeze();
        blocks_.push_back(std::move(block_));
        closedRows_.push_back(size());
    }
    Blocks taken{std::move(blocks_), std::move(closedRows_), std::move(ends_)};
    *this = TextRows();
    return taken;
}

}  // namespace platform
