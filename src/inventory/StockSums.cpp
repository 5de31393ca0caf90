#include "inventory/StockSums.h"

#include "inventory/WarehouseService.h"

#include <cstring>

namespace WarehouseService {
namespace {
bool is(std::string_view key, const char* name, std::size_t size) {
    return key.size() == size && std::memcmp(key.data(), name, size) == 0;
}
} // namespace

EntryFields exchangeFields(JsonView entry) {
    EntryFields fields;
    if (const Json* tree = entry.tree()) {
        const Json::object_t* object = tree->get_ptr<const Json::object_t*>();
        if (!object) return fields;
        // Where the invoice writer puts them; keys are unique, so finding all
        // three there settles it without reading the keys before them.
        if (object->size() > 7) {
            const auto* pairs = object->data();
            if (is(pairs[5].first, "mode", 4) && is(pairs[6].first, "quantity", 8) &&
                is(pairs[7].first, "warehouse", 9))
                return {JsonView(pairs[5].second), JsonView(pairs[6].second), JsonView(pairs[7].second)};
        }
    } else if (!entry.is_object()) {
        return fields;
    }
    bool mode = false, quantity = false, warehouse = false;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string_view key = it.key();
        if (is(key, "mode", 4)) {
            fields.mode = it.value();
            mode = true;
        } else if (is(key, "quantity", 8)) {
            fields.quantity = it.value();
            quantity = true;
        } else if (is(key, "warehouse", 9)) {
            fields.warehouse = it.value();
            warehouse = true;
        } else {
            continue;
        }
        // Keys are unique: once all three are found the rest can be skipped.
        if (mode && quantity && warehouse) break;
    }
    return fields;
}

EntryFields productionFields(JsonView entry) {
    EntryFields fields;
    if (!entry.is_object()) return fields;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string_view key = it.key();
        if (is(key, "Delta", 5))
            fields.quantity = it.value();
        else if (is(key, "Warehouse", 9))
            fields.warehouse = it.value();
    }
    return fields;
}

std::string_view StockSums::tagOf(JsonView value) {
    if (value.is_null()) return kCentral;
    if (value.is_string()) {
        std::string_view text = value.text();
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
