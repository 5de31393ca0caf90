// Document text → keys and raw value texts. Whatever splits must be written
// back by assembleDocument into text that splits to the same map.
#include "FuzzSupport.h"

#include <QByteArrayView>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TextMap values;
    try {
        values = StorageCodec::splitDocument(text);
    } catch (const StorageFormatException& e) {
        FUZZ_CHECK(e.position() >= -1 && e.position() <= std::int64_t(size));
        return 0;
    }

    std::string assembled;
    try {
        assembled = StorageCodec::assembleDocument(values);
    } catch (const nlohmann::json::exception&) {
        // Keys are written as JSON strings, which must be UTF-8; the program's
        // documents always are.
        FUZZ_CHECK(!QByteArrayView(text.data(), qsizetype(size)).isValidUtf8());
        return 0;
    }
    const TextMap again = StorageCodec::splitDocument(assembled);
    FUZZ_CHECK(again == values);
    FUZZ_CHECK(StorageCodec::assembleDocument(again) == assembled);
    return 0;
}
