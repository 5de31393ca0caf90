#include "storage/BooksCipher.h"

#include "storage/Background.h"

#include "platform/SecureRandom.h"
#include "storage/StorageErrors.h"

#include <climits>
#include <cmath>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <string>

namespace {

static_assert(BooksCipher::kCheckText.size() == 13);

const unsigned char* bytesOf(const QByteArray& bytes) { return reinterpret_cast<const unsigned char*>(bytes.constData()); }
unsigned char* bytesOf(QByteArray& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

[[noreturn]] void cryptoFailure(const char* step) { throw std::runtime_error(std::string("OpenSSL failed: ") + step); }

// Fetched once: an explicit fetch spares OpenSSL 3 a provider lookup on every
// seal. Kept for the program's life; contexts made from it hold no key.
const EVP_CIPHER* gcm() {
    static const EVP_CIPHER* const cipher = [] {
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        if (!fetched) cryptoFailure("AES-256-GCM fetch");
        return fetched;
    }();
    return cipher;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

CipherCtx gcmContext(const QByteArray& key, const QByteArray& nonce, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_CipherInit_ex(ctx.get(), gcm(), nullptr, bytesOf(key), bytesOf(nonce), encrypt ? 1 : 0) != 1)
        cryptoFailure("cipher init");
    return ctx;
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// Only the padded, canonical form the program writes; Qt alone would also
// take unpadded or truncated text.
std::optional<QByteArray> fromBase64(const std::string& text) {
    const QByteArray encoded = QByteArray::fromStdString(text);
    auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.toBase64() != encoded) return std::nullopt;
    return std::move(result.decoded);
}

QByteArray sealedMember(const Json& sealed, const char* name) {
    const auto member = sealed.find(name);
    if (member == sealed.end() || !member->is_string())
        throw std::invalid_argument(std::string("sealed value has no text \"") + name + "\"");
    std::optional<QByteArray> bytes = fromBase64(member->get_ref<const std::string&>());
    if (!bytes) throw std::invalid_argument(std::string("sealed value's \"") + name + "\" is not Base64");
    return std::move(*bytes);
}

struct Recipe {
    QByteArray salt;
    int iterations;
};

Recipe recipeOf(const Json& meta) {
    if (!meta.is_object()) throw std::invalid_argument("encryption record is not a map");
    const auto salt = meta.find("salt");
    if (salt == meta.end() || !salt->is_string()) throw std::invalid_argument("encryption record has no text \"salt\"");
    std::optional<QByteArray> saltBytes = fromBase64(salt->get_ref<const std::string&>());
    if (!saltBytes) throw std::invalid_argument("encryption record's \"salt\" is not Base64");

    const auto iter = meta.find("iter");
    if (iter == meta.end() || !iter->is_number()) throw std::invalid_argument("encryption record has no number \"iter\"");
    // Other writers may store the count as a float (200000.0).
    const double count = std::trunc(iter->get<double>());
    if (!(count >= 1 && count <= INT_MAX)) throw std::invalid_argument("encryption record's \"iter\" is out of range");
    return {std::move(*saltBytes), int(count)};
}

} // namespace

BooksCipher::BooksCipher(QByteArray key, QByteArray salt, int iterations)
    : m_key(std::move(key)), m_salt(std::move(salt)), m_iterations(iterations) {}

QCoro::Task<BooksCipher> BooksCipher::create(QString password) {
    // Drawn here, not on the pool thread, so that a scripted source in tests
    // is only ever used from one thread.
    QByteArray salt = SecureRandom::current().bytes(kSaltSize);
    co_return co_await derive(std::move(password), std::move(salt), kIterations);
}

QCoro::Task<BooksCipher> BooksCipher::derive(QString password, QByteArray salt, int iterations) {
    // Spelled out step by step: gcc 12 mishandles temporaries inside one
    // co_return co_await expression.
    std::function<BooksCipher()> work = [password, salt, iterations] { return deriveSync(password, salt, iterations); };
    BooksCipher cipher = co_await runInBackground<BooksCipher>(std::move(work));
    co_return cipher;
}

QCoro::Task<BooksCipher> BooksCipher::unlock(QString password, Json meta) {
    Recipe recipe = recipeOf(meta);
    BooksCipher cipher = co_await derive(std::move(password), std::move(recipe.salt), recipe.iterations);
    if (!cipher.fits(meta)) throw BooksLocked(std::move(meta), true);
    co_return cipher;
}

BooksCipher BooksCipher::deriveSync(const QString& password, const QByteArray& salt, int iterations) {
    if (iterations < 1) throw std::invalid_argument("key derivation needs at least one iteration");
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(kKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), bytesOf(salt), int(salt.size()), iterations,
                          EVP_sha256(), kKeySize, bytesOf(key)) != 1)
        cryptoFailure("PBKDF2");
    return BooksCipher(std::move(key), salt, iterations);
}

