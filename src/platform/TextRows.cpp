#include "platform/TextRows.h"

#include <QStringList>
#include <cstring>
#include <utility>

#include "platform/TextEncoding.h"

namespace platform {

namespace {

bool isAscii(QByteArrayView bytes) {
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

// The cell `column` of a row: its bytes up to its end mark; empty beyond the last cell.
QByteArrayView cellBytes(QByteArrayView row, int column) {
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

}  // namespace

void TextRows::reserve(qsizetype rows, qsizetype bytes) {
    ends_.reserve(static_cast<size_t>(rows));
    block_.reserve(bytes);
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

QByteArrayView TextRows::row(qsizetype index) const {
    if (index < 0 || index >= size()) return {};
    const qsizetype start = index == 0 ? 0 : ends_[static_cast<size_t>(index - 1)];
    return QByteArrayView(block_.constData() + start, ends_[static_cast<size_t>(index)] - start);
}

QString TextRows::cell(QByteArrayView row, int column) {
    const QByteArrayView bytes = cellBytes(row, column);
    if (bytes.isEmpty()) return QString();
    return TextEncoding::decodeStoredUtf8(bytes);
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
    return one.takeBlock();
}

QByteArray TextRows::takeBlock() {
    ends_.clear();
    return std::exchange(block_, QByteArray());
}

}  // namespace platform
