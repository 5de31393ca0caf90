#include "container/StorageCodec.h"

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
#include <libdeflate.h>

namespace {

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

const std::string kTampered = "wrong password or key, or tampered file";

const unsigned char* bytesOf(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

std::uint32_t readU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

void writeU32(char* p, std::uint32_t value) {
    p[0] = char(value >> 24);
    p[1] = char(value >> 16);
    p[2] = char(value >> 8);
    p[3] = char(value);
}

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

std::string jsonString(const std::string& text) { return Json(text).dump(); }


bool isValidUtf8(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += length;
    }
    return true;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

using Packed = std::shared_ptr<const std::string>; // one compressed gzip member

constexpr std::size_t kPieceBytes = std::size_t(2) << 20;

// A gzip file at level 1 made of one member per piece of input (2 MiB at
// most), through libdeflate, which has no streaming interface. Members one
// after another are a single gzip file to every reader (zlib, gunzip);
// independent members let a few threads share a large document, and let a
// large value that changed in one place keep the members of the rest. The
// dictionary starting afresh every 2 MiB costs well under one percent.
class GzipPieces {
public:
    // Small texts are gathered; a large one that outlives finish() (`lasting`)
    // is compressed where it lies, so the document never exists as one string.
    void write(std::string_view data, bool lasting) {
        while (!data.empty()) {
            if (lasting && m_open.empty() && data.size() >= kPieceBytes) {
                add(data.substr(0, kPieceBytes));
                data.remove_prefix(kPieceBytes);
                continue;
            }
            const std::size_t n = std::min(data.size(), kPieceBytes - m_open.size());
            m_open.append(data.substr(0, n));
            data.remove_prefix(n);
            if (m_open.size() == kPieceBytes) closeOpen();
        }
    }
    // One member of its own for a lasting text, or the member made of it
    // before; its index, for packed() after finish().
    std::size_t add(std::string_view input, Packed packed = nullptr) {
        if (!m_open.empty()) closeOpen();
        m_pieces.push_back({input, std::move(packed)});
        return m_pieces.size() - 1;
    }

    // Appends the members to `out`. The texts given must still be alive.
    void finish(QByteArray& out) {
        if (!m_open.empty() || m_pieces.empty()) closeOpen();
        std::vector<std::size_t> fresh;
        for (std::size_t i = 0; i < m_pieces.size(); ++i)
            if (!m_pieces[i].packed) fresh.push_back(i);
        const std::size_t count = fresh.size();
        std::atomic<std::size_t> next{0};
        const auto pack = [&](std::size_t) {
            try {
                std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(1));
                if (!c) throw std::bad_alloc();
                std::unique_ptr<char[]> scratch;
                std::size_t room = 0;
                for (std::size_t i = next++; i < count; i = next++) {
                    Piece& piece = m_pieces[fresh[i]];
                    const std::size_t bound = libdeflate_gzip_compress_bound(c.get(), piece.input.size());
                    if (bound > room) scratch.reset(new char[room = bound]);
                    const std::size_t size =
                        libdeflate_gzip_compress(c.get(), piece.input.data(), piece.input.size(), scratch.get(), room);
                    if (size == 0) throw std::runtime_error("gzip compression failed");
                    // Exactly its size: members are kept for the next snapshot.
                    piece.packed = std::make_shared<const std::string>(scratch.get(), size);
                }
            } catch (...) {
                next = count; // the others stop too
                throw;
            }
        };
        runInParts(std::min(count, partsFor(kMaxPackThreads)), pack);

        std::size_t total = 0;
        for (const Piece& piece : m_pieces) total += piece.packed->size();
        out.reserve(out.size() + qsizetype(total) + kTagSize);
        for (const Piece& piece : m_pieces) out.append(piece.packed->data(), qsizetype(piece.packed->size()));
    }
    const Packed& packed(std::size_t index) const { return m_pieces[index].packed; }

private:
    static constexpr std::size_t kMaxPackThreads = 4;
    static constexpr qsizetype kTagSize = StorageCodec::kTagSize;

    struct Piece {
        std::string_view input;
        Packed packed;
    };

    void closeOpen() {
        m_gathered.push_back(std::move(m_open));
        m_open.clear();
        m_pieces.push_back({m_gathered.back(), nullptr});
    }

    std::string m_open;
    std::deque<std::string> m_gathered; // stable addresses for the pieces that point into them
    std::vector<Piece> m_pieces;
};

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

// Bytes equal at the start of both, and (of what is left) at their ends.
std::size_t commonPrefix(const char* a, const char* b, std::size_t n) {
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(a + i, b + i, block) == 0) i += block;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}
std::size_t commonSuffix(const char* aEnd, const char* bEnd, std::size_t n) {
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(aEnd - i - block, bEnd - i - block, block) == 0) i += block;
    while (i < n && aEnd[-std::ptrdiff_t(i) - 1] == bEnd[-std::ptrdiff_t(i) - 1]) ++i;
    return i;
}

