#include "store/SealedText.h"

#include <QCryptographicHash>
#include <QList>

namespace {

QByteArray checksum(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

}  // namespace

QByteArray SealedText::seal(const QByteArray& head, qint64 count, const QByteArray& body) {
    return head + QByteArray::number(count) + ' ' + checksum(body) + '\r' + body;
}

std::optional<SealedText::Opened> SealedText::open(const QByteArray& bytes,
                                                   const QByteArray& head) {
    const qsizetype end = bytes.indexOf('\r');
    if (!bytes.startsWith(head) || end < 0) return std::nullopt;
    const QList<QByteArray> words = bytes.mid(head.size(), end - head.size()).split(' ');
    bool counted = false;
    const qint64 count = words.value(0).toLongLong(&counted);
    if (words.size() != 2 || !counted) return std::nullopt;
    Opened opened{count, bytes.mid(end + 1), false};
    opened.sound = checksum(opened.body) == words[1];
    return opened;
}
