#include "core/ExchangeRateController.h"

#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"

#include <cmath>

namespace {

const char* const kKey = "ExchangeRates";

Json rateEntry(double rate, const char* source) {
    Json entry = Json::object();
    entry["Rate"] = rate;
    entry["UpdatedAt"] = Clock::current().nowMillis();
    entry["Source"] = source;
    return entry;
}

} // namespace

QString ExchangeRateController::storedKey() { return QString::fromLatin1(kKey); }


std::optional<double> rateIn(const TomanRates& rates, const QString& code) {
    for (const auto& [unit, rate] : rates)
        if (unit == code) return rate;
    return std::nullopt;
}

bool ExchangeRateController::isIranianUnit(const QString& unit) {
    const QString code = Database::normalizeMoneyUnit(unit);
    return code == u"IRT" || code == u"IRR";
}

void ExchangeRateController::load() {
    Json stored = Json::object();
    if (auto* main = ControllerRegistry::find<MainController>(); main && main->store())
        if (const Json* value = main->store()->read(QString::fromLatin1(kKey)); value && value->is_object())
            stored = *value;

    m_main = Database::normalizeMoneyUnit(stored.value("Main", Json()));
    m_rates = Json::object();
    if (auto rates = stored.find("Rates"); rates != stored.end() && rates->is_object())
        for (const auto& [unit, rate] : rates->items())
            if (rate.is_object()) m_rates[unit] = rate;
    m_apiEnabled = JsonFields::boolOf(stored, "ApiEnabled");
    m_apiProvider = JsonFields::textOf(stored, "ApiProvider", QString::fromLatin1(kOpenProvider));
    m_apiUrl = JsonFields::textOf(stored, "ApiUrl");
    const double last = std::trunc(JsonFields::numberOf(stored, "LastFetchAt"));
    m_lastFetchAt = std::fabs(last) < 9.0e15 ? static_cast<qint64>(last) : 0;
    Q_EMIT changed();
}

QCoro::Task<WriteOutcome> ExchangeRateController::_persist() {
    auto* main = ControllerRegistry::find<MainController>();
    if (!main || !main->store()) co_return WriteOutcome::refused(WriteOutcome::notOpenText());
    // The stored record is edited, so keys another version wrote survive.
    Json record = Json::object();
    if (const Json* stored = main->store()->read(QString::fromLatin1(kKey)); stored && stored->is_object())
        record = *stored;
    record["Main"] = m_main.toStdString();
    record["Rates"] = m_rates;
    record["ApiEnabled"] = m_apiEnabled;
    record["ApiProvider"] = m_apiProvider.toStdString();
    record["ApiUrl"] = m_apiUrl.toStdString();
    record["LastFetchAt"] = m_lastFetchAt;
    WriteOutcome outcome = co_await main->writeSetting(QString::fromLatin1(kKey), std::move(record));
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::setRate(QString unit, double rate) {
    const QString code = Database::normalizeMoneyUnit(unit);
    if (isIranianUnit(code) || !(rate > 0) || !std::isfinite(rate))
        co_return WriteOutcome::refused(QStringLiteral("این نرخ پذیرفتنی نیست؛ چیزی ذخیره نشد."));
    m_rates[code.toStdString()] = rateEntry(rate, "manual");
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::removeRate(QString unit) {
    if (m_rates.erase(Database::normalizeMoneyUnit(unit).toStdString()) > 0) Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::setMainCurrency(QString unit) {
    m_main = Database::normalizeMoneyUnit(unit);
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::setApiUrl(QString url) {
    m_apiUrl = url.trimmed();
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::setApiProvider(QString provider) {
    m_apiProvider = provider;
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

QCoro::Task<WriteOutcome> ExchangeRateController::setApiEnabled(bool enabled) {
    m_apiEnabled = enabled;
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

void ExchangeRateController::setFetching(bool on) {
    if (m_fetching == on) return;
    m_fetching = on;
    Q_EMIT changed();
}

QCoro::Task<WriteOutcome> ExchangeRateController::setFetchedRates(TomanRates updated) {
    for (const auto& [unit, rate] : updated) m_rates[unit.toStdString()] = rateEntry(rate, "api");
    m_lastFetchAt = Clock::current().nowMillis();
    Q_EMIT changed();
    WriteOutcome outcome = co_await _persist();
    co_return outcome;
}

TomanRates ExchangeRateController::tomanRates() const {
    TomanRates result;
    for (const auto& [unit, entry] : m_rates.items()) {
        const double rate = JsonFields::numberOf(entry, "Rate");
        if (rate > 0) result.emplace_back(QString::fromStdString(unit), rate);
    }
    return result;
}

std::optional<double> ExchangeRateController::rateOf(const QString& unit) const {
    return rateIn(tomanRates(), Database::normalizeMoneyUnit(unit));
}

#include "moc_ExchangeRateController.cpp"
