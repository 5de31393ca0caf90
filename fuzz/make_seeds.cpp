// Writes the seed corpora of the fuzz targets: valid snapshots of each kind,
// documents and journals, a few near misses, and the saved regression inputs.
// Usage: make_seeds <output folder> <regressions folder>
#include "FuzzSupport.h"
#include "backup/ArchiveCrafting.h"

#include <QByteArray>
#include <QList>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const unsigned char* ubytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

void writeFile(const fs::path& path, QByteArrayView bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const fs::path& path, std::string_view text) {
    writeFile(path, QByteArrayView(text.data(), qsizetype(text.size())));
}

QByteArray readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Hex text with blanks and # comment lines, as binary regression inputs are kept.
QByteArray fromHexText(const QByteArray& text) {
    QByteArray digits;
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().startsWith('#')) continue;
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    if (digits.size() % 2) throw std::runtime_error("odd number of hex digits");
    return QByteArray::fromHex(digits);
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("OpenSSL failed: ") + what);
}

// AES-256-GCM over `plain` with the header as associated data: the sealed
// snapshot the codec reads. The codec itself only writes the container-key,
// compressed kind; the others are built here by hand.
QByteArray sealSnapshot(const QByteArray& header, const QByteArray& key, const QByteArray& plain) {
    const QByteArray nonce = header.right(StorageCodec::kNonceSize);
    QByteArray out = header;
    QByteArray body(plain.size(), '\0');
    QByteArray tag(StorageCodec::kTagSize, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    check(ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, ubytes(key), ubytes(nonce)) == 1,
          "init");
    check(EVP_EncryptUpdate(ctx, nullptr, &n, ubytes(header), int(header.size())) == 1, "associated data");
    check(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(body.data()), &n, ubytes(plain),
                            int(plain.size())) == 1,
          "update");
    unsigned char sink[16];
    check(EVP_EncryptFinal_ex(ctx, sink, &n) == 1, "final");
    check(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(tag.size()), tag.data()) == 1, "tag");
    EVP_CIPHER_CTX_free(ctx);
    return out + body + tag;
}

QByteArray snapshotHeader(std::uint8_t flags, std::uint8_t kdf, std::uint32_t iterations,
                          const QByteArray& salt) {
    QByteArray header("OSS");
    header += char(2);
    header += char(flags);
    header += char(kdf);
    for (int shift = 24; shift >= 0; shift -= 8)
        header += char(iterations >> shift);
    header += char(salt.size());
    header += salt;
    header += QByteArray(StorageCodec::kNonceSize, '\x11');
    return header;
}

QByteArray passwordSnapshot(const std::string& password, const std::string& text) {
    const QByteArray salt(16, '\x22');
    const std::uint32_t iterations = 1000;
    QByteArray key(32, '\0');
    check(PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), ubytes(salt), int(salt.size()),
                            int(iterations), EVP_sha256(), int(key.size()),
                            reinterpret_cast<unsigned char*>(key.data())) == 1,
          "PBKDF2");
    return sealSnapshot(snapshotHeader(0x03, 1, iterations, salt), key,
                        StorageCodec::gzip(QByteArrayView(text.data(), qsizetype(text.size()))));
}

// The older single-file format: AES-128-CTR and HMAC-SHA256 in a JSON envelope.
QByteArray legacyEnvelope(StorageCodec& codec, const std::string& text) {
    const QByteArray key = codec.deriveLegacyKey();
    const QByteArray counter(16, '\x33');
    QByteArray cipherText(qsizetype(text.size()), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    check(ctx && EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, ubytes(key), ubytes(counter)) == 1,
          "init");
    check(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipherText.data()), &n,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size())) == 1,
          "update");
    EVP_CIPHER_CTX_free(ctx);
    unsigned char mac[32];
    unsigned int macSize = 0;
    check(HMAC(EVP_sha256(), key.constData(), int(key.size()), ubytes(cipherText),
               std::size_t(cipherText.size()), mac, &macSize) != nullptr,
          "HMAC");
    return R"({"nonce":")" + counter.toHex() + R"(","mac":")" +
           QByteArray(reinterpret_cast<const char*>(mac), macSize).toHex() + R"(","cipherText":")" +
           cipherText.toHex() + "\"}";
}

void writeRegressions(const fs::path& from, const fs::path& out) {
    if (!fs::is_directory(from)) return;
    for (const auto& target : fs::directory_iterator(from)) {
        if (!target.is_directory()) continue;
        fs::create_directories(out / target.path().filename());
        for (const auto& input : fs::directory_iterator(target.path())) {
            if (!input.is_regular_file()) continue;
            const fs::path path = input.path();
            const QByteArray text = readFile(path);
            const bool hex = path.extension() == ".hex";
            writeFile(out / target.path().filename() / ("regression-" + path.stem().string()),
                      hex ? fromHexText(text) : text);
        }
    }
}

