#include "tax/VatPayment.h"

#include "core/JalaliDates.h"

#include <cmath>

namespace {

QString paymentText(JsonView record, const char* key, const QString& fallback = QString()) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (value.is_string()) {
        const std::string_view text = value.text();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return QString::fromStdString(value.dump());
}

double paymentNumber(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : 0;
}

std::int64_t paymentInteger(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    const double number = std::trunc(paymentNumber(record, key));
    return std::fabs(number) < 9.0e18 ? static_cast<std::int64_t>(number) : 0;
}

} // namespace

VatPayment VatPayment::fromJson(JsonView stored) {
    VatPayment payment;
    payment.tag = paymentText(stored, "Tag");
    payment.id = paymentInteger(stored, "ID");
    payment.amount = paymentNumber(stored, "Amount");
    payment.currency = paymentText(stored, "Currency", QStringLiteral("IRT"));
    payment.date = paymentText(stored, "Date");
    payment.sourceTag = paymentText(stored, "SourceTag");
    payment.sourceName = paymentText(stored, "SourceName");
    payment.period = paymentText(stored, "Period");
    payment.note = paymentText(stored, "Note");
    payment.createdAt = paymentInteger(stored, "CreatedAt");
    return payment;
}

Json VatPayment::toJson() const {
    Json record = Json::object();
    record["Tag"] = tag.toStdString();
    record["ID"] = id;
    record["Amount"] = amount;
    record["Currency"] = currency.toStdString();
    record["Date"] = date.toStdString();
    record["SourceTag"] = sourceTag.toStdString();
    record["SourceName"] = sourceName.toStdString();
    record["Period"] = period.toStdString();
    record["Note"] = note.toStdString();
    record["CreatedAt"] = createdAt;
    return record;
}

std::int64_t VatPayment::atMs() const {
    return JalaliDates::dayStartMs(date).value_or(createdAt);
}
