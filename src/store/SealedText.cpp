#include "store/SealedText.h"

#include <openssl/evp.h>

#include <QList>

namespace {

// libcrypto's SHA-256 runs on the processor's own SHA instructions where it has them: several
// times Qt's or libsodium's, which matters for a part of the list of uncounted sales of
// megabytes, hashed at every change that touches it.
QByteArray checksum(const QByteArray& body) {
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha256 ||
        !EVP_Digest(body.constData(), size_t(body.size()), digest, &size, sha256, nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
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
    const QByteArray sum = checksum(opened.body);
    opened.sound = !sum.isEmpty() && sum == words[1];
    return opened;
}

std::optional<QByteArray> SealedText::openLines(const QByteArray& bytes, const QByteArray& head,
                                                QString* why) {
    const auto refused = [why](const char* text) -> std::optional<QByteArray> {
        if (why) *why = QString::fromLatin1(text);
        return std::nullopt;
    };
    if (bytes.isEmpty()) return refused("is empty: it was cut");
    // A cut anywhere in the first line takes its end with it.
    if (!bytes.contains('\r')) return refused("is not whole: it was cut");
    const std::optional<Opened> opened = open(bytes, head);
    if (!opened) return refused("is not as it was written: a byte of its first line changed");
    const qint64 lines = opened->body.count('\r');
    const bool ended = opened->body.isEmpty() || opened->body.endsWith('\r');
    if (opened->sound) {
        if (lines == opened->count && ended) return opened->body;
        // The lines are those the checksum was made of: the count is what changed.
        return refused("is not as it was written: a byte of its first line changed");
    }
    if (lines < opened->count || !ended)
        return refused("is not whole: it was cut or lines were lost");
    return refused("is not as it was written: a byte of it changed");
}
