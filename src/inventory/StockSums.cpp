#include "inventory/StockSums.h"

#include "inventory/WarehouseService.h"

namespace WarehouseService {

std::string_view StockSums::tagOf(const Json& value) {
    if (value.is_null()) return kCentral;
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
        while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
        if (text.empty()) return kCentral;
        if (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80)
            return text == kCentral ? kCentral : text;
    }
    m_scratch = normalizeWarehouseTag(value).toStdString();
    return m_scratch;
}

} // namespace WarehouseService
