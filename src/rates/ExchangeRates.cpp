#include "rates/ExchangeRates.h"

#include "core/ControllerRegistry.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"

#include <string>

namespace {

// A number, or a text of one with commas ("1,050,000"); anything else is absent.
std::optional<double> numberIn(const Json& value) {
    if (value.is_number()) return value.get<double>();
    QString text = JsonFields::asText(value);
    text.remove(u',');
    const std::optional<Decimal> parsed = Decimal::parse(text.trimmed().toStdString());
    if (!parsed) return std::nullopt;
    return parsed->toDouble();
}

void put(TomanRates& rates, const QString& code, double rate) {
    for (auto& [unit, value] : rates)
        if (unit == code) {
            value = rate;
            return;
        }
    rates.emplace_back(code, rate);
}

} // namespace

RatesHttpError::RatesHttpError(int status, QString address)
    : RatesFailure(QStringLiteral("سرویس نرخ ارز پاسخ نداد (کد ") + QString::number(status) +
                       QStringLiteral(")"),
                   QStringLiteral("RatesHttpError(%1) %2").arg(status).arg(address)),
      m_status(status), m_address(std::move(address)) {}

namespace ExchangeRates {

bool isIranianUnit(const QString& unit) {
    return ExchangeRateController::isIranianUnit(unit);
}

TomanRates parseRatesResponse(const QString& provider, const QString& body) {
    const std::string text = body.toStdString();
    Json parsed;
    try {
        parsed = Json::parse(text);
    } catch (const Json::exception& e) {
        throw RatesFormatError(QStringLiteral("پاسخ سرویس JSON خوانا نیست."),
                               QStringLiteral("rates answer is not JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!parsed.is_object())
        throw RatesFormatError(QStringLiteral("پاسخ سرویس ساختار JSON مورد انتظار را ندارد."));

    TomanRates result;
    if (provider == QLatin1String(ExchangeRateController::kOpenProvider)) {
        const auto rates = parsed.find("rates");
        if (rates == parsed.end() || !rates->is_object())
            throw RatesFormatError(QStringLiteral("فهرست نرخ‌ها در پاسخ سرویس نیست."));
        const auto irrValue = rates->find("IRR");
        const std::optional<double> irr = irrValue == rates->end() ? std::nullopt : numberIn(*irrValue);
        if (!irr || !(*irr > 0)) throw RatesFormatError(QStringLiteral("نرخ ریال در پاسخ سرویس نیست."));
        for (const auto& [name, value] : rates->items()) {
            const QString code = QString::fromStdString(name);
            if (isIranianUnit(code)) continue;
            const std::optional<double> perDollar = numberIn(value);
            if (!perDollar || !(*perDollar > 0)) continue;
            put(result, code, (*irr / 10) / *perDollar);
        }
        return result;
    }

    const auto nested = parsed.find("rates");
    const Json& members = nested != parsed.end() && nested->is_object() ? *nested : parsed;
    for (const auto& [name, value] : members.items()) {
        const QString code = QString::fromStdString(name).toUpper();
        if (isIranianUnit(code)) continue;
        const std::optional<double> rate = numberIn(value);
        if (!rate || !(*rate > 0)) continue;
        put(result, code, *rate);
    }
    if (result.empty()) throw RatesFormatError(QStringLiteral("هیچ نرخ معتبری در پاسخ سرویس پیدا نشد."));
    return result;
}

ExchangeRateController* _rateCtrl() {
    return ControllerRegistry::find<ExchangeRateController>();
}

CurrencyConverter reportConverter() {
    ExchangeRateController* rates = _rateCtrl();
    if (!rates) return CurrencyConverter();
    TomanRates toman = rates->tomanRates();
    if (foreignCurrenciesInUse().isEmpty()) return CurrencyConverter(QStringLiteral("IRT"), std::move(toman));
    const QString main = rates->mainCurrency();
    if (isIranianUnit(main) || rates->rateOf(main))
        return CurrencyConverter(Database::normalizeMoneyUnit(main), std::move(toman));
    return CurrencyConverter(QStringLiteral("IRT"), std::move(toman), main);
}

CurrencyConverter converterTo(const QString& unit) {
    ExchangeRateController* rates = _rateCtrl();
    return CurrencyConverter(Database::normalizeMoneyUnit(unit), rates ? rates->tomanRates() : TomanRates{});
}

} // namespace ExchangeRates