// The members of a large value: those of its text last time that lie wholly
// in the part before the first change or after the last one keep their bytes
// (moved by the change in length); what lies between is cut into pieces of
// about equal size, to be compressed afresh.
std::vector<PackedValue::Member> planMembers(const std::string& text, const PackedValue* before) {
    std::vector<PackedValue::Member> members;
    const std::size_t n = text.size();
    if (before && before->text && before->text.get() == &text) return before->members;
    std::size_t start = 0;       // where the fresh part begins
    std::size_t end = n;         // and ends
    std::vector<PackedValue::Member> tail;
    if (before && before->text) {
        const std::string& old = *before->text;
        const std::size_t o = old.size();
        const std::size_t shortest = std::min(n, o);
        const std::size_t prefix = commonPrefix(old.data(), text.data(), shortest);
        const std::size_t suffix = commonSuffix(old.data() + o, text.data() + n, shortest - prefix);
        for (const PackedValue::Member& m : before->members) {
            if (m.offset != start || m.offset + m.size > prefix) break;
            members.push_back(m);
            start += m.size;
        }
        for (auto m = before->members.rbegin(); m != before->members.rend(); ++m) {
            if (m->offset + m->size != end + o - n || m->offset < o - suffix) break;
            tail.push_back({m->offset + n - o, m->size, m->packed});
            end -= m->size;
        }
        std::reverse(tail.begin(), tail.end());
    }
    const std::size_t fresh = end - start;
    const std::size_t parts = (fresh + kPieceBytes - 1) / kPieceBytes;
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t from = start + fresh * p / parts, to = start + fresh * (p + 1) / parts;
        members.push_back({from, to - from, nullptr});
    }
    members.insert(members.end(), tail.begin(), tail.end());
    return members;
}

// Reading goes through libdeflate too, measured at more than twice zlib's
// speed on invoice documents (opening the books waits for it).
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Deflate cannot expand more than about 1032 times: the trailer's size is
// only believed that far, so a forged trailer cannot reserve gigabytes.
constexpr std::uint64_t kMaxInflation = 1032;

