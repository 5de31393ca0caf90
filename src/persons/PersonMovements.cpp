#include "persons/PersonMovements.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"

namespace PersonMovements {

const Source* sourceOfList(const QString& listKey) {
    for (const Source& source : sources)
        if (listKey == QLatin1String(source.listKey)) return &source;
    return nullptr;
}

const Source* sourceOfKind(const QString& kind) {
    for (const Source& source : sources)
        if (kind == QLatin1String(source.kind)) return &source;
    return nullptr;
}

JsonHold sharedListOf(const Source& source) {
    const QString key = QLatin1String(source.listKey);
    if (source.voucher) return Database::transferCTRL().view(key);
    if (key.startsWith(QLatin1String("AccSell"))) return Database::sellCTRL().view(key);
    return Database::buyCTRL().view(key);
}

bool voucherCounts(JsonView voucher) {
    if (!voucher.is_object()) return false;
    // A voided or bounced cheque moved no money; an endorsed one did.
    if (JsonFields::textOf(voucher, "voucherType") != QLatin1String("Check")) return true;
    const QString status = JsonFields::textOf(voucher, "checkStatus");
    return status != QLatin1String("void") && status != QLatin1String("bounced");
}

QString personOf(const Source& source, JsonView record) {
    if (source.voucher) return voucherCounts(record) ? JsonFields::textOf(record, "personTag") : QString();
    return JsonFields::textOf(record, "BuyerTag");
}

bool belongsTo(const Source& source, JsonView record, std::string_view tag) {
    if (tag.empty() || !record.is_object()) return false;
    if (source.voucher && !voucherCounts(record)) return false;
    const JsonView found = record[source.voucher ? "personTag" : "BuyerTag"];
    return found.is_string() && found.text() == tag;
}

double amountOf(const Source& source, JsonView record) {
    if (source.voucher) {
        const QString price = JsonFields::anyTextOf(record, "price", QStringLiteral("0"));
        return AmountText::parseAmount(price);
    }
    return JsonFields::numberOf(record, "FinalValue", 0);
}

QString unitOf(const Source& source, JsonView record) {
    if (source.voucher) return JsonFields::textOf(record, "moneyUnit");
    return JsonFields::textOf(record, "FactorMoneyUnit", QStringLiteral("IRT"));
}

} // namespace PersonMovements
