// The byte formats of a container: the sealed snapshot and its copy, the
// journal header and its sealed change records, the older single-file format,
// and the splitting of a document text into keys and raw value texts. Every
// constant of the formats is in this file and its .cpp. Used on the worker
// thread only.
#pragma once

#include "container/Json.h"
#include "container/OrderedMap.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The failure of a file that cannot be accepted: wrong key, tampered bytes,
// unsupported version or key derivation, malformed envelope.
class StorageRejectedException : public std::runtime_error {
public:
    explicit StorageRejectedException(const std::string& message);
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// Bytes or text that do not have the expected shape. The splitter also names
// the byte position where it stopped.
class StorageFormatException : public std::runtime_error {
public:
    explicit StorageFormatException(const std::string& message, std::int64_t position = -1);
    const std::string& message() const { return m_message; }
    std::int64_t position() const { return m_position; }

private:
    std::string m_message;
    std::int64_t m_position;
};

// A document larger than the reader allows, found before it was inflated.
class StorageTooLargeException : public StorageFormatException {
public:
    using StorageFormatException::StorageFormatException;
};

// A codec used out of order ("no snapshot key for the change log").
class StorageStateException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One value's JSON text, standing in for a value not parsed yet.
struct RawJson {
    std::string text;
    bool operator==(const RawJson&) const = default;
};

// Key → JSON text shared with whoever handed it over: how the container's
// worker keeps a large value without a copy of its own.
using SharedTextMap = OrderedMap<std::shared_ptr<const std::string>>;

struct StorageCodecConfig {
    std::string password;   // built-in password: key derivation 1 and the older format
    QByteArray containerKey; // 32 bytes, the AES-256 key of key derivation 2
    std::string nonceName = "nonce";
    std::string macName = "mac";
    std::string cipherTextName = "cipherText";
};

struct DecodedDocument {
    std::string text;                // the document text, UTF-8
    bool rewrite = false;            // older format or key derivation 1: write again with the container key
    std::optional<QByteArray> packed; // the decrypted payload while still gzip-compressed
};

class StorageCodec {
public:
    static constexpr int kFingerprintSize = 16;
    static constexpr int kLogHeaderSize = 21;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    explicit StorageCodec(StorageCodecConfig config);
    ~StorageCodec();
    StorageCodec(const StorageCodec&) = delete;
    StorageCodec& operator=(const StorageCodec&) = delete;

    // The whole snapshot file for a map; the container key becomes the
    // snapshot key.
    QByteArray encodeDocument(const TextMap& values);
    QByteArray encodeSharedDocument(const SharedTextMap& values);
    // Snapshot, copy or older-format bytes. Throws StorageRejectedException or
    // StorageFormatException.
    DecodedDocument decode(QByteArrayView bytes);
    // The same for bytes from outside: a document over `maxDocumentBytes` is
    // refused (StorageTooLargeException) before any of it is held.
    DecodedDocument decode(QByteArrayView bytes, std::uint64_t maxDocumentBytes);
    // The snapshot file for a document already gzip-compressed (members one
    // after another, as the writer makes them).
    QByteArray encodePacked(QByteArrayView gzipped);

    static QByteArray fingerprintOf(QByteArrayView snapshot);
    static QByteArray logHeader(QByteArrayView fingerprint);
    // The fingerprint a journal names, or nullopt when its header is not valid.
    static std::optional<QByteArray> readLogHeader(QByteArrayView journal);

    // Length, nonce and sealed payload of record `number`. Throws
    // StorageStateException when no snapshot key is known yet.
    QByteArray encodeLogRecord(std::string_view payload, QByteArrayView fingerprint, std::uint32_t number);
    // One record without its length field; nullopt when it is too short, does
    // not authenticate, is not UTF-8, or no snapshot key is known.
    std::optional<std::string> decodeLogRecord(QByteArrayView record, QByteArrayView fingerprint, std::uint32_t number);

    // Key → raw value text, without parsing the values. Throws
    // StorageFormatException with the splitter's messages.
    static TextMap splitDocument(std::string_view text);
    static std::string assembleDocument(const TextMap& values);
    static std::string assembleSharedDocument(const SharedTextMap& values);
    // The same texts, shared; none is copied.
    static SharedTextMap share(TextMap&& values);
    // The record payload {"r":false,"s":{…},"d":[…]} of one change.
    static std::string recordPayload(const TextMap& set, const std::vector<std::string>& removed);
    // Applies one record payload to a map; false (and nothing changed) when
    // the payload is not a JSON object.
    static bool applyRecord(std::string_view payload, TextMap& values);

    // Parses JSON text, refusing (StorageFormatException) anything nested
    // deeper than kMaxJsonDepth.
    static nlohmann::ordered_json parseJson(std::string_view text);
    static constexpr int kMaxJsonDepth = 512;

    // What a UTF-16 string of the same UTF-8 text would count.
    static std::size_t utf16Units(std::string_view text);

    static bool isCurrentFormat(QByteArrayView bytes);
    // Whether a file `fileSize` bytes long that starts with `head` (its first
    // 64 bytes, or all of a shorter file) can be a snapshot or an older-format
    // file: the envelope's fields, and a size no larger than the largest
    // document makes. Decodes nothing; throws StorageRejectedException or
    // StorageFormatException as decode() would.
    static void checkFileStart(QByteArrayView head, std::uint64_t fileSize);
    static QByteArray hexDecode(std::string_view hex);
    QByteArray deriveLegacyKey();

    // The gzip the formats use: level 1 when writing; any gzip stream is read.
    static QByteArray gzip(QByteArrayView data);
    static QByteArray gunzip(QByteArrayView data);
    // What a gzip stream (any number of members) inflates to, counted as it
    // inflates and never held: `cap` + 1 as soon as it passes `cap`.
    static std::uint64_t gunzippedSize(QByteArrayView data, std::uint64_t cap);

    bool hasSnapshotKey() const;

private:
    // Writes the header into the room the payload left for it and seals.
    QByteArray seal(QByteArray out);

    struct Impl;
    Impl* d;
};

// Replays a journal over a map. Stops at the first record that is incomplete,
// does not open or does not apply; earlier records stay applied.
struct JournalReplay {
    int applied = 0;        // records applied
    std::int64_t end = 0;   // byte offset where replay stopped
    bool complete = false;  // end is the end of the journal
};
JournalReplay replayJournalRecords(StorageCodec& codec, QByteArrayView journal, QByteArrayView fingerprint,
                                   TextMap& values);