BooksCipher BooksCipher::fromKey(QByteArray key, QByteArray salt, int iterations) {
    if (key.size() != kKeySize) throw std::invalid_argument("a books key is 32 bytes");
    if (iterations < 1) throw std::invalid_argument("key derivation needs at least one iteration");
    return BooksCipher(std::move(key), std::move(salt), iterations);
}

bool BooksCipher::isSealed(const Json& value) {
    if (!value.is_object()) return false;
    const auto enc = value.find("enc");
    return enc != value.end() && enc->is_string() && enc->get_ref<const std::string&>() == kScheme;
}

Json BooksCipher::meta() const {
    Json meta = Json::object();
    meta["scheme"] = std::string(kScheme);
    meta["kdf"] = std::string(kKdf);
    meta["iter"] = m_iterations;
    meta["salt"] = base64(m_salt);
    meta["check"] = seal(std::string(kCheckText));
    return meta;
}

bool BooksCipher::fits(const Json& meta) const noexcept {
    try {
        if (!meta.is_object()) return false;
        const auto salt = meta.find("salt");
        if (salt == meta.end() || !salt->is_string() || salt->get_ref<const std::string&>() != base64(m_salt))
            return false;
        const auto check = meta.find("check");
        // An unsealed check would come back from open() unchanged and fit any
        // key; only a sealed one proves anything.
        if (check == meta.end() || !isSealed(*check)) return false;
        return open(*check) == Json(std::string(kCheckText));
    } catch (...) {
        return false;
    }
}

Json BooksCipher::seal(const Json& value) const {
    const std::string plain = value.dump();
    if (plain.size() > std::size_t(INT_MAX)) throw std::length_error("value too large to seal");
    const QByteArray nonce = SecureRandom::current().bytes(kNonceSize);
    QByteArray cipherText(qsizetype(plain.size()), '\0');
    QByteArray tag(kTagSize, '\0');

    CipherCtx ctx = gcmContext(m_key, nonce, true);
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), bytesOf(cipherText), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) != 1 ||
        written != int(plain.size()))
        cryptoFailure("seal");
    unsigned char sink[16];
    if (EVP_EncryptFinal_ex(ctx.get(), sink, &written) != 1) cryptoFailure("seal");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytesOf(tag)) != 1) cryptoFailure("tag");

    Json sealed = Json::object();
    sealed["enc"] = std::string(kScheme);
    sealed["n"] = base64(nonce);
    sealed["c"] = base64(cipherText);
    sealed["m"] = base64(tag);
    return sealed;
}

Json BooksCipher::open(const Json& value) const {
    if (!isSealed(value)) return value;
    const QByteArray nonce = sealedMember(value, "n");
    const QByteArray cipherText = sealedMember(value, "c");
    QByteArray tag = sealedMember(value, "m");
    if (nonce.size() != kNonceSize) throw std::invalid_argument("sealed value's nonce is not 12 bytes");
    if (tag.size() != kTagSize) throw std::invalid_argument("sealed value's tag is not 16 bytes");

    CipherCtx ctx = gcmContext(m_key, nonce, false);
    QByteArray plain(cipherText.size(), '\0');
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &written, bytesOf(cipherText), int(cipherText.size())) != 1 ||
        written != int(cipherText.size()))
        cryptoFailure("open");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytesOf(tag)) != 1) cryptoFailure("tag");
    unsigned char sink[16];
    if (EVP_DecryptFinal_ex(ctx.get(), sink, &written) != 1) throw CipherAuthError();

    // The parser also refuses text that is not UTF-8.
    Json result = Json::parse(plain.cbegin(), plain.cend(), nullptr, false);
    if (result.is_discarded()) throw std::invalid_argument("sealed value does not hold JSON text");
    return result;
}
