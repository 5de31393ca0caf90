// The journal: its header, its sealed change records and their payload,
// applying a record to a map, and replaying a journal over a snapshot.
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

namespace {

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

std::array<unsigned char, kLogAdSize> logAssociatedData(QByteArrayView fingerprint, std::uint32_t number) {
    std::array<unsigned char, kLogAdSize> ad{};
    std::copy(kLogMagic, kLogMagic + 3, ad.begin());
    std::copy(bytesOf(fingerprint), bytesOf(fingerprint) + StorageCodec::kFingerprintSize, ad.begin() + 3);
    writeU32(reinterpret_cast<char*>(ad.data()) + 3 + StorageCodec::kFingerprintSize, number);
    return ad;
}

} // namespace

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
