#pragma once

#include <QString>

// The lock password is kept as a salted Argon2id hash, never as clear text. A stored value
// without the hash's prefix is a password kept by an older version in the clear: it still
// unlocks, and is hashed the next time the settings are saved.
class PasswordHash {
public:
    // A fresh salted hash of the text in its composed form (NFC); empty only when hashing failed
    // (out of memory).
    static QString hash(const QString& clear);
    // Whether a stored value is a hash rather than an old clear password.
    static bool isHash(const QString& stored);
    // Whether the typed text is the password that the stored value stands for. Letter case
    // counts; an old clear password is compared byte for byte in constant time. Texts are
    // compared in Unicode's composed form (NFC), so a letter typed as a base and an accent is
    // the same letter typed whole. A hash that costsMoreThanOurs is never run: false.
    static bool verify(const QString& stored, const QString& typed);
    // Whether a stored hash asks for more memory, passes or lanes than the hashes this program
    // makes, or does not say what it asks for: checking it could stall the program for as long
    // and take as much memory as whoever wrote the file chose.
    static bool costsMoreThanOurs(const QString& stored);
    // The stored value as it should be written: a hash stays, empty stays empty (no lock), an
    // old clear password becomes its hash (kept as it is only when hashing failed).
    static QString ensureHashed(const QString& stored);
};
