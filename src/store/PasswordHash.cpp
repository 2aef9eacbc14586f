#include "store/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

namespace {

constexpr QLatin1StringView kHashPrefix("$argon2id$");

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Copies of a password are wiped before their memory is given back.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

}  // namespace

QString PasswordHash::hash(const QString& clear) {
    if (!sodiumReady()) return {};
    QByteArray bytes = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(bytes);
    if (rc != 0) return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString& stored) { return stored.startsWith(kHashPrefix); }

bool PasswordHash::verify(const QString& stored, const QString& typed) {
    QByteArray typedBytes = typed.toUtf8();
    bool same = false;
    if (isHash(stored)) {
        const QByteArray hashed = stored.toUtf8();
        same = sodiumReady() &&
               crypto_pwhash_str_verify(hashed.constData(), typedBytes.constData(),
                                        static_cast<unsigned long long>(typedBytes.size())) == 0;
    } else {
        QByteArray storedBytes = stored.toUtf8();
        same = sameBytes(storedBytes, typedBytes);
        wipe(storedBytes);
    }
    wipe(typedBytes);
    return same;
}

QString PasswordHash::ensureHashed(const QString& stored) {
    if (stored.isEmpty() || isHash(stored)) return stored;
    const QString hashed = hash(stored);
    return hashed.isEmpty() ? stored : hashed;
}
