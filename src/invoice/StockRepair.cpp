#include "invoice/StockRepair.h"

#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "invoice/InvoiceController.h"
#include "platform/Clock.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"

#include <map>

namespace StockRepair {
namespace {
std::string textIn(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}
} // namespace

bool reconcileSavedInvoices(Json& products, const std::vector<SavedList>& lists, const std::set<QString>& held,
                            std::int64_t now) {
    if (!products.is_array()) return false;
    std::set<std::string> heldTags;
    for (const QString& tag : held)
        heldTags.insert(tag.toStdString());
    // product tag -> invoice tag -> the entries its saved rows ask for
    std::map<std::string, std::map<std::string, Json>> desired;
    for (const SavedList& list : lists) {
        if (!list.invoices || !list.invoices->is_array()) continue;
        for (const Json& invoice : *list.invoices) {
            const std::string invoiceTag = textIn(invoice, "Tag");
            if (invoiceTag.empty() || heldTags.count(invoiceTag)) continue;
            const auto items = invoice.find("Items");
            if (items == invoice.end() || !items->is_array()) continue;
            for (const Json& item : *items) {
                const std::string productTag = textIn(item, "ProductTag");
                if (productTag.empty() || textIn(item, "Tag").empty()) continue;
                Json& entries = desired[productTag][invoiceTag];
                if (!entries.is_array()) entries = Json::array();
                entries.push_back(ProductRecord::exchangeEntryFromFactorItem(invoice, item, list.mode, now));
            }
        }
    }
    static const std::map<std::string, Json> none;
    bool changed = false;
    for (Json& product : products) {
        if (!product.is_object()) continue;
        const auto wanted = desired.find(textIn(product, "Tag"));
        const std::map<std::string, Json>& byInvoice = wanted == desired.end() ? none : wanted->second;
        const Json current = product.contains("Exchange") && product["Exchange"].is_array() ? product["Exchange"]
                                                                                            : Json::array();
        std::set<std::string> invoiceTags;
        for (const Json& entry : current)
            if (Database::exchangeSign(entry.is_object() ? entry.value("mode", Json()) : Json()) != 0) {
                const std::string tag = textIn(entry, "invoiceTag");
                if (!tag.empty() && !heldTags.count(tag)) invoiceTags.insert(tag);
            }
        for (const auto& [tag, entries] : byInvoice)
            invoiceTags.insert(tag);
        if (invoiceTags.empty()) continue;
        const bool tracks = Database::productTracksStock(product);
        Json merged = current;
        for (const std::string& tag : invoiceTags) {
            const auto found = byInvoice.find(tag);
            Json fresh = found == byInvoice.end() ? Json::array() : found->second;
            if (!tracks)
                for (Json& entry : fresh)
                    entry.erase("warehouse");
            merged = ProductRecord::reconcileExchangeEntries(merged, fresh, QString::fromStdString(tag));
        }
        const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
        if (text(merged) == text(current)) continue;
        const Decimal base = Database::productBase(product);
        product["Exchange"] = std::move(merged);
        if (tracks) ProductRecord::storeStock(product, base, true);
        product["UpdatedAt"] = now;
        changed = true;
    }
    return changed;
}

QCoro::Task<bool> reconcileOpenBooks() {
    if (!Database::productCTRL().store() || !Database::sellCTRL().store() || !Database::buyCTRL().store())
        co_return false;
    const std::set<QString> held = InvoiceController::openInvoiceTags();
    const std::int64_t now = Clock::current().nowMillis();
    // The rule runs once a copy of the products is made: it reads the saved
    // invoices as they are then.
    std::function<bool(Json&)> change = [held, now](Json& products) {
        const Json& sell = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
        const Json& sellReturn = Database::sellCTRL().get(QStringLiteral("AccSellReturnFactorsList"));
        const Json& buy = Database::buyCTRL().get(QStringLiteral("AccBuyFactorsList"));
        const Json& buyReturn = Database::buyCTRL().get(QStringLiteral("AccBuyReturnFactorsList"));
        const std::vector<SavedList> lists = {{QStringLiteral("AccSell"), &sell},
                                              {QStringLiteral("AccSellReturn"), &sellReturn},
                                              {QStringLiteral("AccBuy"), &buy},
                                              {QStringLiteral("AccBuyReturn"), &buyReturn}};
        return reconcileSavedInvoices(products, lists, held, now);
    };
    const std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(change));
    co_return outcome.has_value();
}

} // namespace StockRepair