// Concatenated members are read one after another, each given room for the
// larger of the last member's size (the trailer) and the member before it
// (a writer's members are mostly of one size). The output grows as needed,
// up to the document limit.
template <typename Buffer>
void gunzipInto(QByteArrayView data, Buffer& out) {
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    const unsigned char* in = bytesOf(data);
    std::size_t left = std::size_t(data.size());
    if (left == 0) throw StorageFormatException("truncated gzip stream");
    std::size_t written = std::size_t(out.size());
    const std::uint64_t lastSize = left >= 4 ? (std::uint64_t(in[left - 4]) | std::uint64_t(in[left - 3]) << 8 |
                                                std::uint64_t(in[left - 2]) << 16 | std::uint64_t(in[left - 1]) << 24)
                                             : 0;
    std::uint64_t memberBefore = 0;
    while (left > 0) {
        std::uint64_t room = std::max<std::uint64_t>({lastSize, memberBefore, 64});
        room = std::min<std::uint64_t>(room, left * kMaxInflation + 64);
        room = std::min<std::uint64_t>(room, kMaxDocumentBytes + 1 - written);
        for (;;) {
            out.resize(decltype(out.size())(written + room));
            std::size_t inUsed = 0, outUsed = 0;
            const libdeflate_result r = libdeflate_gzip_decompress_ex(
                d.get(), in, left, reinterpret_cast<unsigned char*>(out.data()) + written, std::size_t(room), &inUsed,
                &outUsed);
            if (r == LIBDEFLATE_SUCCESS) {
                memberBefore = outUsed;
                written += outUsed;
                in += inUsed;
                left -= inUsed;
                // The rest likely packs as this member did: room for it at
                // once, rather than growing (and copying) member by member.
                const std::uint64_t expected =
                    written + std::uint64_t(double(outUsed) / double(std::max<std::size_t>(inUsed, 1)) * 1.125 *
                                            double(left)) + 64;
                if (left > 0 && std::uint64_t(out.capacity()) < expected)
                    out.reserve(decltype(out.size())(std::min<std::uint64_t>(expected, kMaxDocumentBytes + 1)));
                break;
            }
            if (r != LIBDEFLATE_INSUFFICIENT_SPACE) {
                out.resize(decltype(out.size())(written));
                throw StorageFormatException(r == LIBDEFLATE_SHORT_OUTPUT ? "truncated gzip stream"
                                                                           : "broken gzip stream");
            }
            if (written + room > kMaxDocumentBytes) throw StorageFormatException("gzip payload too large");
            room = std::min<std::uint64_t>(room * 2, kMaxDocumentBytes + 1 - written);
        }
        if (written > kMaxDocumentBytes) throw StorageFormatException("gzip payload too large");
    }
    out.resize(decltype(out.size())(written));
}

std::string_view textOf(const std::string& text) { return text; }
std::string_view textOf(const std::shared_ptr<const std::string>& text) { return *text; }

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

// The gzip payload of the document after room for the snapshot header.
// With `packedValues`, values of a piece or more are members of their own,
// those of last time reused where their bytes are the same, and the members
// made are kept there for the next time.
template <typename Map>
QByteArray compressedDocument(const Map& values, PackedValues* packedValues = nullptr) {
    QByteArray out;
    out.resize(kWrittenHeaderSize);
    GzipPieces gzip;
    std::uint64_t total = 0;
    const auto put = [&](std::string_view piece, bool lasting) {
        total += piece.size();
        if (total > kMaxDocumentBytes) throw std::length_error("document too large to store");
        gzip.write(piece, lasting);
    };
    PackedValues next;
    std::vector<std::pair<PackedValue*, std::vector<std::size_t>>> made;
    writeDocument(values, put, [&](const std::string& key, const auto& value) {
        const std::string_view text = textOf(value);
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::shared_ptr<const std::string>>) {
            if (packedValues && text.size() >= kPieceBytes) {
                total += text.size();
                if (total > kMaxDocumentBytes) throw std::length_error("document too large to store");
                const auto before = packedValues->find(key);
                PackedValue& now = next[key];
                now.text = value;
                now.members = planMembers(*value, before == packedValues->end() ? nullptr : &before->second);
                std::vector<std::size_t> indices;
                for (const PackedValue::Member& m : now.members)
                    indices.push_back(gzip.add(text.substr(m.offset, m.size), m.packed));
                made.emplace_back(&now, std::move(indices));
                return;
            }
        }
        put(text, true);
    });
    gzip.finish(out);
    if (packedValues) {
        for (auto& [value, indices] : made)
            for (std::size_t i = 0; i < indices.size(); ++i) value->members[i].packed = gzip.packed(indices[i]);
        *packedValues = std::move(next); // keys gone and texts replaced are let go
    }
    return out;
}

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

