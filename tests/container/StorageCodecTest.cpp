#include "container/BuiltInSecrets.h"
#include "container/Json.h"
#include "container/StorageCodec.h"
#include "platform/testing/ScriptedRandom.h"
#include "support/TestCrypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kTampered = "wrong password or key, or tampered file";

QByteArray keyOf(char seed) {
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i) key[i] = char(seed + i);
    return key;
}

const QByteArray kKey = keyOf(1);
const QByteArray kOtherKey = keyOf(2);

StorageCodecConfig configWith(const QByteArray& key, std::string password = BuiltInSecrets::legacyPassword) {
    StorageCodecConfig config;
    config.password = std::move(password);
    config.containerKey = key;
    return config;
}

TextMap mapOf(std::initializer_list<std::pair<std::string, std::string>> entries) {
    TextMap map;
    for (const auto& [key, value] : entries) map.set(key, value);
    return map;
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

QByteArray counting(int from, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out.append(char(from + i));
    return out;
}

QByteArray u32(std::uint32_t value) {
    return bytesOf({int(value >> 24) & 0xFF, int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
}

std::uint32_t readU32(QByteArrayView bytes) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}



// The crypto below is written straight against OpenSSL, so the files it makes
// and opens do not depend on the codec under test.
QByteArray gcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView ad, QByteArrayView plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, '\0');
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce));
    EVP_EncryptUpdate(ctx, nullptr, &n, uc(ad), int(ad.size()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, uc(plain), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

std::optional<QByteArray> gcmOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView ad, QByteArrayView sealed) {
    if (sealed.size() < 16) return std::nullopt;
    const qsizetype size = sealed.size() - 16;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(size, '\0');
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, uc(key), uc(nonce));
    EVP_DecryptUpdate(ctx, nullptr, &n, uc(ad), int(ad.size()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, uc(sealed), int(size));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(sealed.data() + size));
    unsigned char sink[16];
    const bool ok = EVP_DecryptFinal_ex(ctx, sink, &n) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
}


QByteArray zlibGzip(QByteArrayView data, int level) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = const_cast<Bytef*>(uc(data));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// zlib's inflate, reading every member one after another as gunzip does.
QByteArray zlibGunzip(QByteArrayView data, qsizetype expectedSize) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    QByteArray out(expectedSize + 1, '\0');
    stream.next_in = const_cast<Bytef*>(uc(data));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    int rc = inflate(&stream, Z_FINISH);
    while (rc == Z_STREAM_END && stream.avail_in > 0) {
        inflateReset(&stream);
        rc = inflate(&stream, Z_FINISH);
    }
    const qsizetype produced = out.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return "inflate failed";
    out.resize(produced);
    return out;
}

// How many gzip members follow one another in the bytes.
int gzipMembers(QByteArrayView data) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    QByteArray sink(1 << 16, '\0');
    stream.next_in = const_cast<Bytef*>(uc(data));
    stream.avail_in = uInt(data.size());
    int members = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(sink.data());
        stream.avail_out = uInt(sink.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ++members;
            if (stream.avail_in == 0) break;
            inflateReset(&stream);
        } else if (rc != Z_OK) {
            members = -1;
            break;
        }
    }
    inflateEnd(&stream);
    return members;
}

// A snapshot sealed under a key derived from the built-in password, as the
// earlier writers made them.
QByteArray passwordSnapshot(QByteArrayView payload, bool compressed, QByteArrayView salt, std::uint32_t iterations,
                            QByteArrayView nonce) {
    QByteArray header("OSS");
    header.append(char(2));
    header.append(char(compressed ? 3 : 2));
    header.append(char(1));
    header.append(u32(iterations));
    header.append(char(salt.size()));
    header.append(salt);
    header.append(nonce);
    const QByteArray key = pbkdf2(BuiltInSecrets::legacyPassword, salt, int(iterations), 32);
    return header + gcmSeal(key, nonce, header, payload);
}

QByteArray fileOf(const Json& envelope) { return QByteArray::fromStdString(envelope.dump()); }

enum class Failure { Rejected, Format };

// An empty message accepts any text (the JSON parser's own messages).
template <typename F>
void expectFailure(F&& action, Failure kind, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception; expected \"" << message << "\"";
    } catch (const StorageRejectedException& e) {
        EXPECT_EQ(kind, Failure::Rejected) << e.what();
        if (!message.empty()) {
            EXPECT_EQ(e.message(), message);
        }
    } catch (const StorageFormatException& e) {
        EXPECT_EQ(kind, Failure::Format) << e.what();
        if (!message.empty()) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

} // namespace

// ---- snapshots -------------------------------------------------------------

