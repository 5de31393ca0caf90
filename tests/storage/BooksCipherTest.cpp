#include "storage/BooksCipher.h"

#include "container/Json.h"
#include "platform/testing/ScriptedRandom.h"
#include "storage/StorageErrors.h"
#include "support/Await.h"
#include "support/TestCrypto.h"

#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace {

Json withMember(Json record, const char* member, Json value) {
    record[member] = std::move(value);
    return record;
}

Json withoutMember(Json record, const char* member) {
    record.erase(member);
    return record;
}

// Far below the real count so that the suite stays fast.
constexpr int kFast = 1000;

const QString kCipherPassword = QStringLiteral("رمز دفتر ۱۴۰۲");

QByteArray counting(int from, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out.append(char(from + i));
    return out;
}

const QByteArray kSalt = counting(1, 16);

BooksCipher fastCipher(const QString& password = kCipherPassword, const QByteArray& salt = kSalt) {
    return BooksCipher::deriveSync(password, salt, kFast);
}

std::string b64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }
QByteArray unb64(const Json& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>()));
}

// The same sealed value with one byte of a member's decoded bytes changed.
Json withByteChanged(Json sealed, const char* member, int at) {
    QByteArray bytes = unb64(sealed[member]);
    bytes[at] = char(bytes[at] ^ 0x01);
    sealed[member] = b64(bytes);
    return sealed;
}

