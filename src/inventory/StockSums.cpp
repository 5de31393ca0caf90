#include "inventory/StockSums.h"

#include "inventory/WarehouseService.h"

#include <cstring>

namespace WarehouseService {
namespace {
const Json kAbsent;

bool is(const std::string& key, const char* name, std::size_t size) {
    return key.size() == size && std::memcmp(key.data(), name, size) == 0;
}
} // namespace

EntryFields exchangeFields(const Json& entry) {
    EntryFields fields{&kAbsent, &kAbsent, &kAbsent};
    const Json::object_t* object = entry.get_ptr<const Json::object_t*>();
    if (!object) return fields;
    // Where the invoice writer puts them; keys are unique, so finding all
    // three there settles it without reading the keys before them.
    if (object->size() > 7) {
        const auto* pairs = object->data();
        if (is(pairs[5].first, "mode", 4) && is(pairs[6].first, "quantity", 8) &&
            is(pairs[7].first, "warehouse", 9))
            return {&pairs[5].second, &pairs[6].second, &pairs[7].second};
    }
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (is(key, "mode", 4))
            fields.mode = &*it;
        else if (is(key, "quantity", 8))
            fields.quantity = &*it;
        else if (is(key, "warehouse", 9))
            fields.warehouse = &*it;
        else
            continue;
        // Keys are unique: once all three are found the rest can be skipped.
        if (fields.mode != &kAbsent && fields.quantity != &kAbsent && fields.warehouse != &kAbsent) break;
    }
    return fields;
}

EntryFields productionFields(const Json& entry) {
    EntryFields fields{&kAbsent, &kAbsent, &kAbsent};
    if (!entry.is_object()) return fields;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (is(key, "Delta", 5))
            fields.quantity = &*it;
        else if (is(key, "Warehouse", 9))
            fields.warehouse = &*it;
    }
    return fields;
}

std::string_view StockSums::tagOf(const Json& value) {
    if (value.is_null()) return kCentral;
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (!text.empty() && isAsciiSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isAsciiSpace(text.back()))
            text.remove_suffix(1);
        if (text.empty()) return kCentral;
        if (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80)
            return text == kCentral ? kCentral : text;
    }
    m_scratch = normalizeWarehouseTag(value).toStdString();
    return m_scratch;
}

} // namespace WarehouseService