TEST(StorageCodecSnapshot, RoundTripKeepsKeysRawValuesAndOrder) {
    const struct {
        const char* name;
        TextMap values;
    } cases[] = {
        {"empty", {}},
        {"awkward keys",
         mapOf({{R"(say "hi")", "1"}, {R"(C:\books\)", R"("x")"}, {"فاکتور فروش", R"("۱۲۳")"}, {"tab\tkey", "null"}})},
        {"pretty value", mapOf({{"invoice", "{\n  \"lines\" : [ 1 ,\t2 ],\n  \"note\": \"a  b\"\r\n}"}, {"after", "true"}})},
        {"insertion order", mapOf({{"z", "1"}, {"a", "2"}, {"m", "3"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageCodec writer(configWith(kKey));
        const QByteArray snapshot = writer.encodeDocument(c.values);
        EXPECT_TRUE(writer.hasSnapshotKey());

        StorageCodec reader(configWith(kKey));
        const DecodedDocument decoded = reader.decode(snapshot);
        EXPECT_EQ(decoded.text, StorageCodec::assembleDocument(c.values));
        EXPECT_EQ(StorageCodec::splitDocument(decoded.text), c.values);
        EXPECT_FALSE(decoded.rewrite);
        ASSERT_TRUE(decoded.packed.has_value());
        EXPECT_EQ(StorageCodec::gunzip(*decoded.packed).toStdString(), decoded.text);
        EXPECT_TRUE(reader.hasSnapshotKey());

        // The same texts shared (as the worker keeps them) make the same document.
        const SharedTextMap shared = StorageCodec::share(TextMap(c.values));
        EXPECT_EQ(StorageCodec::assembleSharedDocument(shared), decoded.text);
        EXPECT_EQ(reader.decode(writer.encodeSharedDocument(shared)).text, decoded.text);
    }
}

TEST(StorageCodecSnapshot, DocumentTextIsCompactWithKeysEscapedOnlyWhereJsonNeedsIt) {
    EXPECT_EQ(StorageCodec::assembleDocument({}), "{}");
    const TextMap values = mapOf({{"q\"k", "1"}, {"b\\s", "[ 2 ]"}, {"نام", "\"علی\""}, {"\n\x01/", "{}"}});
    EXPECT_EQ(StorageCodec::assembleDocument(values), R"({"q\"k":1,"b\\s":[ 2 ],"نام":"علی","\n\u0001/":{}})");
}

TEST(StorageCodecSnapshot, HeaderIsFixedAndEveryWriteDrawsAFreshNonce) {
    std::vector<std::uint8_t> nonces;
    for (int i = 1; i <= 24; ++i) nonces.push_back(std::uint8_t(i));
    ScriptedRandom random(nonces);
    const TextMap values = mapOf({{"a", "1"}});
    StorageCodec codec(configWith(kKey));
    const QByteArray first = codec.encodeDocument(values);
    const QByteArray second = codec.encodeDocument(values);

    const QByteArray fixed = QByteArray("OSS") + bytesOf({2, 3, 2, 0, 0, 0, 0, 0});
    EXPECT_EQ(first.left(23).toHex(), (fixed + counting(1, 12)).toHex());
    EXPECT_EQ(second.left(23).toHex(), (fixed + counting(13, 12)).toHex());

    // The whole header is authenticated and the payload is gzip.
    const auto packed = gcmOpen(kKey, first.mid(11, 12), first.left(23), first.mid(23));
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(zlibGunzip(*packed, 100).toStdString(), R"({"a":1})");
}

TEST(StorageCodecSnapshot, LargeDocumentsPassThroughTheCompressorInPieces) {
    TextMap values;
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::string value = "\"مبلغ 😀 ";
        for (int k = 0; k < 20; ++k) value += std::to_string(rng() % 1000) + " ";
        value += "\"";
        values.set("فاکتور/" + std::to_string(i), value);
    }
    values.set("big", "\"" + std::string(300'000, 'x') + "\"");
    // Larger than a piece: compressed where it lies, across piece borders.
    std::string huge = "[";
    for (int i = 0; i < 400'000; ++i) huge += std::to_string(rng() % 100'000) + (i + 1 < 400'000 ? "," : "]");
    values.set("huge", huge);
    // A key is a text made on the fly, gathered rather than pointed at.
    values.set(std::string(2'500'000, 'k'), "1");
    values.set("last", "[]");

    StorageCodec codec(configWith(kKey));
    const DecodedDocument decoded = codec.decode(codec.encodeDocument(values));
    const std::string text = StorageCodec::assembleDocument(values);
    EXPECT_EQ(decoded.text, text);
    EXPECT_EQ(StorageCodec::splitDocument(decoded.text), values);
    ASSERT_TRUE(decoded.packed.has_value());
    // Several gzip members, which zlib (as gunzip) reads as one text.
    EXPECT_GT(gzipMembers(*decoded.packed), 2);
    EXPECT_EQ(zlibGunzip(*decoded.packed, qsizetype(text.size())).toStdString(), text);
}

TEST(StorageCodecSnapshot, SharedDocumentsStayExactAsALargeValueChangesFromOneToTheNext) {
    // One codec writes each step after the last, as a worker does: members of
    // a large value that did not change are kept, the rest made afresh.
    std::mt19937 rng(5);
    std::string base = "[";
    for (int i = 0; i < 700'000; ++i) base += std::to_string(rng() % 1'000'000) + ",";
    base += "0]";
    const auto edited = [&](std::size_t at, std::size_t erase, const std::string& insert) {
        std::string text = base;
        return text.replace(at, erase, insert);
    };
    const std::size_t middle = base.size() / 2;
    const struct {
        const char* name;
        std::string large; // empty: the same text object as the step before
    } steps[] = {
        {"first", base},
        {"same object", ""},
        {"same bytes, new text", base},
        {"one byte in the middle", edited(middle, 1, "7")},
        {"grown in the middle", edited(middle, 0, "123,456,")},
        {"shrunk in the middle", edited(middle, 5000, "")},
        {"appended", edited(base.size() - 1, 0, ",42")},
        {"changed at the start", edited(1, 1, "99")},
        {"changed at both ends", edited(1, 1, "5").replace(base.size() - 2, 1, "8")},
        {"rewritten across pieces", edited(1'000'000, 3'000'000, std::string(2'500'000, '1'))},
        {"smaller than a piece", base.substr(0, 100'000) + "]"},
        {"large again", base},
    };
    StorageCodec writer(configWith(kKey));
    StorageCodec reader(configWith(kKey));
    SharedTextMap values;
    values.set("small", std::make_shared<const std::string>("1"));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.large.empty()) values.set("large", std::make_shared<const std::string>(step.large));
        values.set("other", std::make_shared<const std::string>("\"" + std::string(3'000'000, 'o') + "\""));
        const std::string text = StorageCodec::assembleSharedDocument(values);
        const DecodedDocument decoded = reader.decode(writer.encodeSharedDocument(values));
        EXPECT_EQ(decoded.text, text);
        ASSERT_TRUE(decoded.packed.has_value());
        EXPECT_EQ(zlibGunzip(*decoded.packed, qsizetype(text.size())).toStdString(), text);
    }
    values.remove("large");
    EXPECT_EQ(reader.decode(writer.encodeSharedDocument(values)).text, StorageCodec::assembleSharedDocument(values));
}

TEST(StorageCodecSnapshot, DamagedOrForeignSnapshotsAreRefused) {
    StorageCodec writer(configWith(kKey));
    const QByteArray snapshot = writer.encodeDocument(mapOf({{"a", "1"}, {"b", "[2]"}}));
    const auto flip = [](qsizetype at) { return [at](QByteArray& b) { b[at < 0 ? b.size() + at : at] ^= 0x01; }; };
    const auto set = [](std::initializer_list<std::pair<int, int>> bytes) {
        return [bytes](QByteArray& b) {
            for (auto [at, value] : bytes) b[at] = char(value);
        };
    };
    const auto cut = [](qsizetype size) { return [size](QByteArray& b) { b.truncate(size); }; };
    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
        QByteArray key;
        Failure kind;
        std::string message;
    } cases[] = {
        {"iteration count", flip(7), kKey, Failure::Rejected, kTampered},
        {"nonce", flip(15), kKey, Failure::Rejected, kTampered},
        {"ciphertext", flip(23), kKey, Failure::Rejected, kTampered},
        {"tag", flip(-1), kKey, Failure::Rejected, kTampered},
        {"another container key", [](QByteArray&) {}, kOtherKey, Failure::Rejected, kTampered},
        {"version 1", set({{3, 1}}), kKey, Failure::Rejected, "unsupported format version 1"},
        {"version 255", set({{3, 255}}), kKey, Failure::Rejected, "unsupported format version 255"},
        {"not encrypted", set({{4, 1}}), kKey, Failure::Rejected, "file is not encrypted"},
        {"version before flags", set({{3, 1}, {4, 1}}), kKey, Failure::Rejected, "unsupported format version 1"},
        {"flags before KDF", set({{4, 1}, {5, 3}}), kKey, Failure::Rejected, "file is not encrypted"},
        {"KDF 3", set({{5, 3}}), kKey, Failure::Rejected, "unknown KDF 3"},
        {"first 10 bytes", cut(10), kKey, Failure::Format, "truncated file"},
        {"salt longer than the file", set({{10, 250}}), kKey, Failure::Format, "truncated file"},
        {"no room for the tag", cut(23 + 15), kKey, Failure::Format, "truncated file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = snapshot;
        c.damage(bytes);
        StorageCodec reader(configWith(c.key));
        expectFailure([&] { reader.decode(bytes); }, c.kind, c.message);
        EXPECT_FALSE(reader.hasSnapshotKey());
    }
}

TEST(StorageCodecSnapshot, OnlyRejectionsNameTheirKindInTheirText) {
    const StorageRejectedException rejected("unknown KDF 3");
    EXPECT_STREQ(rejected.what(), "StorageRejectedException: unknown KDF 3");
    EXPECT_EQ(rejected.message(), "unknown KDF 3");
    const StorageFormatException format("expected a key", 4);
    EXPECT_STREQ(format.what(), "expected a key");
    EXPECT_EQ(format.position(), 4);
}

TEST(StorageCodecSnapshot, PasswordDerivedSnapshotsOpenAskForRewriteAndKeyTheJournal) {
    const QByteArray nonce = counting(0x40, 12);
    const std::string document = R"({"کالا":{"نام":"چای"}})";
    const QByteArray payload = QByteArray::fromStdString(document);
    const struct {
        const char* name;
        bool compressed;
        QByteArray salt;
        std::uint32_t iterations;
    } cases[] = {
        {"plain payload", false, counting(0, 8), 1000},
        {"gzip payload, same salt", true, counting(0, 8), 1000},
        {"another salt", true, counting(9, 16), 1000},
        {"another iteration count", false, counting(9, 16), 1200},
    };
    // One codec for all: a key remembered for one salt must not open another.
    StorageCodec codec(configWith(kKey));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = passwordSnapshot(c.compressed ? StorageCodec::gzip(payload) : payload, c.compressed,
                                                 c.salt, c.iterations, nonce);
        const DecodedDocument decoded = codec.decode(file);
        EXPECT_EQ(decoded.text, document);
        EXPECT_TRUE(decoded.rewrite);
        EXPECT_EQ(decoded.packed.has_value(), c.compressed);

        // Changes recorded after opening are sealed with the derived key.
        const QByteArray fingerprint = StorageCodec::fingerprintOf(file);
        const QByteArray record = codec.encodeLogRecord("{}", fingerprint, 0);
        const QByteArray ad = "OSL" + fingerprint + u32(0);
        const auto opened = gcmOpen(pbkdf2(BuiltInSecrets::legacyPassword, c.salt, int(c.iterations), 32),
                                    record.mid(4, 12), ad, record.mid(16));
        EXPECT_EQ(opened, QByteArray("{}"));
    }

    StorageCodec wrongPassword(configWith(kKey, "another password"));
    expectFailure([&] { wrongPassword.decode(passwordSnapshot(payload, false, counting(0, 8), 1000, nonce)); },
                  Failure::Rejected, kTampered);
}

TEST(StorageCodecSnapshot, CurrentFormatIsKnownByItsMagicAlone) {
    const struct {
        QByteArray bytes;
        bool current;
    } cases[] = {
        {"OSS", true}, {"OSS\x09junk", true}, {"OS", false}, {"", false}, {"OSL\x01", false}, {"{\"nonce\":", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StorageCodec::isCurrentFormat(c.bytes), c.current) << c.bytes.toStdString();
}

// ---- journal ---------------------------------------------------------------

namespace {

// A codec that has just written a snapshot, and that snapshot's fingerprint.
struct Written {
    StorageCodec codec{configWith(kKey)};
    QByteArray snapshot = codec.encodeDocument(mapOf({{"z", "0"}}));
    QByteArray fingerprint = StorageCodec::fingerprintOf(snapshot);
};

struct Journal {
    QByteArray bytes;
    std::vector<qsizetype> starts; // where each record's length field begins
};

Journal journalOf(StorageCodec& codec, const QByteArray& fingerprint, const std::vector<std::string>& payloads) {
    Journal journal{StorageCodec::logHeader(fingerprint), {}};
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        journal.starts.push_back(journal.bytes.size());
        journal.bytes += codec.encodeLogRecord(payloads[i], fingerprint, std::uint32_t(i));
    }
    return journal;
}

const std::vector<std::string> kChanges = {
    StorageCodec::recordPayload(mapOf({{"a", "1"}, {"b", "2"}}), {}),
    StorageCodec::recordPayload(mapOf({{"c", R"({"x":1})"}}), {"a"}),
    StorageCodec::recordPayload(mapOf({{"b", "3"}}), {}),
};
// The map after each of kChanges, starting from the snapshot's {"z":0}.
const TextMap kAfter[] = {
    mapOf({{"z", "0"}, {"a", "1"}, {"b", "2"}}),
    mapOf({{"z", "0"}, {"b", "2"}, {"c", R"({"x":1})"}}),
    mapOf({{"z", "0"}, {"b", "3"}, {"c", R"({"x":1})"}}),
};

} // namespace

TEST(StorageCodecJournal, FingerprintIsTheFirstHalfOfTheSnapshotDigest) {
    EXPECT_EQ(StorageCodec::fingerprintOf("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(StorageCodecJournal, HeaderNamesTheFingerprintOnlyWhenWhole) {
    const QByteArray fingerprint = counting(0xA0, 16);
    const QByteArray header = StorageCodec::logHeader(fingerprint);
    EXPECT_EQ(header.toHex(), ("OSL" + bytesOf({1, 2}) + fingerprint).toHex());

    const auto with = [&](int at, int value) {
        QByteArray b = header;
        b[at] = char(value);
        return b;
    };
    const struct {
        const char* name;
        QByteArray journal;
        bool valid;
    } cases[] = {
        {"as written", header, true},
        {"records after it", header + "records", true},
        {"other flag bits too", with(4, 3), true},
        {"20 bytes", header.left(20), false},
        {"empty", "", false},
        {"version 2", with(3, 2), false},
        {"not encrypted", with(4, 1), false},
        {"snapshot magic", with(2, 'S'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = StorageCodec::readLogHeader(c.journal);
        EXPECT_EQ(read.has_value(), c.valid);
        if (read) {
            EXPECT_EQ(*read, fingerprint);
        }
    }
}

TEST(StorageCodecJournal, RecordIsLengthNonceAndSealedPayload) {
    Written w;
    ScriptedRandom random({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB});
    const std::string payload = StorageCodec::recordPayload(mapOf({{"مشتری/1", R"({"نام":"رضا"})"}}), {"old"});
    const QByteArray record = w.codec.encodeLogRecord(payload, w.fingerprint, 7);

    EXPECT_EQ(readU32(record), 12 + payload.size() + 16);
    EXPECT_EQ(std::size_t(record.size()), 4 + 12 + payload.size() + 16);
    EXPECT_EQ(record.mid(4, 12).toHex(), counting(0xA0, 12).toHex());
    const auto opened = gcmOpen(kKey, record.mid(4, 12), "OSL" + w.fingerprint + u32(7), record.mid(16));
    EXPECT_EQ(opened, QByteArray::fromStdString(payload));
    EXPECT_EQ(w.codec.decodeLogRecord(record.mid(4), w.fingerprint, 7), payload);
}

TEST(StorageCodecJournal, RecordOpensOnlyAtItsPlaceUnderItsSnapshot) {
    Written w;
    const std::string payload = kChanges[0];
    const QByteArray record = w.codec.encodeLogRecord(payload, w.fingerprint, 3).mid(4);

    StorageCodec reopened(configWith(kKey));
    reopened.decode(w.snapshot);
    StorageCodec foreign(configWith(kOtherKey));
    foreign.encodeDocument({});
    StorageCodec keyless(configWith(kKey));

    const struct {
        const char* name;
        StorageCodec& codec;
        QByteArray record;
        QByteArray fingerprint;
        std::uint32_t number;
        bool opens;
    } cases[] = {
        {"as written", w.codec, record, w.fingerprint, 3, true},
        {"after reopening the snapshot", reopened, record, w.fingerprint, 3, true},
        {"another position", w.codec, record, w.fingerprint, 4, false},
        {"another snapshot", w.codec, record, StorageCodec::fingerprintOf("other"), 3, false},
        {"another container key", foreign, record, w.fingerprint, 3, false},
        {"no snapshot key", keyless, record, w.fingerprint, 3, false},
        {"27 bytes", w.codec, record.left(27), w.fingerprint, 3, false},
        {"empty", w.codec, QByteArray(), w.fingerprint, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = c.codec.decodeLogRecord(c.record, c.fingerprint, c.number);
        EXPECT_EQ(opened.has_value(), c.opens);
        if (opened) {
            EXPECT_EQ(*opened, payload);
        }
    }
}

TEST(StorageCodecJournal, RecordsCannotBeWrittenBeforeASnapshotKeyIsKnown) {
    StorageCodec codec(configWith(kKey));
    try {
        codec.encodeLogRecord("{}", counting(0, 16), 0);
        ADD_FAILURE() << "no exception";
    } catch (const StorageStateException& e) {
        EXPECT_STREQ(e.what(), "no snapshot key for the change log");
    }
}

TEST(StorageCodecJournal, PayloadsThatAreNotUtf8DoNotOpen) {
    Written w;
    const struct {
        const char* name;
        std::string payload;
        bool opens;
    } cases[] = {
        {"ASCII with DEL", "{\"a\":\"\x7f\"}", true},
        {"Persian", "ی", true},
        {"four-byte character", "😀", true},
        {"empty", "", true},
        {"bad continuation", "\xC3\x28", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte slash", "\xE0\x80\xAF", false},
        {"surrogate half", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut sequence", "ok\xE2\x82", false},
        {"stray byte", "\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray record = w.codec.encodeLogRecord(c.payload, w.fingerprint, 0);
        EXPECT_EQ(w.codec.decodeLogRecord(record.mid(4), w.fingerprint, 0).has_value(), c.opens);
    }
}

TEST(StorageCodecJournal, ReplayAppliesEveryRecordInOrder) {
    Written w;
    const Journal journal = journalOf(w.codec, w.fingerprint, kChanges);
    TextMap values = mapOf({{"z", "0"}});
    const JournalReplay replay = replayJournalRecords(w.codec, journal.bytes, w.fingerprint, values);
    EXPECT_EQ(replay.applied, 3);
    EXPECT_EQ(replay.end, journal.bytes.size());
    EXPECT_TRUE(replay.complete);
    EXPECT_EQ(values, kAfter[2]);

    TextMap untouched = mapOf({{"z", "0"}});
    const JournalReplay empty = replayJournalRecords(w.codec, StorageCodec::logHeader(w.fingerprint), w.fingerprint, untouched);
    EXPECT_EQ(empty.applied, 0);
    EXPECT_EQ(empty.end, StorageCodec::kLogHeaderSize);
    EXPECT_TRUE(empty.complete);
}

TEST(StorageCodecJournal, ADamagedRecordEndsTheReplayBeforeIt) {
    Written w;
    const Journal journal = journalOf(w.codec, w.fingerprint, kChanges);
    const qsizetype start = journal.starts[1];
    const qsizetype length = journal.starts[2] - start;
    const struct {
        const char* name;
        std::vector<std::pair<qsizetype, char>> changes; // offset within record 1 → new byte
    } cases[] = {
        {"length, high byte", {{0, 0x01}}},
        {"length, low byte", {{3, char(journal.bytes[start + 3] ^ 0x01)}}},
        {"length 4 GB", {{0, char(0xFF)}, {1, char(0xFF)}, {2, char(0xFF)}, {3, char(0xFF)}}},
        {"nonce", {{4, char(journal.bytes[start + 4] ^ 0x80)}}},
        {"ciphertext", {{16, char(journal.bytes[start + 16] ^ 0x01)}}},
        {"tag", {{length - 1, char(journal.bytes[start + length - 1] ^ 0x01)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = journal.bytes;
        for (auto [offset, value] : c.changes) bytes[start + offset] = value;
        TextMap values = mapOf({{"z", "0"}});
        const JournalReplay replay = replayJournalRecords(w.codec, bytes, w.fingerprint, values);
        EXPECT_EQ(replay.applied, 1);
        EXPECT_EQ(replay.end, start);
        EXPECT_FALSE(replay.complete);
        EXPECT_EQ(values, kAfter[0]);
    }
}

TEST(StorageCodecJournal, ACutLastRecordLeavesTheEarlierOnesApplied) {
    Written w;
    const Journal journal = journalOf(w.codec, w.fingerprint, kChanges);
    const qsizetype last = journal.starts[2];
    for (const qsizetype size : {last + 2, last + 4, last + 20, journal.bytes.size() - 1}) {
        SCOPED_TRACE(size);
        TextMap values = mapOf({{"z", "0"}});
        const JournalReplay replay = replayJournalRecords(w.codec, journal.bytes.left(size), w.fingerprint, values);
        EXPECT_EQ(replay.applied, 2);
        EXPECT_EQ(replay.end, last);
        EXPECT_FALSE(replay.complete);
        EXPECT_EQ(values, kAfter[1]);
    }
}

TEST(StorageCodecJournal, AnAuthenticRecordThatDoesNotApplyStopsTheReplay) {
    Written w;
    const Journal journal = journalOf(w.codec, w.fingerprint, {kChanges[0], "[1]", kChanges[2]});
    TextMap values = mapOf({{"z", "0"}});
    const JournalReplay replay = replayJournalRecords(w.codec, journal.bytes, w.fingerprint, values);
    EXPECT_EQ(replay.applied, 1);
    EXPECT_EQ(replay.end, journal.starts[1]);
    EXPECT_FALSE(replay.complete);
    EXPECT_EQ(values, kAfter[0]);
}

// ---- older format ----------------------------------------------------------

TEST(StorageCodecLegacy, KeyComesFromThePasswordSaltedWithItselfReversed) {
    StorageCodec codec(configWith(kKey));
    // PBKDF2-HMAC-SHA-256("&Quilmar?%", "%?ramliuQ&", 1000 rounds, 16 bytes), computed elsewhere.
    EXPECT_EQ(codec.deriveLegacyKey().toHex(), "ca8468946ddcb5d67ba37e74e73f704f");
    EXPECT_EQ(codec.deriveLegacyKey().toHex(), "ca8468946ddcb5d67ba37e74e73f704f");
}

TEST(StorageCodecLegacy, OlderFilesOpenAndAskForRewrite) {
    const std::string persian = R"({"اشخاص":[{"نام":"مریم","مانده":"۱۲۵۰۰"}],"n":1})";
    const struct {
        const char* name;
        std::string text;
        QByteArray counter;
        bool upperHex;
    } cases[] = {
        {"short document", R"({"a":1})", counting(0, 16), false},
        {"counter carries across all its bytes", persian, counting(1, 8) + QByteArray(7, char(0xFF)) + bytesOf({0xFE}), false},
        {"upper-case hex", persian, counting(0x30, 16), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json envelope = legacyEnvelope(c.text, c.counter);
        if (c.upperHex) {
            for (Json& member : envelope) member = QByteArray::fromStdString(member.get<std::string>()).toUpper().toStdString();
        }
        StorageCodec codec(configWith(kKey));
        const DecodedDocument decoded = codec.decode(fileOf(envelope));
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_TRUE(decoded.rewrite);
        EXPECT_FALSE(decoded.packed.has_value());
    }
}

TEST(StorageCodecLegacy, EnvelopeMemberNamesComeFromTheConfig) {
    const Json standard = legacyEnvelope(R"({"a":1})", counting(0, 16));
    Json renamed;
    renamed["iv"] = standard["nonce"];
    renamed["tag"] = standard["mac"];
    renamed["data"] = standard["cipherText"];
    StorageCodecConfig config = configWith(kKey);
    config.nonceName = "iv";
    config.macName = "tag";
    config.cipherTextName = "data";
    StorageCodec codec(config);
    EXPECT_EQ(codec.decode(fileOf(renamed)).text, R"({"a":1})");
    expectFailure([&] { codec.decode(fileOf(standard)); }, Failure::Rejected, "file is not encrypted");
}

TEST(StorageCodecLegacy, BrokenEnvelopesAreRefused) {
    const Json good = legacyEnvelope(R"({"a":1})", counting(0, 16));
    const auto edited = [&](std::function<void(Json&)> edit) {
        Json envelope = good;
        edit(envelope);
        return fileOf(envelope);
    };
    const auto flipHex = [](Json& member) {
        std::string text = member.get<std::string>();
        text[4] = text[4] == '0' ? '1' : '0';
        member = text;
    };
    const struct {
        const char* name;
        QByteArray file;
        std::string password;
        Failure kind;
        std::string message;
    } cases[] = {
        {"odd-length nonce", edited([](Json& e) { e["nonce"] = "abc"; }), BuiltInSecrets::legacyPassword,
         Failure::Format, "Odd-length hex string"},
        {"bad hex digit", edited([](Json& e) { e["cipherText"] = "0g"; }), BuiltInSecrets::legacyPassword,
         Failure::Format, "Invalid hex digit"},
        {"members are numbers", edited([](Json& e) { e["nonce"] = 1; e["mac"] = 2; e["cipherText"] = 3; }),
         BuiltInSecrets::legacyPassword, Failure::Rejected, "malformed envelope"},
        {"one member a number", edited([](Json& e) { e["mac"] = 5; }), BuiltInSecrets::legacyPassword,
         Failure::Rejected, "malformed envelope"},
        {"15-byte nonce", edited([](Json& e) { e["nonce"] = std::string(30, 'a'); }), BuiltInSecrets::legacyPassword,
         Failure::Rejected, "malformed envelope"},
        {"changed MAC", edited([&](Json& e) { flipHex(e["mac"]); }), BuiltInSecrets::legacyPassword,
         Failure::Rejected, "wrong password or tampered file"},
        {"short MAC", edited([](Json& e) { e["mac"] = e["mac"].get<std::string>().substr(0, 62); }),
         BuiltInSecrets::legacyPassword, Failure::Rejected, "wrong password or tampered file"},
        {"changed ciphertext", edited([&](Json& e) { flipHex(e["cipherText"]); }), BuiltInSecrets::legacyPassword,
         Failure::Rejected, "wrong password or tampered file"},
        {"another password", fileOf(good), "another", Failure::Rejected, "wrong password or tampered file"},
        {"no MAC", edited([](Json& e) { e.erase("mac"); }), BuiltInSecrets::legacyPassword, Failure::Rejected,
         "file is not encrypted"},
        {"no nonce", edited([](Json& e) { e.erase("nonce"); }), BuiltInSecrets::legacyPassword, Failure::Rejected,
         "file is not encrypted"},
        {"array", "[1,2]", BuiltInSecrets::legacyPassword, Failure::Format, "container is not a JSON object"},
        {"cut JSON", "{\"nonce\":", BuiltInSecrets::legacyPassword, Failure::Format, ""},
        {"two bytes", "OS", BuiltInSecrets::legacyPassword, Failure::Format, ""},
        {"empty", "", BuiltInSecrets::legacyPassword, Failure::Format, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageCodec codec(configWith(kKey, c.password));
        expectFailure([&] { codec.decode(c.file); }, c.kind, c.message);
    }
}

TEST(StorageCodecLegacy, HexDecodingTakesEitherCaseAndNamesTheProblem) {
    EXPECT_EQ(StorageCodec::hexDecode(""), QByteArray());
    EXPECT_EQ(StorageCodec::hexDecode("00ff7A9c"), bytesOf({0x00, 0xFF, 0x7A, 0x9C}));
    EXPECT_EQ(StorageCodec::hexDecode("ABcd"), bytesOf({0xAB, 0xCD}));
    const struct {
        const char* hex;
        const char* message;
    } failures[] = {{"0", "Odd-length hex string"}, {"abc", "Odd-length hex string"}, {"0g", "Invalid hex digit"},
                    {"g0", "Invalid hex digit"},    {" 0", "Invalid hex digit"},    {"0x", "Invalid hex digit"}};
    for (const auto& f : failures)
        expectFailure([&] { StorageCodec::hexDecode(f.hex); }, Failure::Format, f.message);
}

// ---- splitting a document --------------------------------------------------

TEST(StorageCodecSplit, DocumentsSplitIntoKeysAndRawValueTexts) {
    const struct {
        const char* name;
        std::string text;
        TextMap values;
    } cases[] = {
        {"empty object", "{}", {}},
        {"blanks everywhere", " \t\r\n{ \n}\n ", {}},
        {"blanks around colons and commas", R"({ "a" : 1 , "b" : [ {"x": "]"} ] })",
         mapOf({{"a", "1"}, {"b", R"([ {"x": "]"} ])"}})},
        {"repeated key keeps the later value in the first place", R"({"a":1,"b":3,"a":2})",
         mapOf({{"a", "2"}, {"b", "3"}})},
        {"escaped keys", R"({"q\"k":"v\"x","\u0633\\":true})", mapOf({{"q\"k", R"("v\"x")"}, {"س\\", "true"}})},
        {"raw values as written", R"({"n":-1.50e+3,"s":"a,b}","o":{"k":[1,{"z":null}]},"t":true})",
         mapOf({{"n", "-1.50e+3"}, {"s", R"("a,b}")"}, {"o", R"({"k":[1,{"z":null}]})"}, {"t", "true"}})},
        {"value with inner blank lines", "{\"p\":{\n  \"a\": 1\n\n}}", mapOf({{"p", "{\n  \"a\": 1\n\n}"}})},
        {"brackets only nest, they do not pair", R"({"a":[1}})", mapOf({{"a", "[1}"}})},
        {"backslash runs before quotes", R"({"a\\":"x\\\"]","b":["\\",{"c":"\\\\"}]})",
         mapOf({{"a\\", R"("x\\\"]")"}, {"b", R"(["\\",{"c":"\\\\"}])"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StorageCodec::splitDocument(c.text), c.values);
    }
}

TEST(StorageCodecSplit, MalformedDocumentsNameTheProblemAndWhere) {
    const struct {
        std::string text;
        std::string message;
        std::int64_t position;
    } cases[] = {
        {"", "container is not a JSON object", 0},
        {"  [1]", "container is not a JSON object", 2},
        {"{a:1}", "expected a key", 1},
        {R"({"a":1,})", "expected a key", 7},
        {R"({"a)", "unterminated string", 3},
        {R"({"a\"})", "unterminated string", 6},
        {R"({"a" 1})", R"(expected ":")", 5},
        {R"({"a":})", "expected a value", 5},
        {R"({"a": ,"b":1})", "expected a value", 6},
        {R"({"a":)", "expected a value", 5},
        {R"({"a":"x)", "unterminated string", 7},
        {R"({"a":[1,"])", "unterminated string", 10},
        {R"({"a":[1,{"b":2})", "unterminated value", 15},
        {R"({"a":1 "b":2})", R"(expected "," or "}")", 7},
        {R"({"a":tru e})", R"(expected "," or "}")", 9},
        {R"({"a":1)", R"(expected "," or "}")", 6},
        {R"({"a":1} x)", "text after the object", 8},
        {R"({"a":1}})", "text after the object", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            StorageCodec::splitDocument(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const StorageFormatException& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.position(), c.position);
        }
    }
    // A key with a broken escape reports what the JSON parser says.
    EXPECT_THROW(StorageCodec::splitDocument(R"({"a\x":1})"), StorageFormatException);
}

// ---- change records --------------------------------------------------------

TEST(StorageCodecRecord, PayloadIsCompactJson) {
    EXPECT_EQ(StorageCodec::recordPayload(mapOf({{"b", "[1, 2]"}, {"ک\"", R"("x")"}}), {"c", "d\\"}),
              R"({"r":false,"s":{"b":[1, 2],"ک\"":"x"},"d":["c","d\\"]})");
    EXPECT_EQ(StorageCodec::recordPayload({}, {}), R"({"r":false,"s":{},"d":[]})");
}

TEST(StorageCodecRecord, ApplyingChangesTheMapAsTheRecordSays) {
    const TextMap start = mapOf({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    const struct {
        const char* name;
        std::string payload;
        TextMap expected;
    } cases[] = {
        {"set keeps places and adds at the end", R"({"r":false,"s":{"b":{"y":1,"x":2},"n":"v"},"d":[]})",
         mapOf({{"a", "1"}, {"b", R"({"y":1,"x":2})"}, {"c", "3"}, {"n", R"("v")"}})},
        {"delete, missing keys too", R"({"r":false,"s":{},"d":["a","zz"]})", mapOf({{"b", "2"}, {"c", "3"}})},
        {"reset first", R"({"r":true,"s":{"x":1},"d":[]})", mapOf({{"x", "1"}})},
        {"delete after set", R"({"r":false,"s":{"n":1},"d":["n"]})", start},
        {"values re-encoded compactly", "{\"s\":{\"v\":[1, 2 ,{ \"k\" : \"ی\" }]}}",
         mapOf({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"v", R"([1,2,{"k":"ی"}])"}})},
        {"as written by recordPayload",
         StorageCodec::recordPayload(mapOf({{"q\"k", R"({"z":1,"a":[true]})"}}), {"a", "c"}),
         mapOf({{"b", "2"}, {"q\"k", R"({"z":1,"a":[true]})"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextMap values = start;
        EXPECT_TRUE(StorageCodec::applyRecord(c.payload, values));
        EXPECT_EQ(values, c.expected);
    }
}

TEST(StorageCodecRecord, RecordsThatCannotApplyLeaveTheMapAlone) {
    const TextMap start = mapOf({{"a", "1"}, {"b", "2"}});
    for (const std::string payload : {"[1]", "\"x\"", "not json", "", R"({"s":{"a":9})", R"({"s":[1]})",
                                      R"({"d":"a"})", R"({"s":{"a":9},"d":["b",1]})", R"({"r":1,"s":{"a":9}})",
                                      R"({"r":true,"s":{"a":9},"d":{}})"}) {
        SCOPED_TRACE(payload);
        TextMap values = start;
        EXPECT_FALSE(StorageCodec::applyRecord(payload, values));
        EXPECT_EQ(values, start);
    }
}

TEST(StorageCodecRecord, ValuesNestedBeyondTheLimitDoNotApply) {
    const auto nested = [](int depth) {
        return R"({"s":{"a":)" + std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + "}}";
    };
    TextMap values = mapOf({{"a", "1"}});
    EXPECT_TRUE(StorageCodec::applyRecord(nested(StorageCodec::kMaxJsonDepth - 2), values));
    const TextMap before = values;
    // Deep enough to overflow the stack when written back out.
    EXPECT_FALSE(StorageCodec::applyRecord(nested(100'000), values));
    EXPECT_EQ(values, before);
}

TEST(StorageCodecSnapshot, ImplausibleIterationCountIsRefusedBeforeDerivingAKey) {
    // Sealed with a key that does not matter: the count alone must end it.
    QByteArray header("OSS\x02\x02\x01\x7f\xff\xff\xff\x00", 11);
    const QByteArray file = header + QByteArray(12, 'n') + QByteArray(16, 't');
    StorageCodec codec(configWith(keyOf('k')));
    expectFailure([&] { codec.decode(file); }, Failure::Rejected, "wrong password or key, or tampered file");
}

// ---- gzip ------------------------------------------------------------------

TEST(StorageCodecGzip, WritesStandardLevelOneStreamsThatRoundTrip) {
    std::mt19937 rng(3);
    QByteArray noise;
    for (int i = 0; i < 300'000; ++i) noise.append(char(rng()));
    QByteArray text;
    for (int i = 0; i < 20'000; ++i) text += "{\"سطر\":" + QByteArray::number(i) + ",\"مبلغ\":\"12500\"},";
    QByteArray longText; // several members, the last one short
    while (longText.size() < 7'500'000) longText += text;
    const struct {
        const char* name;
        QByteArray data;
        int members;
    } cases[] = {{"empty", "", 1},       {"one byte", "x", 1},  {"text", text, 1},
                 {"noise", noise, 1},    {"long text", longText, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = StorageCodec::gzip(c.data);
        ASSERT_GE(packed.size(), 18);
        EXPECT_EQ(packed.left(3), bytesOf({0x1F, 0x8B, 0x08}));
        EXPECT_EQ(int(packed[8]), 4); // XFL: fastest compression
        EXPECT_EQ(gzipMembers(packed), c.members);
        EXPECT_EQ(zlibGunzip(packed, c.data.size()), c.data);
        EXPECT_EQ(StorageCodec::gunzip(packed), c.data);
    }
}

TEST(StorageCodecGzip, ReadsStreamsFromOtherWritersAndConcatenatedMembers) {
    EXPECT_EQ(StorageCodec::gunzip(zlibGzip("level nine", 9)), QByteArray("level nine"));
    EXPECT_EQ(StorageCodec::gunzip(StorageCodec::gzip("first,") + zlibGzip("", 6) + zlibGzip("second", 9)),
              QByteArray("first,second"));
}

TEST(StorageCodecGzip, BrokenStreamsAreFormatErrors) {
    const QByteArray good = StorageCodec::gzip("some text that compresses, some text that compresses");
    const auto with = [&](qsizetype at, char value) {
        QByteArray b = good;
        b[at < 0 ? b.size() + at : at] = value;
        return b;
    };
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", ""},
        {"not gzip", "plain text, not compressed"},
        {"cut short", good.left(good.size() - 5)},
        {"header only", good.left(10)},
        {"checksum changed", with(-8, char(good[good.size() - 8] ^ 0x01))},
        {"length claims 4 GB", good.left(good.size() - 4) + bytesOf({0xFF, 0xFF, 0xFF, 0xFF})},
        {"garbage after the member", good + "zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(StorageCodec::gunzip(c.data), StorageFormatException);
    }
}

// A backup's section file is judged by its first bytes and its size before
// it is read: what decode() refuses from the header is refused the same
// way, and a size no document reaches is refused too.
TEST(StorageCodecSnapshot, AFilesStartAndSizeAreJudgedBeforeItIsRead) {
    StorageCodec writer(configWith(kKey));
    const QByteArray snapshot = writer.encodeDocument(mapOf({{"a", "1"}}));
    const QByteArray head = snapshot.left(64);
    const QByteArray legacy = fileOf(legacyEnvelope(R"({"a":1})", counting(0, 16))).left(64);
    const auto with = [&head](int at, char value) {
        QByteArray bytes = head;
        bytes[at] = value;
        return bytes;
    };
    const std::uint64_t size = std::uint64_t(snapshot.size());
    const std::uint64_t huge = 3ULL << 30;
    const struct {
        const char* name;
        QByteArray head;
        std::uint64_t size;
        std::optional<Failure> kind;
        std::string message;
    } cases[] = {
        {"a snapshot", head, size, std::nullopt, ""},
        {"an older-format file", legacy, 300, std::nullopt, ""},
        {"after a byte-order mark and blanks", "\xEF\xBB\xBF \n" + legacy, 300, std::nullopt, ""},
        {"zeros", QByteArray(64, '\0'), huge, Failure::Format, "container is not a JSON object"},
        {"nothing", QByteArray(), 0, Failure::Format, "container is not a JSON object"},
        {"version 9", with(3, 9), size, Failure::Rejected, "unsupported format version 9"},
        {"not encrypted", with(4, 1), size, Failure::Rejected, "file is not encrypted"},
        {"KDF 3", with(5, 3), size, Failure::Rejected, "unknown KDF 3"},
        {"no room for the tag", head, 23 + 15, Failure::Format, "truncated file"},
        {"a snapshot no document fills", head, huge, Failure::Format, "larger than any document"},
        {"an older-format file no document fills", legacy, 5ULL << 30, Failure::Format,
         "larger than any document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.kind)
            EXPECT_NO_THROW(StorageCodec::checkFileStart(c.head, c.size));
        else
            expectFailure([&] { StorageCodec::checkFileStart(c.head, c.size); }, *c.kind, c.message);
    }
}
