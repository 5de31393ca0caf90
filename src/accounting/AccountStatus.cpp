#include "accounting/AccountStatus.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "persons/PersonMovements.h"
#include "platform/Clock.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"

namespace Accounting {

OpenInvoice openInvoiceOf(const InvoiceController& ctrl, const Json& record) {
    OpenInvoice open;
    open.mode = ctrl.mode;
    open.recordTag = ctrl.tag.isEmpty() ? JsonFields::anyTextOf(record, "Tag") : ctrl.tag;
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

bool EditorBalances::Inputs::operator==(const Inputs& other) const {
    if (personTag != other.personTag || recordTag != other.recordTag || moneyUnit != other.moneyUnit ||
        cut != other.cut || rates != other.rates || lists.size() != other.lists.size())
        return false;
    // The same objects: a list is never changed in place, only replaced.
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (!(lists[i] == other.lists[i])) return false;
    return true;
}

Balances EditorBalances::of(const InvoiceController& ctrl, const Json& record) {
    const OpenInvoice open = openInvoiceOf(ctrl, record);
    if (open.personTag.isEmpty()) return {};
    CurrencyConverter converter = ExchangeRates::converterTo(open.moneyUnit);
    const qint64 now = Clock::current().nowMillis();
    Inputs inputs{open.personTag, open.recordTag, open.moneyUnit, open.createDate.value_or(now),
                  converter.tomanPerUnit(), {Database::personCTRL().view(QStringLiteral("PersonsList")).weak()}};
    for (const PersonMovements::Source& source : PersonMovements::sources)
        inputs.lists.push_back(PersonMovements::sharedListOf(source).weak());
    // Cut at now, the reading is never kept.
    if (!open.createDate || !m_inputs || !(*m_inputs == inputs)) {
        m_before = _balanceBeforeInvoice(open, converter, now);
        ++m_readings;
        m_inputs = open.createDate ? std::optional<Inputs>(std::move(inputs)) : std::nullopt;
    }
    return m_before ? _balancesWithInvoice(open, *m_before) : Balances{};
}

bool printsAccountStatus(const InvoiceController& ctrl) {
    return ctrl.includeAccountStatusInPdf && !ctrl.buyerTag.isEmpty();
}

} // namespace Accounting
