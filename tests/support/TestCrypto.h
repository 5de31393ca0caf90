// Test-side encoders written straight on OpenSSL, so that tests do not rely
// on the codec to check itself: the older container format in particular.
#pragma once

#include "container/BuiltInSecrets.h"
#include "container/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <openssl/evp.h>
#include <string>
#include <string_view>

inline const unsigned char* uc(QByteArrayView bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

inline QByteArray pbkdf2(std::string_view password, QByteArrayView salt, int iterations, int size) {
    QByteArray out(size, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), uc(salt), int(salt.size()), iterations, EVP_sha256(),
                      size, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

inline QByteArray hmacSha256(QByteArrayView key, QByteArrayView data) {
    unsigned char mac[32];
    std::size_t size = 0;
    EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), std::size_t(key.size()), uc(data),
              std::size_t(data.size()), mac, sizeof mac, &size);
    return QByteArray(reinterpret_cast<const char*>(mac), qsizetype(size));
}

inline QByteArray legacyKey(std::string_view password) {
    std::string reversed(password.rbegin(), password.rend());
    return pbkdf2(password, QByteArrayView(reversed.data(), qsizetype(reversed.size())), 1000, 16);
}

// An older-format envelope. The counter is stepped by hand over AES blocks so
// its carry across all 16 bytes is checked independently of OpenSSL's CTR.
inline Json legacyEnvelope(std::string_view text, QByteArray counter, std::string_view password = BuiltInSecrets::legacyPassword) {
    const QByteArray key = legacyKey(password);
    const QByteArray nonce = counter;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, uc(key), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray cipherText;
    for (std::size_t at = 0; at < text.size(); at += 16) {
        unsigned char pad[16];
        int n = 0;
        EVP_EncryptUpdate(ctx, pad, &n, uc(counter), 16);
        for (std::size_t i = at; i < std::min(text.size(), at + 16); ++i) cipherText.append(char(text[i] ^ pad[i - at]));
        for (int i = 15; i >= 0 && ++counter[i] == 0; --i) {
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    Json envelope;
    envelope["nonce"] = nonce.toHex().toStdString();
    envelope["mac"] = hmacSha256(key, cipherText).toHex().toStdString();
    envelope["cipherText"] = cipherText.toHex().toStdString();
    return envelope;
}

