#include "accounting/AccountBalances.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "persons/PersonMovements.h"
#include "rates/CurrencyConverter.h"
#include "storage/Jalali.h"

#include <QStringList>

namespace Accounting {

qint64 _parseVoucherDateStatic(const QString& text) { return JalaliDates::dayStartMs(text).value_or(0); }

std::optional<Decimal> _balanceBeforeInvoice(const OpenInvoice& invoice, CurrencyConverter& converter,
                                             qint64 nowMs) {
    if (invoice.personTag.isEmpty()) return std::nullopt;
    const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
    std::optional<JsonView> person;
    if (persons.is_array())
        for (const JsonView record : persons)
            if (JsonFields::textOf(record, "Tag") == invoice.personTag) {
                person = record;
                break;
            }
    if (!person) return std::nullopt;

    const std::string personTag = invoice.personTag.toStdString();
    const qint64 cut = invoice.createDate.value_or(nowMs);
    Decimal before = converter.dec(JsonFields::numberOf(*person, "StartBalance", 0),
                                   JsonFields::textOf(*person, "StartBalanceCurrency"));
    for (const PersonMovements::Source& source : PersonMovements::sources) {
        const JsonHold list = PersonMovements::sharedListOf(source);
        if (!list.is_array()) continue;
        for (const JsonView record : list) {
            if (!PersonMovements::belongsTo(source, record, personTag)) continue;
            const char* linkKey = source.voucher ? "invoiceTag" : "Tag";
            if (!invoice.recordTag.isEmpty() && JsonFields::textOf(record, linkKey) == invoice.recordTag) continue;
            const qint64 at = source.voucher ? _parseVoucherDateStatic(JsonFields::textOf(record, "date"))
                                             : static_cast<qint64>(JsonFields::numberOf(record, "CreateDate", 0));
            if (at >= cut) continue;
            const Decimal amount =
                converter.dec(PersonMovements::amountOf(source, record), PersonMovements::unitOf(source, record));
            before = source.debit ? before + amount : before - amount;
        }
    }
    return before;
}

Balances _balancesWithInvoice(const OpenInvoice& invoice, const Decimal& before) {
    Decimal own = invoice.finalAmount - invoice.vouchersSum;
    if (Database::transferModeForFactor(invoice.mode) != QLatin1String("Receipt")) own = -own;
    return {(before + own).toDouble(), before.toDouble()};
}

Balances _computeAccountBalances(const OpenInvoice& invoice, CurrencyConverter& converter, qint64 nowMs) {
    const std::optional<Decimal> before = _balanceBeforeInvoice(invoice, converter, nowMs);
    return before ? _balancesWithInvoice(invoice, *before) : Balances{};
}

} // namespace Accounting
