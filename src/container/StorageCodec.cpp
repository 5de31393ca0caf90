// The container's envelope: the sealed snapshot and its header, the older
// single-file format with its key, AES-GCM and the key derivations, and the
// codec's failures.
#include "container/StorageCodec.h"
#include "container/StorageCodecParts.h"

#include "container/Json.h"
#include "platform/SecureRandom.h"
#include "platform/ThreadParts.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <type_traits>
#include <memory>
#include <new>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utility>
#include <vector>

namespace StorageCodecParts {

[[noreturn]] void cryptoFailure(const char* step) {
    throw std::runtime_error(std::string("OpenSSL failed: ") + step);
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

CipherCtx newCipher(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) cryptoFailure("cipher init");
    return ctx;
}

// Stream modes only: the output is exactly as long as the input.
void cipherUpdate(EVP_CIPHER_CTX* ctx, const unsigned char* in, unsigned char* out, std::size_t size) {
    while (size > 0) {
        const int n = int(std::min(size, kChunk));
        int written = 0;
        if (EVP_CipherUpdate(ctx, out, &written, in, n) != 1 || written != n) cryptoFailure("cipher update");
        in += n;
        out += n;
        size -= std::size_t(n);
    }
}

void addAssociatedData(EVP_CIPHER_CTX* ctx, const unsigned char* ad, std::size_t size) {
    int written = 0;
    if (size > 0 && EVP_CipherUpdate(ctx, nullptr, &written, ad, int(size)) != 1) cryptoFailure("associated data");
}

// Encrypts in place and writes the tag.
void sealGcm(const Key& key, const unsigned char* nonce, const unsigned char* ad, std::size_t adSize,
             unsigned char* data, std::size_t size, unsigned char* tag) {
    CipherCtx ctx = newCipher(EVP_aes_256_gcm(), key.data(), nonce, true);
    addAssociatedData(ctx.get(), ad, adSize);
    cipherUpdate(ctx.get(), data, data, size);
    int written = 0;
    unsigned char sink[16];
    if (EVP_EncryptFinal_ex(ctx.get(), sink, &written) != 1) cryptoFailure("seal");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, StorageCodec::kTagSize, tag) != 1) cryptoFailure("tag");
}

// False when the tag does not match; `out` then holds nothing usable.
bool openGcm(const Key& key, const unsigned char* nonce, const unsigned char* ad, std::size_t adSize,
             const unsigned char* in, std::size_t size, const unsigned char* tag, unsigned char* out) {
    CipherCtx ctx = newCipher(EVP_aes_256_gcm(), key.data(), nonce, false);
    addAssociatedData(ctx.get(), ad, adSize);
    cipherUpdate(ctx.get(), in, out, size);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, StorageCodec::kTagSize, const_cast<unsigned char*>(tag)) != 1)
        cryptoFailure("tag");
    int written = 0;
    unsigned char sink[16];
    return EVP_DecryptFinal_ex(ctx.get(), sink, &written) == 1;
}

// Far above what any writer of password-derived snapshots used; a damaged
// count must not keep the program deriving a key for minutes.
constexpr std::uint32_t kMaxPasswordIterations = 2'000'000;

bool pbkdf2(std::string_view password, QByteArrayView salt, std::uint32_t iterations, unsigned char* out,
            int size) {
    if (iterations == 0 || iterations > kMaxPasswordIterations) return false;
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), bytesOf(salt), int(salt.size()),
                             int(iterations), EVP_sha256(), size, out) == 1;
}

} // namespace StorageCodecParts

