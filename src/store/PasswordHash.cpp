#include "store/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <QStringList>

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
    QByteArray bytes = clear.normalized(QString::NormalizationForm_C).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(bytes);
    if (rc != 0) return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString& stored) { return stored.startsWith(kHashPrefix); }

bool PasswordHash::costsMoreThanOurs(const QString& stored) {
    if (!isHash(stored)) return false;
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>"
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 6) return true;
    const QStringList params = parts[3].split(u',');
    if (params.size() != 3) return true;
    const unsigned long long ours[] = {crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024,
                                       crypto_pwhash_OPSLIMIT_INTERACTIVE, 1};
    const char* const names[] = {"m=", "t=", "p="};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const unsigned long long value = params[i].startsWith(QLatin1StringView(names[i]))
                                             ? params[i].mid(2).toULongLong(&ok)
                                             : 0;
        if (!ok || value > ours[i]) return true;
    }
    return false;
}

namespace {

bool matches(const QString& stored, const QString& typed) {
    QByteArray typedBytes = typed.toUtf8();
    bool same = false;
    if (PasswordHash::isHash(stored)) {
        const QByteArray hashed = stored.toUtf8();
        same = sodiumReady() &&
               crypto_pwhash_str_verify(hashed.constData(), typedBytes.constData(),
                                        static_cast<unsigned long long>(typedBytes.size())) == 0;
    } else {
        QByteArray storedBytes = stored.normalized(QString::NormalizationForm_C).toUtf8();
        same = sameBytes(storedBytes, typedBytes);
        wipe(storedBytes);
    }
    wipe(typedBytes);
    return same;
}

}  // namespace

bool PasswordHash::verify(const QString& stored, const QString& typed) {
    if (costsMoreThanOurs(stored)) return false;
    const QString composed = typed.normalized(QString::NormalizationForm_C);
    if (matches(stored, composed)) return true;
    // A hash made before texts were composed holds the characters as they were typed then.
    return isHash(stored) && composed != typed && matches(stored, typed);
}

QString PasswordHash::ensureHashed(const QString& stored) {
    if (stored.isEmpty() || isHash(stored)) return stored;
    const QString hashed = hash(stored);
    return hashed.isEmpty() ? stored : hashed;
}
