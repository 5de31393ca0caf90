#include "accounting/AccountStatus.h"

#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "platform/Clock.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"

namespace Accounting {

OpenInvoice openInvoiceOf(const InvoiceController& ctrl, const Json& record) {
    OpenInvoice open;
    open.mode = ctrl.mode;
    const QString recordTag = JsonFields::anyTextOf(record, "Tag");
    open.recordTag = recordTag.isEmpty() ? ctrl.tag : recordTag;
    open.personTag = ctrl.buyerTag;
    open.moneyUnit = ctrl.factorMoneyUnit;
    if (JsonFields::field(record, "CreateDate").is_number())
        open.createDate = static_cast<qint64>(JsonFields::numberOf(record, "CreateDate"));
    open.finalAmount = DecimalMath::decOf(ctrl.factorFinalAmount());
    open.vouchersSum = DecimalMath::decOf(ctrl.sumOfVouchers());
    return open;
}

Balances editorBalances(const InvoiceController& ctrl, const Json& record) {
    const OpenInvoice open = openInvoiceOf(ctrl, record);
    if (open.personTag.isEmpty()) return {};
    CurrencyConverter converter = ExchangeRates::converterTo(open.moneyUnit);
    return _computeAccountBalances(open, converter, Clock::current().nowMillis());
}

bool printsAccountStatus(const InvoiceController& ctrl) {
    return ctrl.includeAccountStatusInPdf && !ctrl.buyerTag.isEmpty();
}

} // namespace Accounting
