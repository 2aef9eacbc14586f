#include "platform/TextRows.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/TextEncoding.h"

namespace platform {

bool TextRows::isAscii(QByteArrayView bytes) {
    // Eight bytes at a time: any byte with its top bit set is no ASCII.
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t high = 0;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        high |= word;
    }
    for (; at < end; ++at) high |= static_cast<unsigned char>(*at);
    return (high & 0x8080808080808080ULL) == 0;
}

namespace {

// The first end mark from `at` on, `end` when there is none. Cells are short, so eight bytes
// are looked at a time in place of a call per cell: a list sorted by its last columns passes
// every cell before them in every row.
const char* nextCellEnd(const char* at, const char* const end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        for (; end - at >= 8; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            // End marks become zero bytes; the lowest byte flagged is the first zero byte.
            const std::uint64_t flipped = ~word;
            const std::uint64_t zeros = (flipped - kOnes) & ~flipped & kHighs;
            if (zeros) return at + std::countr_zero(zeros) / 8;
        }
    }
    for (; at < end; ++at)
        if (*at == TextRows::kCellEnd) return at;
    return end;
}

}  // namespace

// The cell `column` of a row: its bytes up to its end mark; empty beyond the last cell.
QByteArrayView TextRows::cellBytes(QByteArrayView row, int column) {
    const char* at = row.data();
    const char* const end = at + row.size();
    for (int c = 0; at < end; ++c) {
        const char* const mark = nextCellEnd(at, end);
        if (mark == end) break;
        if (c == column) return QByteArrayView(at, mark - at);
        at = mark + 1;
    }
    return {};
}

void TextRows::addCell(QStringView text) {
    if (text.isEmpty())
        addUtf8({});
    else
        addUtf8(text.toUtf8());
}

void TextRows::addStoredUtf8(QByteArrayView bytes) {
    // Plain ASCII reads back as it is; anything else goes through the reading of stored text,
    // which also takes care of bytes that are no UTF-8 (among them the end mark).
    if (isAscii(bytes))
        addUtf8(bytes);
    else
        addUtf8(TextEncoding::decodeStoredUtf8(bytes).toUtf8());
}

void TextRows::grow(qsizetype bytes) {
    constexpr qsizetype kFull = kBlockBytes + kBlockBytes / 16;
    // Doubling from a small start, so that a short list takes little, up to a whole block; a
    // row that runs on past that doubles it further.
    qsizetype size = std::max<qsizetype>(block_.size() * 2, 4096);
    if (block_.size() < kFull) size = std::min(size, kFull);
    size = std::max(size, used_ + bytes);
    // Only what is written is copied into the larger block.
    QByteArray larger(size, Qt::Uninitialized);
    if (used_ > 0) std::memcpy(larger.data(), block_.constData(), static_cast<size_t>(used_));
    block_ = std::move(larger);
}

void TextRows::keepOpenBlock() {
    block_.truncate(used_);
    // Room made and left unfilled is given back.
    if (block_.capacity() - used_ > std::min(used_, kBlockBytes) / 16) block_.squeeze();
    blocks_.push_back(std::move(block_));
    closedRows_.push_back(size());
    block_ = QByteArray();
    used_ = 0;
}

void TextRows::closeBlock() {
    keepOpenBlock();
    // Room for the next block's rows and for the last one to run past its size.
    block_ = QByteArray(kBlockBytes + kBlockBytes / 16, Qt::Uninitialized);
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
    one.block_.truncate(one.used_);
    return std::move(one.block_);
}

TextRows::Blocks TextRows::take() {
    if (closedRows_.empty() || closedRows_.back() < size()) keepOpenBlock();
    Blocks taken{std::move(blocks_), std::move(closedRows_), std::move(ends_)};
    *this = TextRows();
    return taken;
}

}  // namespace platform
