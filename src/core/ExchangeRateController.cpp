#include "core/ExchangeRateController.h"

#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"

#include <QPointer>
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

template <typename C> void scan(const char* key, const char* field, QStringList& found) {
    auto* controller = ControllerRegistry::find<C>();
    if (!controller) return;
    const JsonHold list = controller->view(QString::fromLatin1(key));
    if (!list.is_array()) return;
    for (const JsonView record : list) {
        if (!record.is_object()) continue;
        const JsonView value = record[field];
        if (value.is_null()) continue;
        const QString text = JsonFields::asText(value).trimmed();
        if (text.isEmpty()) continue;
        const QString unit = Database::normalizeMoneyUnit(text);
        if (!ExchangeRateController::isIranianUnit(unit) && !found.contains(unit)) found.push_back(unit);
    }
}

} // namespace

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

void ExchangeRateController::setFetcher(Fetcher fetcher, QString publicAddress) {
    m_fetcher = std::move(fetcher);
    m_publicAddress = std::move(publicAddress);
}

void ExchangeRateController::setFetching(bool on) {
    if (m_fetching == on) return;
    m_fetching = on;
    Q_EMIT changed();
}

QCoro::Task<RateFetchResult> ExchangeRateController::fetchFromApi() {
    if (m_fetching) co_return RateFetchResult{};
    const QString provider = m_apiProvider;
    const QString address = provider == QLatin1String(kOpenProvider) ? m_publicAddress : m_apiUrl;
    if (address.trimmed().isEmpty()) throw RatesFailure(QStringLiteral("آدرس سرویس نرخ ارز وارد نشده است."));
    if (!m_fetcher) throw RatesFailure(QStringLiteral("دریافت نرخ در این برنامه در دسترس نیست."));

    setFetching(true);
    QPointer<ExchangeRateController> self(this);
    TomanRates answered;
    try {
        answered = co_await m_fetcher(provider, address);
    } catch (...) {
        if (self) self->setFetching(false);
        throw;
    }
    if (!self) co_return RateFetchResult{};

    QStringList asked = relevantCurrencies();
    if (asked.isEmpty()) asked = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("AED")};
    RateFetchResult result;
    for (const QString& unit : asked) {
        const std::optional<double> rate = rateIn(answered, unit);
        if (!rate) {
            result.missing.push_back(unit);
            continue;
        }
        result.updated.emplace_back(unit, *rate);
        m_rates[unit.toStdString()] = rateEntry(*rate, "api");
    }
    m_lastFetchAt = Clock::current().nowMillis();
    Q_EMIT changed();
    result.outcome = co_await _persist();
    if (self) self->setFetching(false);
    RateFetchResult done = result;
    co_return done;
}

QStringList ExchangeRateController::foreignCurrenciesInUse() {
    QStringList found;
    scan<SellController>("AccSellFactorsList", "FactorMoneyUnit", found);
    scan<SellController>("AccSellReturnFactorsList", "FactorMoneyUnit", found);
    scan<BuyController>("AccBuyFactorsList", "FactorMoneyUnit", found);
    scan<BuyController>("AccBuyReturnFactorsList", "FactorMoneyUnit", found);
    scan<TransfersController>("ReceiptList", "moneyUnit", found);
    scan<TransfersController>("PaymentList", "moneyUnit", found);
    scan<ExpencesController>("ExpencesList", "Currency", found);
    scan<PersonsController>("PersonsList", "StartBalanceCurrency", found);
    scan<BanksController>("BanksList", "Currency", found);
    scan<SandoghController>("SandoghList", "Currency", found);
    return found;
}

QStringList ExchangeRateController::relevantCurrencies() const {
    QStringList units = foreignCurrenciesInUse();
    for (const auto& [unit, entry] : m_rates.items()) {
        const QString code = QString::fromStdString(unit);
        if (!units.contains(code)) units.push_back(code);
    }
    if (!isIranianUnit(m_main) && !units.contains(m_main)) units.push_back(m_main);
    return units;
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