// Backup archives: a sound one of each form and the refusals the reader
// must make (unsafe names, a link, a duplicate, a forged size, a cut).
void writeArchiveSeeds(const fs::path& folder) {
    using ArchiveCrafting::Entry;
    const QByteArray info = R"({"phone": "+989121234567", "storage": "files"})";
    const QByteArray files = ArchiveCrafting::zip({{"backup.json", info, 0644, 1700000000},
                                                   {"MainDB+989121234567.oss", QByteArray(300, 'm'), 0600, 1700000000},
                                                   {"SellDB+989121234567_1403.oss", "sell", 0600, 1700000000}});
    writeFile(folder / "files-form", files);
    writeFile(folder / "server-form",
              ArchiveCrafting::zip({{"backup.json", R"({"storage": "postgres"})", 0644, 0},
                                    {"tovinel_books.json", R"({"format":"tovinel-postgres-2","rows":[]})", 0644, 0},
                                    {"tovinel_books.sql", "BEGIN;\nCOMMIT;\n", 0644, 0}}));
    writeFile(folder / "parent-name", ArchiveCrafting::renamed(ArchiveCrafting::zip({{"qq.x", "x", 0644, 0}}), "qq.x", "../x"));
    writeFile(folder / "backslash-name", ArchiveCrafting::renamed(ArchiveCrafting::zip({{"aqb", "x", 0644, 0}}), "aqb", "a\\b"));
    writeFile(folder / "symlink", ArchiveCrafting::zip({{"link.oss", "/etc/passwd", 0120777, 0}}));
    writeFile(folder / "duplicate",
              ArchiveCrafting::renamed(ArchiveCrafting::zip({{"qa.oss", "1", 0644, 0}, {"qb.oss", "2", 0644, 0}}),
                                       "qb.oss", "qa.oss"));
    writeFile(folder / "forged-size",
              ArchiveCrafting::withDeclaredSize(ArchiveCrafting::zip({{"big.oss", QByteArray(1 << 20, '\0'), 0644, 0}}),
                                                "big.oss", 10));
    writeFile(folder / "truncated", files.left(files.size() / 2));
    writeFile(folder / "bad-json", ArchiveCrafting::zip({{"backup.json", "{\"storage\": ", 0644, 0}}));
    writeFile(folder / "deep-json",
              ArchiveCrafting::zip({{"backup.json", QByteArray(600, '[') + QByteArray(600, ']'), 0644, 0}}));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_seeds <output folder> <regressions folder>\n";
        return 2;
    }
    try {
        const fs::path out = argv[1];
        fs::remove_all(out);
        for (const char* target : {"fuzz_split_document", "fuzz_decode", "fuzz_journal_replay", "fuzz_backup_archive"})
            fs::create_directories(out / target);

        const TextMap values = fuzzing::fixedValues();
        const std::string document = StorageCodec::assembleDocument(values);

        const fs::path split = out / "fuzz_split_document";
        writeText(split / "document", document);
        writeText(split / "empty", "{}");
        writeText(split / "blanks", " \t\r\n{ \"a\" : 1 ,\n\"b\":\"x\\\"}\" , \"c\" : [ {\"d\":\"]\"} ] }\n");
        writeText(split / "escaped-keys", R"({"a\u0000b":null,"\ud83d\ude00":"😀","a\/b":[],"a":{},"a":2})");
        writeText(split / "nested", R"({"deep":[[[{"x":[{"y":"}}}"}]}]]],"n":-1.5e3,"t":true})");
        writeText(split / "truncated", document.substr(0, document.size() / 2));

        StorageCodec codec(fuzzing::codecConfig());
        const QByteArray snapshot = fuzzing::fixedSnapshot();
        const fs::path decode = out / "fuzz_decode";
        writeFile(decode / "snapshot", snapshot);
        writeFile(decode / "snapshot-plain",
                  sealSnapshot(snapshotHeader(0x02, 2, 0, {}), fuzzing::codecConfig().containerKey,
                               QByteArray::fromStdString(document)));
        writeFile(decode / "snapshot-password", passwordSnapshot(fuzzing::codecConfig().password, document));
        writeFile(decode / "legacy", legacyEnvelope(codec, document));
        writeText(decode / "legacy-bad-mac",
                  R"({"nonce":"00112233445566778899aabbccddeeff","mac":"00","cipherText":"abcd"})");
        writeFile(decode / "header-only", snapshot.left(23 + 4));

        // The fixed snapshot's journal in each shape the fuzz target takes
        // (its first byte): 0 records, 1 whole journal, 2 payloads to seal.
        const QByteArray fingerprint = StorageCodec::fingerprintOf(snapshot);
        codec.decode(snapshot);
        const QByteArray records = fuzzing::sampleRecords(codec, fingerprint);
        const QByteArray header = StorageCodec::logHeader(fingerprint);
        const fs::path journal = out / "fuzz_journal_replay";
        writeFile(journal / "records", QByteArray(1, '\0') + records);
        writeFile(journal / "journal", QByteArray(1, '\1') + header + records);
        writeFile(journal / "torn-tail", QByteArray(1, '\0') + records.left(records.size() - 7));
        writeFile(journal / "header-only", QByteArray(1, '\1') + header);
        writeFile(journal / "no-records", QByteArray(1, '\0'));
        QByteArray payloads(1, '\2');
        for (const std::string& payload : fuzzing::samplePayloads())
            payloads += QByteArray::fromStdString(payload) + '\n';
        writeFile(journal / "payloads", payloads + R"({"s":{"x":[1,{"y":"\u00e9"}]},"d":["counter"]})");
        writeFile(journal / "payloads-bad-record",
                  payloads + R"({"s":[],"d":["counter"]})" + '\n' + R"({"r":true})");

        // A seed that no longer opens would quietly keep the fuzzers shallow.
        for (const char* name : {"snapshot", "snapshot-plain", "snapshot-password", "legacy"}) {
            StorageCodec fresh(fuzzing::codecConfig());
            if (fresh.decode(readFile(decode / name)).text != document)
                throw std::runtime_error(std::string("seed ") + name + " does not decode");
        }
        TextMap replayed = values;
        const JournalReplay replay = replayJournalRecords(codec, header + records, fingerprint, replayed);
        if (!replay.complete || std::size_t(replay.applied) != fuzzing::samplePayloads().size())
            throw std::runtime_error("the seed journal does not replay");

        writeArchiveSeeds(out / "fuzz_backup_archive");

        writeRegressions(argv[2], out);
    } catch (const std::exception& e) {
        std::cerr << "make_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
