// What the fuzz targets and the seed generator share: the codec settings of a
// local container, one fixed snapshot journals can name, and a sample journal.
#pragma once

#include "container/BuiltInSecrets.h"
#include "container/StorageCodec.h"
#include "platform/testing/ScriptedRandom.h"

#include <QCryptographicHash>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// An invariant that does not hold must stop the fuzzer like a crash would.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzzing {

inline StorageCodecConfig codecConfig() {
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey =
        QCryptographicHash::hash(QByteArray(BuiltInSecrets::containerPassPhrase), QCryptographicHash::Sha256);
    return config;
}

inline TextMap fixedValues() {
    TextMap values;
    values.set("settings", R"({"theme":"dark","rounding":2,"language":"fa"})");
    values.set("invoices/1",
               R"({"number":1,"lines":[{"item":"چای","amount":"12.50"},{"item":"tea","amount":"-3"}]})");
    values.set("counter", "42");
    values.set("name", R"("Quilmar \"warehouse\"\n")");
    values.set("کالا", "[1,2.5,true,false,null]");
    values.set("empty", "{}");
    return values;
}

// The nonce comes from a fixed script, so the snapshot and its fingerprint are
// the same in every process: seed journals made by the generator stay valid.
inline QByteArray fixedSnapshot() {
    ScriptedRandom random({}, 0x5a);
    StorageCodec codec(codecConfig());
    return codec.encodeDocument(fixedValues());
}

// Record payloads that set, replace, remove and reset, as the program writes them.
inline std::vector<std::string> samplePayloads() {
    TextMap first;
    first.set("counter", "43");
    first.set("invoices/2", R"({"number":2,"lines":[]})");
    TextMap second;
    second.set("name", R"("Quilmar")");
    TextMap third;
    third.set("fresh", R"({"a":[{"b":"\u0000"}]})");
    return {
        StorageCodec::recordPayload(first, {}),
        StorageCodec::recordPayload(second, {"empty", "missing"}),
        StorageCodec::recordPayload({}, {"کالا"}),
        R"({"r":true,"s":{"only":1},"d":[]})",
        StorageCodec::recordPayload(third, {"only"}),
    };
}

// The sealed records of the sample payloads, without the journal header. The
// codec must know the snapshot key (it has decoded or written the snapshot).
inline QByteArray sampleRecords(StorageCodec& codec, QByteArrayView fingerprint) {
    ScriptedRandom random({}, 0x3c);
    QByteArray records;
    std::uint32_t number = 0;
    for (const std::string& payload : samplePayloads())
        records += codec.encodeLogRecord(payload, fingerprint, number++);
    return records;
}

} // namespace fuzzing
