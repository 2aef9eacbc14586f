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

std::optional<QByteArray> SealedText::openLines(const QByteArray& bytes, const QByteArray& head,
                                                QString* why) {
    const std::optional<Opened> opened = open(bytes, head);
    if (!opened || opened->body.count('\r') != opened->count ||
        (!opened->body.isEmpty() && !opened->body.endsWith('\r'))) {
        if (why)
            *why = bytes.isEmpty() ? QStringLiteral("is empty: it was cut")
                                   : QStringLiteral("is not whole: it was cut or lines were lost");
        return std::nullopt;
    }
    if (!opened->sound) {
        if (why) *why = QStringLiteral("is not as it was written: a byte of it changed");
        return std::nullopt;
    }
    return opened->body;
}
