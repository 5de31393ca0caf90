// Sums of one product's quantities by warehouse, in the order the sources
// first name the warehouses. Tags are compared as stored bytes while summing,
// so the hot loop over invoice entries makes no text objects.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace WarehouseService {

// The fields of a stock entry the sums read, found in one pass over its keys
// (finding each by name walks the keys again). Absent fields are null.
struct EntryFields {
    JsonView mode;
    JsonView quantity;
    JsonView warehouse;
};
EntryFields exchangeFields(JsonView entry);
// "Delta" and "Warehouse" of a production entry, in mode's place unused.
EntryFields productionFields(JsonView entry);

class StockSums {
  public:
    void addCentral(const Decimal& quantity) { at(kCentral) = at(kCentral) + quantity; }
    // The warehouse value as a document stores it (absent, blank and
    // "WHS_CENTRAL" are the central warehouse).
    void add(JsonView warehouse, const Decimal& quantity) {
        Decimal& sum = at(tagOf(warehouse));
        sum = sum + quantity;
    }
    void add(const QString& normalizedTag, const Decimal& quantity) {
        m_scratch = normalizedTag.toStdString();
        Decimal& sum = at(m_scratch);
        sum = sum + quantity;
    }
    std::vector<std::pair<QString, Decimal>> take() {
        std::vector<std::pair<QString, Decimal>> result;
        result.reserve(m_sums.size());
        for (auto& [tag, sum] : m_sums)
            result.emplace_back(QString::fromStdString(tag), std::move(sum));
        return result;
    }

    static constexpr std::string_view kCentral = "WHS_CENTRAL";

  private:
    Decimal& at(std::string_view tag) {
        for (auto& [known, sum] : m_sums)
            if (known == tag) return sum;
        return m_sums.emplace_back(std::string(tag), Decimal()).second;
    }

    static bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The normalised tag; plain ASCII edges are trimmed here, anything else
    // goes through the same text rule as normalizeWarehouseTag.
    std::string_view tagOf(JsonView value);

    std::vector<std::pair<std::string, Decimal>> m_sums;
    std::string m_scratch;
};

} // namespace WarehouseService
