// What the codec's files share: the formats' constants, the key types, the
// byte order of lengths, the sealing primitives, the document writer, the
// members a large value was packed as, and the codec's own state.
#pragma once

#include "container/Json.h"
#include "container/StorageCodec.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <openssl/crypto.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace StorageCodecParts {

using Key = std::array<unsigned char, 32>;
using LegacyKey = std::array<unsigned char, 16>;

constexpr char kSnapshotMagic[3] = {'O', 'S', 'S'};
constexpr std::uint8_t kSnapshotVersion = 2;
constexpr std::uint8_t kFlagCompressed = 0x01;
constexpr std::uint8_t kFlagEncrypted = 0x02;
constexpr std::uint8_t kKdfPassword = 1;
constexpr std::uint8_t kKdfContainerKey = 2;
constexpr qsizetype kWrittenHeaderSize = 23; // no salt when the container key seals

constexpr char kLogMagic[3] = {'O', 'S', 'L'};
constexpr std::uint8_t kLogVersion = 1;
constexpr std::size_t kLogAdSize = 3 + StorageCodec::kFingerprintSize + 4;
constexpr std::size_t kMinRecordSize = StorageCodec::kNonceSize + StorageCodec::kTagSize;

constexpr int kLegacyIterations = 1000;
constexpr std::size_t kLegacyCounterSize = 16;
constexpr std::size_t kMacSize = 32;

// A gzip bomb must not take the machine down; the writer refuses the same size
// so no file it makes is unreadable.
constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t(1) << 30;
// EVP counts in int.
constexpr std::size_t kChunk = std::size_t(1) << 30;

inline const std::string kTampered = "wrong password or key, or tampered file";

inline const unsigned char* bytesOf(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

inline std::uint32_t readU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

inline void writeU32(char* p, std::uint32_t value) {
    p[0] = char(value >> 24);
    p[1] = char(value >> 16);
    p[2] = char(value >> 8);
    p[3] = char(value);
}

[[noreturn]] void cryptoFailure(const char* step);

// Encrypts in place and writes the tag.
void sealGcm(const Key& key, const unsigned char* nonce, const unsigned char* ad, std::size_t adSize,
             unsigned char* data, std::size_t size, unsigned char* tag);
// False when the tag does not match; `out` then holds nothing usable.
bool openGcm(const Key& key, const unsigned char* nonce, const unsigned char* ad, std::size_t adSize,
             const unsigned char* in, std::size_t size, const unsigned char* tag, unsigned char* out);
// False for an iteration count no writer uses.
bool pbkdf2(std::string_view password, QByteArrayView salt, std::uint32_t iterations, unsigned char* out,
            int size);

// Reads concatenated gzip members into `out` (a std::string or QByteArray).
template <typename Buffer>
void gunzipInto(QByteArrayView data, Buffer& out);

inline std::string jsonString(const std::string& text) { return Json(text).dump(); }

using Packed = std::shared_ptr<const std::string>; // one compressed gzip member

// The members a large value was written as last time, with that text.
struct PackedValue {
    struct Member {
        std::size_t offset = 0;
        std::size_t size = 0;
        Packed packed;
    };
    std::shared_ptr<const std::string> text;
    std::vector<Member> members;
};
using PackedValues = std::map<std::string, PackedValue>;

inline std::string_view textOf(const std::string& text) { return text; }
inline std::string_view textOf(const std::shared_ptr<const std::string>& text) { return *text; }

// The document text, piece by piece, to whatever collects it; put(text,
// lasting) learns whether the text lives as long as the map.
template <typename Map, typename Put, typename PutValue>
void writeDocument(const Map& values, Put&& put, PutValue&& putValue) {
    put("{", true);
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) put(",", true);
        first = false;
        put(jsonString(key), false);
        put(":", true);
        putValue(key, value);
    }
    put("}", true);
}
template <typename Map, typename Put>
void writeDocument(const Map& values, Put&& put) {
    writeDocument(values, put, [&](const std::string&, const auto& value) { put(textOf(value), true); });
}

} // namespace StorageCodecParts

using namespace StorageCodecParts;

struct StorageCodec::Impl {
    struct PasswordKey {
        QByteArray salt;
        std::uint32_t iterations = 0;
        Key key{};
    };

    StorageCodecConfig config;
    std::optional<Key> snapshotKey;
    std::optional<PasswordKey> passwordKey;
    std::optional<LegacyKey> legacyKey;
    PackedValues packedValues; // of the last shared document written
    // What a document from outside decoded now may inflate to, counted
    // before it is held; none for the container's own files.
    std::optional<std::uint64_t> documentCap;

    ~Impl() {
        if (snapshotKey) OPENSSL_cleanse(snapshotKey->data(), snapshotKey->size());
        if (passwordKey) OPENSSL_cleanse(passwordKey->key.data(), passwordKey->key.size());
        if (legacyKey) OPENSSL_cleanse(legacyKey->data(), legacyKey->size());
    }

    Key containerKey() const {
        if (config.containerKey.size() != qsizetype(std::tuple_size_v<Key>))
            throw StorageStateException("the container key must be 32 bytes");
        Key key;
        std::copy(config.containerKey.begin(), config.containerKey.end(), key.begin());
        return key;
    }

    Key keyFromPassword(QByteArrayView salt, std::uint32_t iterations) {
        if (passwordKey && passwordKey->iterations == iterations && passwordKey->salt == salt) return passwordKey->key;
        PasswordKey derived{salt.toByteArray(), iterations, {}};
        // A count no writer uses cannot authenticate anyway.
        if (!pbkdf2(config.password, salt, iterations, derived.key.data(), int(derived.key.size())))
            throw StorageRejectedException(kTampered);
        passwordKey = std::move(derived);
        return passwordKey->key;
    }

    const LegacyKey& legacy() {
        if (legacyKey) return *legacyKey;
        // The older program salted with the password reversed, one byte per UTF-16 unit.
        const QString password = QString::fromUtf8(config.password.data(), qsizetype(config.password.size()));
        QByteArray salt;
        for (auto it = password.crbegin(); it != password.crend(); ++it) salt.append(char(it->unicode() & 0xFF));
        LegacyKey key{};
        if (!pbkdf2(config.password, salt, kLegacyIterations, key.data(), int(key.size()))) cryptoFailure("PBKDF2");
        legacyKey = key;
        return *legacyKey;
    }

    DecodedDocument decodeSnapshot(QByteArrayView bytes);
    DecodedDocument decodeLegacy(QByteArrayView bytes);
};