namespace {

// Reads the snapshot header field by field.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}
    QByteArrayView take(qsizetype count) {
        if (count > m_bytes.size() - m_position) throw StorageFormatException("truncated file", m_position);
        QByteArrayView out = m_bytes.sliced(m_position, count);
        m_position += count;
        return out;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint32_t u32() { return readU32(take(4).data()); }
    qsizetype position() const { return m_position; }
    QByteArrayView rest() const { return m_bytes.sliced(m_position); }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

int hexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

StorageRejectedException::StorageRejectedException(const std::string& message)
    : std::runtime_error("StorageRejectedException: " + message), m_message(message) {}

StorageFormatException::StorageFormatException(const std::string& message, std::int64_t position)
    : std::runtime_error(message), m_message(message), m_position(position) {}

StorageCodec::StorageCodec(StorageCodecConfig config) : d(new Impl{std::move(config), {}, {}, {}, {}, {}}) {}

StorageCodec::~StorageCodec() { delete d; }

bool StorageCodec::hasSnapshotKey() const { return d->snapshotKey.has_value(); }

QByteArray StorageCodec::seal(QByteArray out) {
    const Key key = d->containerKey();
    char* header = out.data();
    std::copy(kSnapshotMagic, kSnapshotMagic + 3, header);
    header[3] = char(kSnapshotVersion);
    header[4] = char(kFlagEncrypted | kFlagCompressed);
    header[5] = char(kKdfContainerKey);
    writeU32(header + 6, 0);
    header[10] = 0;
    auto* nonce = reinterpret_cast<unsigned char*>(header + 11);
    SecureRandom::current().fill(nonce, kNonceSize);

    const std::size_t payloadSize = std::size_t(out.size() - kWrittenHeaderSize);
    out.resize(out.size() + kTagSize);
    auto* base = reinterpret_cast<unsigned char*>(out.data());
    sealGcm(key, base + 11, base, kWrittenHeaderSize, base + kWrittenHeaderSize, payloadSize,
            base + kWrittenHeaderSize + payloadSize);
    d->snapshotKey = key;
    return out;
}

DecodedDocument StorageCodec::decode(QByteArrayView bytes) {
    return isCurrentFormat(bytes) ? d->decodeSnapshot(bytes) : d->decodeLegacy(bytes);
}

DecodedDocument StorageCodec::decode(QByteArrayView bytes, std::uint64_t maxDocumentBytes) {
    struct Restore {
        Impl* d;
        ~Restore() { d->documentCap.reset(); }
    } restore{d};
    d->documentCap = std::min(maxDocumentBytes, kMaxDocumentBytes);
    return decode(bytes);
}

QByteArray StorageCodec::encodePacked(QByteArrayView gzipped) {
    QByteArray out(kWrittenHeaderSize, '\0');
    out.append(gzipped);
    return seal(std::move(out));
}

void StorageCodec::checkFileStart(QByteArrayView head, std::uint64_t fileSize) {
    // A document of the largest size after gzip's worst case, with room to spare.
    constexpr std::uint64_t kMaxPayload = kMaxDocumentBytes + kMaxDocumentBytes / 1024 + (1u << 20);
    if (isCurrentFormat(head)) {
        Cursor cursor(head);
        cursor.take(3);
        const std::uint8_t version = cursor.byte();
        if (version != kSnapshotVersion)
            throw StorageRejectedException("unsupported format version " + std::to_string(version));
        if (!(cursor.byte() & kFlagEncrypted)) throw StorageRejectedException("file is not encrypted");
        const std::uint8_t kdf = cursor.byte();
        if (kdf != kKdfPassword && kdf != kKdfContainerKey)
            throw StorageRejectedException("unknown KDF " + std::to_string(kdf));
        cursor.u32();
        const std::uint64_t headerSize = 11 + std::uint64_t(cursor.byte()) + kNonceSize;
        if (fileSize < headerSize + kTagSize)
            throw StorageFormatException("truncated file", std::int64_t(fileSize));
        if (fileSize - headerSize - kTagSize > kMaxPayload)
            throw StorageFormatException("larger than any document", std::int64_t(fileSize));
        return;
    }
    // The older format is a JSON object holding the document in hex; the
    // parser that reads it passes over a byte-order mark and blanks.
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    const auto first = std::find_if(head.begin(), head.end(),
                                    [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
    if (first == head.end() || *first != '{')
        throw StorageFormatException("container is not a JSON object", 0);
    if (fileSize > 2 * kMaxPayload)
        throw StorageFormatException("larger than any document", std::int64_t(fileSize));
}

DecodedDocument StorageCodec::Impl::decodeSnapshot(QByteArrayView bytes) {
    Cursor cursor(bytes);
    cursor.take(3);
    const std::uint8_t version = cursor.byte();
    if (version != kSnapshotVersion)
        throw StorageRejectedException("unsupported format version " + std::to_string(version));
    const std::uint8_t flags = cursor.byte();
    if (!(flags & kFlagEncrypted)) throw StorageRejectedException("file is not encrypted");
    const std::uint8_t kdf = cursor.byte();
    if (kdf != kKdfPassword && kdf != kKdfContainerKey) throw StorageRejectedException("unknown KDF " + std::to_string(kdf));
    const std::uint32_t iterations = cursor.u32();
    const QByteArrayView salt = cursor.take(cursor.byte());
    const QByteArrayView nonce = cursor.take(kNonceSize);
    const qsizetype headerSize = cursor.position();
    const QByteArrayView sealed = cursor.rest();
    if (sealed.size() < kTagSize) throw StorageFormatException("truncated file", bytes.size());

    const Key key = kdf == kKdfPassword ? keyFromPassword(salt, iterations) : containerKey();
    const std::size_t size = std::size_t(sealed.size() - kTagSize);
    const unsigned char* tag = bytesOf(sealed) + size;
    const bool compressed = flags & kFlagCompressed;

    DecodedDocument document;
    document.rewrite = kdf == kKdfPassword;
    auto open = [&](auto& buffer) {
        buffer.resize(decltype(buffer.size())(size));
        if (!openGcm(key, bytesOf(nonce), bytesOf(bytes), std::size_t(headerSize), bytesOf(sealed), size, tag,
                     reinterpret_cast<unsigned char*>(buffer.data())))
            throw StorageRejectedException(kTampered);
    };
    if (compressed) {
        QByteArray packed;
        open(packed);
        // Counted first, so a bomb is refused before its text is held.
        if (documentCap && gunzippedSize(packed, *documentCap) > *documentCap)
            throw StorageTooLargeException("document larger than allowed");
        gunzipInto(packed, document.text);
        document.packed = std::move(packed);
    } else {
        open(document.text);
    }
    snapshotKey = key;
    return document;
}

DecodedDocument StorageCodec::Impl::decodeLegacy(QByteArrayView bytes) {
    Json envelope;
    try {
        envelope = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& e) {
        throw StorageFormatException(e.what(), std::int64_t(e.byte));
    }
    if (!envelope.is_object()) throw StorageFormatException("container is not a JSON object");
    const auto nonceMember = envelope.find(config.nonceName);
    const auto macMember = envelope.find(config.macName);
    const auto cipherMember = envelope.find(config.cipherTextName);
    if (nonceMember == envelope.end() || macMember == envelope.end() || cipherMember == envelope.end())
        throw StorageRejectedException("file is not encrypted");
    if (!nonceMember->is_string() || !macMember->is_string() || !cipherMember->is_string())
        throw StorageRejectedException("malformed envelope");
    const QByteArray nonce = hexDecode(nonceMember->get_ref<const std::string&>());
    const QByteArray mac = hexDecode(macMember->get_ref<const std::string&>());
    const QByteArray cipherText = hexDecode(cipherMember->get_ref<const std::string&>());
    if (nonce.size() != qsizetype(kLegacyCounterSize)) throw StorageRejectedException("malformed envelope");
    if (documentCap && std::uint64_t(cipherText.size()) > *documentCap)
        throw StorageTooLargeException("document larger than allowed");

    const LegacyKey& key = legacy();
    unsigned char expected[EVP_MAX_MD_SIZE];
    std::size_t expectedSize = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), bytesOf(cipherText),
                   std::size_t(cipherText.size()), expected, sizeof expected, &expectedSize))
        cryptoFailure("HMAC");
    if (mac.size() != qsizetype(kMacSize) || expectedSize != kMacSize ||
        CRYPTO_memcmp(expected, mac.constData(), kMacSize) != 0)
        throw StorageRejectedException("wrong password or tampered file");

    // OpenSSL's CTR counts the whole 16-byte block up as one big-endian number.
    DecodedDocument document;
    document.text.resize(std::size_t(cipherText.size()));
    CipherCtx ctx = newCipher(EVP_aes_128_ctr(), key.data(), bytesOf(nonce), false);
    cipherUpdate(ctx.get(), bytesOf(cipherText), reinterpret_cast<unsigned char*>(document.text.data()),
                 document.text.size());
    document.rewrite = true;
    return document;
}

QByteArray StorageCodec::fingerprintOf(QByteArrayView snapshot) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(snapshot.data(), std::size_t(snapshot.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        cryptoFailure("SHA-256");
    return QByteArray(reinterpret_cast<const char*>(digest), kFingerprintSize);
}

bool StorageCodec::isCurrentFormat(QByteArrayView bytes) {
    return bytes.startsWith(QByteArrayView(kSnapshotMagic, 3));
}

QByteArray StorageCodec::hexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) throw StorageFormatException("Odd-length hex string");
    QByteArray out(qsizetype(hex.size() / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexNibble(hex[i]);
        const int low = hexNibble(hex[i + 1]);
        if (high < 0 || low < 0) throw StorageFormatException("Invalid hex digit", std::int64_t(high < 0 ? i : i + 1));
        out[qsizetype(i / 2)] = char((high << 4) | low);
    }
    return out;
}

QByteArray StorageCodec::deriveLegacyKey() {
    const LegacyKey& key = d->legacy();
    return QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
}