// AES-256-GCM straight on OpenSSL, so that the sealed layout is checked
// independently of the code under test.
std::string openByHand(const QByteArray& key, const Json& sealed) {
    const QByteArray nonce = unb64(sealed["n"]), cipherText = unb64(sealed["c"]);
    QByteArray tag = unb64(sealed["m"]);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string plain(std::size_t(cipherText.size()), '\0');
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, uc(cipherText), int(cipherText.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    unsigned char sink[16];
    const bool authentic = EVP_DecryptFinal_ex(ctx, sink, &n) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return authentic ? plain : "<not authentic>";
}

Json sealByHand(const QByteArray& key, const QByteArray& nonce, const std::string& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray cipherText(qsizetype(plain.size()), '\0'), tag(16, '\0');
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipherText.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    unsigned char sink[16];
    EVP_EncryptFinal_ex(ctx, sink, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    return Json{{"enc", "aes256gcm-v1"}, {"n", b64(nonce)}, {"c", b64(cipherText)}, {"m", b64(tag)}};
}

std::vector<std::string> cipherKeysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

TEST(BooksCipherTest, KeyIsPbkdf2Sha256OfTheUtf8Password) {
    for (const QString& password : {kCipherPassword, QStringLiteral("plain ascii"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        const BooksCipher cipher = fastCipher(password);
        EXPECT_EQ(cipher.key(), pbkdf2(password.toStdString(), kSalt, kFast, 32));
        EXPECT_EQ(cipher.salt(), kSalt);
        EXPECT_EQ(cipher.iterations(), kFast);
    }
}

TEST(BooksCipherTest, CreateDrawsSixteenSaltBytesAndUsesTheFullCount) {
    const QByteArray drawn = counting(0x40, 16);
    ScriptedRandom random(std::vector<std::uint8_t>(drawn.begin(), drawn.end()), 0xEE);
    const BooksCipher cipher = await(BooksCipher::create(kCipherPassword));

    EXPECT_EQ(cipher.salt(), drawn);
    EXPECT_EQ(cipher.iterations(), 200000);
    EXPECT_EQ(cipher.key(), pbkdf2(kCipherPassword.toStdString(), drawn, 200000, 32));
    const Json meta = cipher.meta();
    EXPECT_EQ(cipherKeysOf(meta), (std::vector<std::string>{"scheme", "kdf", "iter", "salt", "check"}));
    EXPECT_EQ(meta["scheme"], "aes256gcm-v1");
    EXPECT_EQ(meta["kdf"], "pbkdf2-sha256");
    EXPECT_EQ(meta["iter"], 200000);
    EXPECT_EQ(meta["salt"], b64(drawn));
    EXPECT_TRUE(BooksCipher::isSealed(meta["check"]));
}

TEST(BooksCipherTest, DerivationRunsOffTheCallingThreadAndResumesOnIt) {
    QThread* resumedOn = nullptr;
    QCoro::Task<BooksCipher> task = [](QThread** thread) -> QCoro::Task<BooksCipher> {
        BooksCipher cipher = co_await BooksCipher::derive(kCipherPassword, kSalt, kFast);
        *thread = QThread::currentThread();
        co_return cipher;
    }(&resumedOn);
    // Derived on this thread, the task would already be finished.
    EXPECT_FALSE(task.isReady());

    const BooksCipher cipher = await(std::move(task));
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(cipher.key(), fastCipher().key());
    // A failure on the pool thread reaches the awaiter.
    EXPECT_THROW(await(BooksCipher::derive(kCipherPassword, kSalt, 0)), std::invalid_argument);
}

TEST(BooksCipherTest, SealedValuesOpenToTheValue) {
    const BooksCipher cipher = fastCipher();
    const std::vector<Json> values = {
        Json::parse(R"({"نام":"فروشگاه تووینل","مبلغ":12500,"اقلام":[{"کالا":"چای","تعداد":2}],"باز":true})"),
        Json::parse(R"([1,"دو",null,[3.5]])"),
        Json(1234.5678),
        Json(nullptr),
    };
    for (const Json& value : values) {
        SCOPED_TRACE(value.dump());
        const Json sealed = cipher.seal(value);
        EXPECT_EQ(cipherKeysOf(sealed), (std::vector<std::string>{"enc", "n", "c", "m"}));
        EXPECT_EQ(sealed["enc"], "aes256gcm-v1");
        EXPECT_TRUE(BooksCipher::isSealed(sealed));
        EXPECT_EQ(unb64(sealed["n"]).size(), 12);
        EXPECT_EQ(unb64(sealed["m"]).size(), 16);
        // The text too, so that the order of map members is kept.
        EXPECT_EQ(cipher.open(sealed).dump(), value.dump());
    }
}

TEST(BooksCipherTest, SealedLayoutIsPlainAesGcmOfTheJsonText) {
    const BooksCipher cipher = fastCipher();
    const QByteArray nonce = counting(0x70, 12);
    ScriptedRandom random(std::vector<std::uint8_t>(nonce.begin(), nonce.end()));
    const Json value = {{"حساب", "صندوق"}, {"مانده", -250}};

    const Json sealed = cipher.seal(value);
    EXPECT_EQ(sealed["n"], b64(nonce));
    EXPECT_EQ(openByHand(cipher.key(), sealed), value.dump());
    EXPECT_EQ(cipher.open(sealByHand(cipher.key(), counting(9, 12), value.dump())), value);
}

TEST(BooksCipherTest, EverySealDrawsANewNonce) {
    const BooksCipher cipher = fastCipher();
    const Json value = {{"a", 1}};
    const Json first = cipher.seal(value);
    const Json second = cipher.seal(value);
    EXPECT_NE(first["n"], second["n"]);
    EXPECT_NE(first["c"], second["c"]);
    EXPECT_EQ(cipher.open(first), value);
    EXPECT_EQ(cipher.open(second), value);
}

TEST(BooksCipherTest, OpenGivesBackWhatIsNotSealed) {
    const BooksCipher cipher = fastCipher();
    const std::vector<Json> values = {
        Json(42),
        Json("aes256gcm-v1"),
        Json::parse(R"(["aes256gcm-v1","n","c","m"])"),
        Json::parse(R"({"n":"AAAA","c":"AAAA","m":"AAAA"})"),
        Json::parse(R"({"enc":"aes128gcm-v0","n":"AAAA","c":"AAAA","m":"AAAA"})"),
        Json::parse(R"({"enc":1})"),
    };
    for (const Json& value : values) {
        SCOPED_TRACE(value.dump());
        EXPECT_FALSE(BooksCipher::isSealed(value));
        EXPECT_EQ(cipher.open(value), value);
    }
}

TEST(BooksCipherTest, OpenRefusesAlteredForeignOrMalformedValues) {
    const BooksCipher cipher = fastCipher();
    const Json sealed = cipher.seal(Json{{"مبلغ", 1000}});
    enum class Failure { authentication, shape };
    struct Row {
        const char* name;
        Json value;
        Failure failure;
    };
    Json noTag = sealed;
    noTag.erase("m");
    Json numericText = sealed;
    numericText["c"] = 7;
    Json unpadded = sealed;
    unpadded["m"] = unpadded["m"].get<std::string>().substr(0, 22);
    Json shortNonce = sealed;
    shortNonce["n"] = b64(counting(0, 11));

    const std::vector<Row> rows = {
        {"one byte of c", withByteChanged(sealed, "c", 3), Failure::authentication},
        {"one byte of n", withByteChanged(sealed, "n", 0), Failure::authentication},
        {"one byte of m", withByteChanged(sealed, "m", 15), Failure::authentication},
        {"sealed by another key", fastCipher(QStringLiteral("رمز دیگر")).seal(Json{{"مبلغ", 1000}}),
         Failure::authentication},
        {"no m", noTag, Failure::shape},
        {"c not a text", numericText, Failure::shape},
        {"m without padding", unpadded, Failure::shape},
        {"11-byte nonce", shortNonce, Failure::shape},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.failure == Failure::authentication)
            EXPECT_THROW(cipher.open(row.value), CipherAuthError);
        else
            EXPECT_THROW(cipher.open(row.value), std::invalid_argument);
    }
}

TEST(BooksCipherTest, FitsOnlyARecordCheckedByItsOwnKey) {
    const BooksCipher cipher = fastCipher();
    const BooksCipher otherPassword = fastCipher(QStringLiteral("رمز دیگر"));
    const Json record = cipher.meta();
    const auto with = [&](const char* member, Json value) { return withMember(record, member, std::move(value)); };
    const auto without = [&](const char* member) { return withoutMember(record, member); };
    const std::string salt = b64(kSalt);
    ASSERT_EQ(salt.substr(22), "==");

    const struct {
        const char* name;
        Json record;
        bool fits;
    } rows[] = {
        {"own record", record, true},
        {"only salt and a check sealed here", Json{{"salt", salt}, {"check", cipher.seal(BooksCipher::kCheckText)}},
         true},
        {"other salt", with("salt", b64(counting(50, 16))), false},
        {"same salt without padding", with("salt", salt.substr(0, 22)), false},
        {"salt not a text", with("salt", 5), false},
        {"no salt", without("salt"), false},
        {"damaged check", with("check", withByteChanged(record["check"], "c", 0)), false},
        {"check sealing another text", with("check", cipher.seal("tovinel-bookz")), false},
        {"same salt, other password", otherPassword.meta(), false},
        {"check not sealed", with("check", BooksCipher::kCheckText), false},
        {"check not a map", with("check", Json::array({1, 2})), false},
        {"no check", without("check"), false},
        {"record not a map", Json("record"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cipher.fits(row.record), row.fits);
    }
}

TEST(BooksCipherTest, UnlockWithTheRightPasswordFitsWithAFreshCheck) {
    const Json record = fastCipher().meta();
    const BooksCipher cipher = await(BooksCipher::unlock(kCipherPassword, record));

    EXPECT_EQ(cipher.key(), fastCipher().key());
    EXPECT_TRUE(cipher.fits(record));
    const Json meta = cipher.meta();
    EXPECT_EQ(meta["salt"], record["salt"]);
    EXPECT_EQ(meta["iter"], record["iter"]);
    EXPECT_NE(meta["check"], record["check"]);
}

TEST(BooksCipherTest, UnlockWithAWrongPasswordIsLocked) {
    const Json record = fastCipher().meta();
    try {
        await(BooksCipher::unlock(QStringLiteral("رمز دیگر"), record));
        FAIL() << "unlocked with a wrong password";
    } catch (const BooksLocked& locked) {
        EXPECT_TRUE(locked.wrong());
        EXPECT_EQ(locked.meta(), record);
    }
}

TEST(BooksCipherTest, UnlockTakesAFloatCountAsAWholeNumber) {
    Json record = fastCipher().meta();
    record["iter"] = 1000.0;
    ASSERT_TRUE(record["iter"].is_number_float());
    const BooksCipher cipher = await(BooksCipher::unlock(kCipherPassword, record));
    EXPECT_EQ(cipher.iterations(), 1000);
    EXPECT_TRUE(cipher.meta()["iter"].is_number_integer());
}

TEST(BooksCipherTest, UnlockRefusesARecordWithoutTextSaltOrNumericCount) {
    const Json record = fastCipher().meta();
    const auto with = [&](const char* member, Json value) { return withMember(record, member, std::move(value)); };
    const auto without = [&](const char* member) { return withoutMember(record, member); };
    const struct {
        const char* name;
        Json record;
    } rows[] = {
        {"no salt", without("salt")},
        {"salt a number", with("salt", 12)},
        {"salt not Base64", with("salt", "AQID*AUG")},
        {"no iter", without("iter")},
        {"iter a text", with("iter", "1000")},
        {"iter null", with("iter", nullptr)},
        {"iter zero", with("iter", 0)},
        {"iter negative", with("iter", -1000)},
        {"record a list", Json::array({record})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(await(BooksCipher::unlock(kCipherPassword, row.record)), std::invalid_argument);
    }
}

TEST(BooksCipherTest, RememberedKeyFitsUntilThePasswordChanges) {
    const BooksCipher original = fastCipher();
    const Json record = original.meta();
    // As remembered: key and salt in Base64, the count as a number.
    const Json remembered = {{"key", b64(original.key())}, {"salt", b64(original.salt())}, {"iter", kFast}};
    const BooksCipher cipher =
        BooksCipher::fromKey(unb64(remembered["key"]), unb64(remembered["salt"]), remembered["iter"].get<int>());

    EXPECT_TRUE(cipher.fits(record));
    const Json value = {{"کالا", "قند"}};
    EXPECT_EQ(cipher.open(original.seal(value)), value);
    EXPECT_EQ(cipher.meta()["salt"], record["salt"]);

    const Json changed = fastCipher(QStringLiteral("رمز تازه")).meta();
    EXPECT_FALSE(cipher.fits(changed));
    EXPECT_THROW(BooksCipher::fromKey(QByteArray(31, 'k'), kSalt, kFast), std::invalid_argument);
}

} // namespace