std::array<unsigned char, kLogAdSize> logAssociatedData(QByteArrayView fingerprint, std::uint32_t number) {
    std::array<unsigned char, kLogAdSize> ad{};
    std::copy(kLogMagic, kLogMagic + 3, ad.begin());
    std::copy(bytesOf(fingerprint), bytesOf(fingerprint) + StorageCodec::kFingerprintSize, ad.begin() + 3);
    writeU32(reinterpret_cast<char*>(ad.data()) + 3 + StorageCodec::kFingerprintSize, number);
    return ad;
}

int hexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

StorageRejectedException::StorageRejectedException(const std::string& message)
    : std::runtime_error("StorageRejectedException: " + message), m_message(message) {}

StorageFormatException::StorageFormatException(const std::string& message, std::int64_t position)
    : std::runtime_error(message), m_message(message), m_position(position) {}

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

StorageCodec::StorageCodec(StorageCodecConfig config) : d(new Impl{std::move(config), {}, {}, {}, {}}) {}

StorageCodec::~StorageCodec() { delete d; }

bool StorageCodec::hasSnapshotKey() const { return d->snapshotKey.has_value(); }

QByteArray StorageCodec::encodeDocument(const TextMap& values) { return seal(compressedDocument(values)); }

QByteArray StorageCodec::encodeSharedDocument(const SharedTextMap& values) {
    return seal(compressedDocument(values, &d->packedValues));
}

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

QByteArray StorageCodec::logHeader(QByteArrayView fingerprint) {
    if (fingerprint.size() != kFingerprintSize) throw StorageStateException("a fingerprint is 16 bytes");
    QByteArray header(kLogMagic, 3);
    header.append(char(kLogVersion));
    header.append(char(kFlagEncrypted));
    header.append(fingerprint);
    return header;
}

std::optional<QByteArray> StorageCodec::readLogHeader(QByteArrayView journal) {
    if (journal.size() < kLogHeaderSize || !journal.startsWith(QByteArrayView(kLogMagic, 3)) ||
        std::uint8_t(journal[3]) != kLogVersion || !(std::uint8_t(journal[4]) & kFlagEncrypted))
        return std::nullopt;
    return journal.sliced(5, kFingerprintSize).toByteArray();
}

QByteArray StorageCodec::encodeLogRecord(std::string_view payload, QByteArrayView fingerprint, std::uint32_t number) {
    if (!d->snapshotKey) throw StorageStateException("no snapshot key for the change log");
    if (fingerprint.size() != kFingerprintSize) throw StorageStateException("a fingerprint is 16 bytes");
    const std::uint64_t length = kMinRecordSize + payload.size();
    if (length > UINT32_MAX) throw std::length_error("change record too large");

    QByteArray record(qsizetype(4 + length), Qt::Uninitialized);
    auto* base = reinterpret_cast<unsigned char*>(record.data());
    writeU32(record.data(), std::uint32_t(length));
    unsigned char* nonce = base + 4;
    unsigned char* body = nonce + kNonceSize;
    SecureRandom::current().fill(nonce, kNonceSize);
    std::copy(payload.begin(), payload.end(), body);
    const auto ad = logAssociatedData(fingerprint, number);
    sealGcm(*d->snapshotKey, nonce, ad.data(), ad.size(), body, payload.size(), body + payload.size());
    return record;
}

std::optional<std::string> StorageCodec::decodeLogRecord(QByteArrayView record, QByteArrayView fingerprint,
                                                         std::uint32_t number) {
    if (!d->snapshotKey || std::size_t(record.size()) < kMinRecordSize || fingerprint.size() != kFingerprintSize)
        return std::nullopt;
    const std::size_t size = std::size_t(record.size()) - kMinRecordSize;
    const unsigned char* nonce = bytesOf(record);
    const unsigned char* body = nonce + kNonceSize;
    const auto ad = logAssociatedData(fingerprint, number);
    std::string payload(size, '\0');
    if (!openGcm(*d->snapshotKey, nonce, ad.data(), ad.size(), body, size, body + size,
                 reinterpret_cast<unsigned char*>(payload.data())))
        return std::nullopt;
    if (!isValidUtf8(payload)) return std::nullopt;
    return payload;
}

