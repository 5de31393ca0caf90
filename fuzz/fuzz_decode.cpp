// Snapshot, copy or older-format bytes → document. Only the exceptions decode
// documents for a bad file may leave it; anything else stops the fuzzer.
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A fresh codec each time: a key cached by an earlier input must not make
    // a result depend on the order of inputs.
    StorageCodec codec(fuzzing::codecConfig());
    DecodedDocument document;
    try {
        document = codec.decode(bytes);
    } catch (const StorageRejectedException&) {
        return 0;
    } catch (const StorageFormatException&) {
        return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;
    }

    // Only authenticated bytes get here.
    const bool current = StorageCodec::isCurrentFormat(bytes);
    if (current) FUZZ_CHECK(codec.hasSnapshotKey()); // the journal needs it next
    if (!current) FUZZ_CHECK(document.rewrite && !document.packed);
    if (document.packed) {
        const QByteArray unpacked = StorageCodec::gunzip(*document.packed);
        FUZZ_CHECK(std::string_view(unpacked.constData(), std::size_t(unpacked.size())) == document.text);
    }
    // Again through whatever the codec cached: the same document.
    const DecodedDocument again = codec.decode(bytes);
    FUZZ_CHECK(again.text == document.text && again.rewrite == document.rewrite &&
               again.packed == document.packed);
    return 0;
}
