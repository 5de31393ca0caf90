#include "fastinvoices/FastFactorDeletion.h"

#include "accounting/InvoiceDeletion.h"
#include "core/DataController.h"
#include "core/JsonFields.h"

#include <functional>

namespace FastInvoices {

QCoro::Task<std::optional<WriteOutcome>> deleteFastFactor(QString mode, QString invoiceTag) {
    const Accounting::InvoiceListPlace place = Accounting::invoiceListOf(mode);
    if (place.key.isEmpty() || invoiceTag.isEmpty()) co_return std::nullopt;
    DataController& controller = Accounting::controllerOf(place);
    // A rule on the controller's own copy: a year of invoices is not copied
    // on this thread. Kept in locals: GCC 12 mishandles temporaries handed to
    // a coroutine inside co_await.
    std::function<bool(Json&)> rule = [invoiceTag](Json& list) {
        if (!list.is_array()) return false;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (JsonFields::textOf(*it, "Tag") == invoiceTag) {
                list.erase(it);
                return true;
            }
        return false;
    };
    QString key = place.key;
    QCoro::Task<std::optional<WriteOutcome>> change = controller.change(std::move(key), std::move(rule));
    std::optional<WriteOutcome> outcome = co_await std::move(change);
    co_return outcome;
}

} // namespace FastInvoices