TextMap StorageCodec::splitDocument(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t pos = 0;
    auto failure = [](const char* message, std::size_t at) {
        return StorageFormatException(message, std::int64_t(at));
    };
    auto skipBlanks = [&] {
        while (pos < n && isBlank(text[pos])) ++pos;
    };
    // Just past the closing quote of the string opening at `open`.
    // A quote ends the string unless an odd run of backslashes escapes it;
    // memchr finds the quotes far faster than a walk through every byte.
    auto stringEnd = [&](std::size_t open) {
        std::size_t i = open + 1;
        while (i < n) {
            const void* quote = std::memchr(text.data() + i, '"', n - i);
            if (!quote) break;
            const std::size_t at = std::size_t(static_cast<const char*>(quote) - text.data());
            std::size_t slashes = 0;
            while (at - slashes > open + 1 && text[at - slashes - 1] == '\\') ++slashes;
            if (slashes % 2 == 0) return at + 1;
            i = at + 1;
        }
        throw failure("unterminated string", n);
    };
    auto valueEnd = [&](std::size_t start) {
        const char first = start < n ? text[start] : '\0';
        if (first == '"') return stringEnd(start);
        if (first == '[' || first == '{') {
            // Only the nesting is followed; which bracket closes which is the value parser's business.
            std::size_t depth = 0;
            std::size_t i = start;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    i = stringEnd(i);
                    continue;
                }
                if (c == '[' || c == '{') {
                    ++depth;
                } else if (c == ']' || c == '}') {
                    if (--depth == 0) return i + 1;
                }
                ++i;
            }
            throw failure("unterminated value", n);
        }
        std::size_t i = start;
        while (i < n && !isBlank(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}') ++i;
        if (i == start) throw failure("expected a value", start);
        return i;
    };

    TextMap values;
    skipBlanks();
    if (pos >= n || text[pos] != '{') throw failure("container is not a JSON object", pos);
    ++pos;
    skipBlanks();
    if (pos < n && text[pos] == '}') {
        ++pos;
    } else {
        for (;;) {
            if (pos >= n || text[pos] != '"') throw failure("expected a key", pos);
            const std::size_t keyEnd = stringEnd(pos);
            const std::string_view quoted = text.substr(pos, keyEnd - pos);
            std::string key;
            if (quoted.find('\\') == std::string_view::npos) {
                key = quoted.substr(1, quoted.size() - 2);
            } else {
                try {
                    key = Json::parse(quoted).get<std::string>();
                } catch (const Json::exception& e) {
                    throw StorageFormatException(e.what(), std::int64_t(pos));
                }
            }
            pos = keyEnd;
            skipBlanks();
            if (pos >= n || text[pos] != ':') throw failure("expected \":\"", pos);
            ++pos;
            skipBlanks();
            const std::size_t end = valueEnd(pos);
            values.set(key, std::string(text.substr(pos, end - pos)));
            pos = end;
            skipBlanks();
            if (pos < n && text[pos] == ',') {
                ++pos;
                skipBlanks();
                continue;
            }
            if (pos >= n || text[pos] != '}') throw failure("expected \",\" or \"}\"", pos);
            ++pos;
            break;
        }
    }
    skipBlanks();
    if (pos < n) throw failure("text after the object", pos);
    return values;
}

std::string StorageCodec::assembleDocument(const TextMap& values) {
    std::string text;
    writeDocument(values, [&](std::string_view piece, bool) { text.append(piece); });
    return text;
}

