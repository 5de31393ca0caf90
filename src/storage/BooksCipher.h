// The key made from a books password: it describes itself in the books'
// encryption record, tells whether a record is its own, and seals and opens
// single JSON values for the server backend. Local container files have their
// own encryption and do not use it.
#pragma once

#include "container/Json.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string_view>

// A sealed value that does not authenticate: another key, or altered bytes.
class CipherAuthError : public std::runtime_error {
public:
    CipherAuthError() : std::runtime_error("sealed value does not authenticate") {}
};

// Immutable; copies share nothing mutable, so any number of callers may seal
// and open with one cipher at once.
class BooksCipher {
public:
    static constexpr std::string_view kScheme = "aes256gcm-v1";
    static constexpr std::string_view kKdf = "pbkdf2-sha256";
    static constexpr int kIterations = 200'000;
    static constexpr int kSaltSize = 16;
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;
    // Sealed into every record; a record fits only a cipher that opens it to
    // this text. Never shown.
    static constexpr std::string_view kCheckText = "tovinel-books";

    // Key derivation is slow (about a tenth of a second at kIterations), so
    // these run it on a pool thread and resume on the awaiting thread, which
    // must have an event loop. The salt of `create` is drawn before that, on
    // the calling thread.
    static QCoro::Task<BooksCipher> create(QString password);
    static QCoro::Task<BooksCipher> derive(QString password, QByteArray salt, int iterations);
    // The cipher fitting `meta`. Throws BooksLocked(meta, true) when the
    // password does not fit, std::invalid_argument when the record has no
    // Base64 text "salt" or no positive numeric "iter".
    static QCoro::Task<BooksCipher> unlock(QString password, Json meta);

    // The same derivation on the calling thread, for callers already off the
    // user-interface thread. Throws std::invalid_argument for a count below 1.
    static BooksCipher deriveSync(const QString& password, const QByteArray& salt, int iterations);
    // A remembered key, without derivation. Throws std::invalid_argument
    // unless the key is kKeySize bytes and the count is at least 1.
    static BooksCipher fromKey(QByteArray key, QByteArray salt, int iterations);

    // A map whose "enc" is kScheme.
    static bool isSealed(const Json& value);

    const QByteArray& key() const { return m_key; }
    const QByteArray& salt() const { return m_salt; }
    int iterations() const { return m_iterations; }

    // This cipher's encryption record, with a freshly sealed check.
    Json meta() const;
    // Whether `meta` was written by this cipher's key; never throws.
    bool fits(const Json& meta) const noexcept;
    // {"enc","n","c","m"} of the value's JSON text, under a new nonce.
    Json seal(const Json& value) const;
    // The value inside a sealed map; any other value unchanged. Throws
    // CipherAuthError when the map does not authenticate under this key and
    // std::invalid_argument when its members are not Base64 texts of the
    // right sizes.
    Json open(const Json& value) const;

private:
    BooksCipher(QByteArray key, QByteArray salt, int iterations);

    QByteArray m_key;
    QByteArray m_salt;
    int m_iterations;
};
