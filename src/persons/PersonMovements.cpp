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

const Json& listOf(const Source& source) {
    const QString key = QLatin1String(source.listKey);
    if (source.voucher) return Database::transferCTRL().get(key);
    if (key.startsWith(QLatin1String("AccSell"))) return Database::sellCTRL().get(key);
    return Database::buyCTRL().get(key);
}

std::shared_ptr<const Json> sharedListOf(const Source& source) {
    const QString key = QLatin1String(source.listKey);
    if (source.voucher) return Database::transferCTRL().shared(key);
    if (key.startsWith(QLatin1String("AccSell"))) return Database::sellCTRL().shared(key);
    return Database::buyCTRL().shared(key);
}

bool voucherCounts(const Json& voucher) {
    if (!voucher.is_object()) return false;
    // A voided or bounced cheque moved no money; an endorsed one did.
    if (JsonFields::textOf(voucher, "voucherType") != QLatin1String("Check")) return true;
    const QString status = JsonFields::textOf(voucher, "checkStatus");
    return status != QLatin1String("void") && status != QLatin1String("bounced");
}

QString personOf(const Source& source, const Json& record) {
    if (source.voucher) return voucherCounts(record) ? JsonFields::textOf(record, "personTag") : QString();
    return JsonFields::textOf(record, "BuyerTag");
}

bool belongsTo(const Source& source, const Json& record, const std::string& tag) {
    if (tag.empty() || !record.is_object()) return false;
    if (source.voucher && !voucherCounts(record)) return false;
    const auto found = record.find(source.voucher ? "personTag" : "BuyerTag");
    return found != record.end() && found->is_string() && found->get_ref<const std::string&>() == tag;
}

double amountOf(const Source& source, const Json& record) {
    if (source.voucher) {
        const QString price = JsonFields::anyTextOf(record, "price", QStringLiteral("0"));
        return AmountText::parseAmount(price);
    }
    return JsonFields::numberOf(record, "FinalValue", 0);
}

QString unitOf(const Source& source, const Json& record) {
    if (source.voucher) return JsonFields::textOf(record, "moneyUnit");
    return JsonFields::textOf(record, "FactorMoneyUnit", QStringLiteral("IRT"));
}

} // namespace PersonMovements
