#pragma once

#include <QString>

// The lock password is kept as a salted Argon2id hash, never as clear text. A stored value
// that does not look like a hash is a password kept by an older version in the clear: it still
// unlocks, and is hashed the next time the settings are saved.
class PasswordHash {
public:
    // What a stored value is.
    enum class Stored {
        // Empty: no lock.
        NoLock,
        // A password an older version kept in the clear.
        Clear,
        // A sound hash, checked as it is.
        Hash,
        // A sound hash asking for more memory, passes or lanes than the hashes this program
        // makes: checking it could stall the program for as long and take as much memory as
        // whoever wrote the file chose.
        Costlier,
        // No sound hash, and no text an older version could have kept as a password: a hash
        // damaged in the file. Its first characters are "$argon2id$" with at most one of them
        // changed, missing or added, or it holds the parameter part of a hash
        // ("$m=65536,t=2,p=1$"). The passwords that older versions kept were what the owner
        // typed, and a typed one of that shape is far less likely than a damaged hash. Nothing
        // can be checked against it, and it is never taken for a password: hashing it would
        // lock the owner out for good.
        Damaged,
    };
    static Stored kindOf(const QString& stored);

    // A fresh salted hash of the text in its composed form (NFC); empty only when hashing failed
    // (out of memory).
    static QString hash(const QString& clear);
    // Whether a stored value is a sound hash (Hash or Costlier).
    static bool isHash(const QString& stored);
    // Whether the stored value locks changes: an old clear password or a sound hash that is
    // checked (Clear or Hash). One that cannot be checked locks nothing: whoever could write it
    // could as well have emptied the lock, and the start-up tells the owner.
    static bool locks(const QString& stored);
    // Whether the typed text is the password that the stored value stands for. Letter case
    // counts; an old clear password is compared byte for byte in constant time. Texts are
    // compared in Unicode's composed form (NFC), so a letter typed as a base and an accent is
    // the same letter typed whole. A hash that cannot be checked (Costlier, Damaged) is never
    // run: false.
    static bool verify(const QString& stored, const QString& typed);
    // Whether the stored value is Costlier.
    static bool costsMoreThanOurs(const QString& stored);
    // Whether the stored value is Damaged.
    static bool isDamaged(const QString& stored);
    // The stored value as it should be written: an old clear password becomes its hash (kept
    // as it is only when hashing failed); anything else stays as it is, a damaged hash too.
    static QString ensureHashed(const QString& stored);
};