std::string StorageCodec::assembleSharedDocument(const SharedTextMap& values) {
    std::string text;
    writeDocument(values, [&](std::string_view piece, bool) { text.append(piece); });
    return text;
}

SharedTextMap StorageCodec::share(TextMap&& values) {
    SharedTextMap shared;
    for (auto& [key, value] : values) shared.set(key, std::make_shared<const std::string>(std::move(value)));
    values.clear();
    return shared;
}

std::string StorageCodec::recordPayload(const TextMap& set, const std::vector<std::string>& removed) {
    std::string payload = "{\"r\":false,\"s\":{";
    bool first = true;
    for (const auto& [key, value] : set) {
        if (!first) payload += ',';
        first = false;
        payload += jsonString(key);
        payload += ':';
        payload += value;
    }
    payload += "},\"d\":[";
    first = true;
    for (const std::string& key : removed) {
        if (!first) payload += ',';
        first = false;
        payload += jsonString(key);
    }
    payload += "]}";
    return payload;
}

Json StorageCodec::parseJson(std::string_view text) {
    // Writing a value back out recurses once per level: a file nested deeper
    // than any record the program makes must not overflow the stack.
    const auto depthGuard = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) throw StorageFormatException("value nested too deeply");
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), depthGuard);
    } catch (const Json::exception& e) {
        throw StorageFormatException(e.what());
    }
}

bool StorageCodec::applyRecord(std::string_view payload, TextMap& values) {
    Json record;
    try {
        record = parseJson(payload);
    } catch (const StorageFormatException&) {
        return false;
    }
    if (!record.is_object()) return false;

    // Everything is checked and re-encoded first, so a bad record changes nothing.
    bool reset = false;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> removals;
    if (const auto r = record.find("r"); r != record.end()) {
        if (!r->is_boolean()) return false;
        reset = r->get<bool>();
    }
    if (const auto s = record.find("s"); s != record.end()) {
        if (!s->is_object()) return false;
        for (const auto& [key, value] : s->items()) sets.emplace_back(key, value.dump());
    }
    if (const auto removed = record.find("d"); removed != record.end()) {
        if (!removed->is_array()) return false;
        for (const Json& key : *removed) {
            if (!key.is_string()) return false;
            removals.push_back(key.get<std::string>());
        }
    }

    if (reset) values.clear();
    for (auto& [key, value] : sets) values.set(key, std::move(value));
    for (const std::string& key : removals) values.remove(key);
    return true;
}

std::size_t StorageCodec::utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80; // a leading byte starts a character
        units += b >= 0xF0;          // four-byte characters take two units
    }
    return units;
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

QByteArray StorageCodec::gzip(QByteArrayView data) {
    QByteArray out;
    GzipPieces writer;
    writer.write(std::string_view(data.data(), std::size_t(data.size())), true);
    writer.finish(out);
    return out;
}

QByteArray StorageCodec::gunzip(QByteArrayView data) {
    QByteArray out;
    gunzipInto(data, out);
    return out;
}

JournalReplay replayJournalRecords(StorageCodec& codec, QByteArrayView journal, QByteArrayView fingerprint,
                                   TextMap& values) {
    JournalReplay replay;
    const std::int64_t size = journal.size();
    if (size < StorageCodec::kLogHeaderSize) {
        replay.complete = size == 0;
        return replay;
    }
    std::int64_t pos = StorageCodec::kLogHeaderSize;
    std::uint32_t number = 0;
    while (size - pos >= 4) {
        // Checked against what is there before anything is read or allocated.
        const std::int64_t length = readU32(journal.data() + pos);
        if (length > size - pos - 4) break;
        const auto payload = codec.decodeLogRecord(journal.sliced(pos + 4, length), fingerprint, number);
        if (!payload || !StorageCodec::applyRecord(*payload, values)) break;
        ++replay.applied;
        ++number;
        pos += 4 + length;
    }
    replay.end = pos;
    replay.complete = pos == size;
    return replay;
}
