#include "store/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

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

// Whether libsodium reads the value as a whole Argon2id hash, every field there and in range,
// with the salt and hash lengths that crypto_pwhash_str always writes (16 and 32 bytes, in 22
// and 43 characters of base64): libsodium would read a hash cut short as a shorter hash, which
// no password matches.
bool soundHash(const QString& stored) {
    if (!stored.startsWith(kHashPrefix) || !sodiumReady()) return false;
    const QStringList fields = stored.split(u'$');
    if (fields.size() < 3 || fields[fields.size() - 2].size() != 22 || fields.last().size() != 43)
        return false;
    const QByteArray bytes = stored.toUtf8();
    // A NUL would end the text early for libsodium, which would then check only what precedes it.
    return !bytes.contains('\0') &&
           crypto_pwhash_str_needs_rehash(bytes.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

// The fewest characters changed, dropped or added that turn `a` into `b`.
qsizetype editDistance(QStringView a, QLatin1StringView b) {
    std::array<qsizetype, 16> row{};
    Q_ASSERT(b.size() < qsizetype(row.size()));
    for (qsizetype j = 0; j <= b.size(); ++j) row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool startsLikeHash(const QString& stored) {
    for (qsizetype length = kHashPrefix.size() - 1; length <= kHashPrefix.size() + 1; ++length)
        if (stored.size() >= length &&
            editDistance(QStringView(stored).left(length), kHashPrefix) <= 1)
            return true;
    static const QRegularExpression parameters(QStringLiteral(R"(\$m=\d+,t=\d+,p=\d+\$)"));
    return stored.contains(parameters);
}

// Whether a sound hash asks for more than ours: "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$".
bool costsMore(const QString& stored) {
    static const QRegularExpression parameters(
        QStringLiteral(R"(^\$argon2id\$(?:v=\d+\$)?m=(\d+),t=(\d+),p=(\d+)\$)"));
    const QRegularExpressionMatch match = parameters.match(stored);
    if (!match.hasMatch()) return true;
    const unsigned long long ours[] = {crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024,
                                       crypto_pwhash_OPSLIMIT_INTERACTIVE, 1};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const unsigned long long value = match.captured(i + 1).toULongLong(&ok);
        if (!ok || value > ours[i]) return true;
    }
    return false;
}

}  // namespace

PasswordHash::Stored PasswordHash::kindOf(const QString& stored) {
    if (stored.isEmpty()) return Stored::NoLock;
    if (soundHash(stored)) return costsMore(stored) ? Stored::Costlier : Stored::Hash;
    return startsLikeHash(stored) ? Stored::Damaged : Stored::Clear;
}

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

bool PasswordHash::isHash(const QString& stored) {
    const Stored kind = kindOf(stored);
    return kind == Stored::Hash || kind == Stored::Costlier;
}

bool PasswordHash::locks(const QString& stored) {
    const Stored kind = kindOf(stored);
    return kind == Stored::Clear || kind == Stored::Hash;
}

bool PasswordHash::costsMoreThanOurs(const QString& stored) {
    return kindOf(stored) == Stored::Costlier;
}

bool PasswordHash::isDamaged(const QString& stored) { return kindOf(stored) == Stored::Damaged; }

namespace {

bool matches(const QString& stored, bool hashed, const QString& typed) {
    QByteArray typedBytes = typed.toUtf8();
    bool same = false;
    if (hashed) {
        const QByteArray hashedBytes = stored.toUtf8();
        same = sodiumReady() &&
               crypto_pwhash_str_verify(hashedBytes.constData(), typedBytes.constData(),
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
    const Stored kind = kindOf(stored);
    if (kind == Stored::Costlier || kind == Stored::Damaged) return false;
    const bool hashed = kind == Stored::Hash;
    const QString composed = typed.normalized(QString::NormalizationForm_C);
    if (matches(stored, hashed, composed)) return true;
    // A hash made before texts were composed holds the characters as they were typed then.
    return hashed && composed != typed && matches(stored, hashed, typed);
}

QString PasswordHash::ensureHashed(const QString& stored) {
    if (kindOf(stored) != Stored::Clear) return stored;
    const QString hashed = hash(stored);
    return hashed.isEmpty() ? stored : hashed;
}
