#include "vouchers/VoucherRecords.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"

using JsonFields::textOf;

namespace Vouchers {

namespace {
std::string s(const QString& text) { return text.toStdString(); }
} // namespace

bool isReceipt(const QString& direction) { return direction == QLatin1String("Receipt"); }

QString listKeyFor(const QString& direction) {
    return isReceipt(direction) ? QStringLiteral("ReceiptList") : QStringLiteral("PaymentList");
}

QString kindName(const QString& kind) {
    if (kind == QLatin1String("Check")) return QStringLiteral("چک");
    if (kind == QLatin1String("Transfer")) return QStringLiteral("حواله");
    if (kind == QLatin1String("Cash")) return QStringLiteral("نقدی");
    if (kind == QLatin1String("POS")) return QStringLiteral("پوز فروشگاهی");
    return {};
}

BankFields resolveBankFields(const QString& kind, const QString& direction, const QString& accountName,
                             const QString& senderBankText, const QString& bankText) {
    const bool receipt = isReceipt(direction);
    if (kind == QLatin1String("Transfer") || kind == QLatin1String("POS"))
        return receipt ? BankFields{accountName, senderBankText.trimmed()} : BankFields{bankText.trimmed(), accountName};
    if (kind == QLatin1String("Cash")) return receipt ? BankFields{accountName, {}} : BankFields{{}, accountName};
    return {bankText.trimmed(), senderBankText.trimmed()};
}

namespace {
// The keys the form's edit sets, in the order it sets them (after the kind
// and before "checkStatus" and "UpdatedAt").
void setFormKeys(Json& record, const VoucherFields& f) {
    record["voucherType"] = s(f.voucherType);
    record["date"] = s(f.date);
    record["price"] = s(f.price);
    record["fromBank"] = s(f.fromBank);
    record["bank"] = s(f.bank);
    record["id"] = s(f.id);
    record["note"] = s(f.note);
    record["personName"] = s(f.personName);
    record["personTag"] = s(f.personTag);
    record["accountTag"] = s(f.accountTag);
    record["accountName"] = s(f.accountName);
    record["accountKind"] = s(f.accountKind);
    record["moneyUnit"] = s(f.moneyUnit);
}
} // namespace

Json newFormVoucher(int number, const QString& voucherTag, const QString& direction, const VoucherFields& fields,
                    qint64 createdAtMs) {
    Json record = Json::object();
    record["ID"] = number;
    record["voucherID"] = number;
    record["voucherTag"] = s(voucherTag);
    record["hasInvoice"] = false;
    record["invoiceID"] = -1;
    record["invoiceTag"] = "";
    record["CreatedAt"] = createdAtMs;
    setFormKeys(record, fields);
    record["checkStatus"] = fields.voucherType == QLatin1String("Check") ? "pending" : "";
    record["Type"] = s(isReceipt(direction) ? QStringLiteral("Receipt") : QStringLiteral("Payment"));
    return record;
}

const FieldNames& formFieldNames() {
    static const FieldNames names = {
        {"voucherType", QStringLiteral("نوع رسید")}, {"date", QStringLiteral("تاریخ")},
        {"price", QStringLiteral("مبلغ")},           {"moneyUnit", QStringLiteral("واحد پول")},
        {"personTag", QStringLiteral("شخص")},        {"personName", QStringLiteral("شخص")},
        {"accountTag", QStringLiteral("بانک یا صندوق")}, {"fromBank", QStringLiteral("بانک مبدأ")},
        {"bank", QStringLiteral("بانک")},            {"id", QStringLiteral("شماره")},
        {"note", QStringLiteral("توضیحات")},
    };
    return names;
}

Json editedFormVoucher(Json stored, const VoucherFields& fields, qint64 updatedAtMs) {
    if (!stored.is_object()) stored = Json::object();
    QString status;
    if (fields.voucherType == QLatin1String("Check"))
        status = stored.contains("checkStatus") ? JsonFields::anyTextOf(stored, "checkStatus")
                                                : QStringLiteral("pending");
    setFormKeys(stored, fields);
    stored["checkStatus"] = s(status);
    stored["UpdatedAt"] = updatedAtMs;
    return stored;
}

Json endorsementPayment(int number, const QString& voucherTag, const Json& cheque, const QString& date,
                        const QString& receiverName, const QString& receiverTag, qint64 createdAtMs) {
    VoucherFields fields;
    fields.voucherType = QStringLiteral("Check");
    fields.date = date;
    fields.price = JsonFields::anyTextOf(cheque, "price", QStringLiteral("0"));
    fields.bank = JsonFields::anyTextOf(cheque, "bank");
    fields.id = JsonFields::anyTextOf(cheque, "id");
    fields.note = QStringLiteral("خرج چک ") + fields.id + QStringLiteral(" به ") + receiverName;
    fields.personName = receiverName;
    fields.personTag = receiverTag;
    fields.moneyUnit = JsonFields::anyTextOf(cheque, "moneyUnit");
    Json record = newFormVoucher(number, voucherTag, QStringLiteral("Payment"), fields, createdAtMs);
    record["checkStatus"] = "";
    record.erase("Type");
    record["endorsement"] = true;
    record["sourceCheckTag"] = s(textOf(cheque, "voucherTag"));
    record["Type"] = "Payment";
    return record;
}

double amountOf(JsonView record) {
    return AmountText::parseAmount(JsonFields::anyTextOf(record, "price", QStringLiteral("0")));
}

QString checkStatusOf(JsonView record) {
    const QString status = JsonFields::anyTextOf(record, "checkStatus");
    return status.isEmpty() ? QStringLiteral("pending") : status;
}

bool isCheque(JsonView record) {
    return JsonFields::anyTextOf(record, "voucherType") == QLatin1String("Check");
}

bool chequeIsSettled(JsonView record) {
    if (!isCheque(record)) return false;
    const QString status = checkStatusOf(record);
    return status == QLatin1String("cleared") || status == QLatin1String("bounced") ||
           status == QLatin1String("endorsed");
}

std::optional<InvoicePlace> invoicePlaceOf(const QString& invoiceTag) {
    if (invoiceTag.size() < 3) return std::nullopt;
    const QString prefix = invoiceTag.left(3);
    if (prefix == QLatin1String("SEL"))
        return InvoicePlace{QStringLiteral("SellDB"), QStringLiteral("AccSellFactorsList"), QStringLiteral("ReceiveValue")};
    if (prefix == QLatin1String("BUY"))
        return InvoicePlace{QStringLiteral("BuyDB"), QStringLiteral("AccBuyFactorsList"), QStringLiteral("PayValue")};
    if (prefix == QLatin1String("SRT"))
        return InvoicePlace{QStringLiteral("SellDB"), QStringLiteral("AccSellReturnFactorsList"),
                            QStringLiteral("PayValue")};
    if (prefix == QLatin1String("BRT"))
        return InvoicePlace{QStringLiteral("BuyDB"), QStringLiteral("AccBuyReturnFactorsList"),
                            QStringLiteral("ReceiveValue")};
    return std::nullopt;
}

namespace {
bool holdsCopy(const Json& list, const QString& voucherTag) {
    for (const Json& entry : list)
        if (textOf(entry, "voucherTag") == voucherTag) return true;
    return false;
}
} // namespace

std::optional<std::string> voucherListKeyOf(const Json& invoice, const QString& voucherTag) {
    if (!invoice.is_object() || voucherTag.isEmpty()) return std::nullopt;
    for (const char* key : {"Vouchers", "Voucher", "Recipts", "ReceiveRecipts"}) {
        auto found = invoice.find(key);
        if (found != invoice.end() && found->is_array() && holdsCopy(*found, voucherTag)) return std::string(key);
    }
    return std::nullopt;
}

void recomputePaid(Json& invoice, const std::string& listKey, const QString& paidField) {
    std::vector<double> prices;
    if (invoice.contains(listKey) && invoice[listKey].is_array())
        for (const Json& entry : invoice[listKey]) prices.push_back(amountOf(entry));
    const double paid = DecimalMath::decTotal(prices);
    invoice["RemainingValue"] = DecimalMath::decSubtract(JsonFields::numberOf(invoice, "FinalValue", 0), paid);
    invoice[s(paidField)] = paid;
}

std::optional<Json> invoiceWithSyncedCopy(const Json& invoice, const Json& voucher, const QString& voucherTag,
                                          qint64 nowMs) {
    const std::optional<InvoicePlace> place = invoicePlaceOf(textOf(invoice, "Tag"));
    const std::optional<std::string> key = voucherListKeyOf(invoice, voucherTag);
    if (!place || !key) return std::nullopt;
    Json edited = invoice;
    for (Json& entry : edited[*key]) {
        if (textOf(entry, "voucherTag") != voucherTag) continue;
        for (const char* field : {"voucherType", "date", "price", "fromBank", "bank", "id", "note", "personName",
                                  "personTag"})
            entry[field] = s(JsonFields::anyTextOf(voucher, field));
        entry["UpdatedAt"] = nowMs;
    }
    edited["EditDate"] = nowMs;
    recomputePaid(edited, *key, place->paidField);
    return edited;
}

std::optional<Json> invoiceWithoutCopy(const Json& invoice, const QString& voucherTag, qint64 nowMs) {
    const std::optional<InvoicePlace> place = invoicePlaceOf(textOf(invoice, "Tag"));
    const std::optional<std::string> key = voucherListKeyOf(invoice, voucherTag);
    if (!place || !key) return std::nullopt;
    Json edited = invoice;
    Json kept = Json::array();
    for (const Json& entry : edited[*key])
        if (textOf(entry, "voucherTag") != voucherTag) kept.push_back(entry);
    edited[*key] = std::move(kept);
    edited["EditDate"] = nowMs;
    recomputePaid(edited, *key, place->paidField);
    return edited;
}

} // namespace Vouchers
