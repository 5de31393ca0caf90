#include "core/ExchangeRateController.h"

#include "core/ControllerRegistry.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "storage/BooksStore.h"

#include <cmath>

void ExchangeRateController::load() {
    Json stored = Json::object();
    if (auto* main = ControllerRegistry::find<MainController>(); main && main->store())
        if (const Json* value = main->store()->read(QStringLiteral("ExchangeRates")); value && value->is_object())
            stored = *value;

    m_main = Database::normalizeMoneyUnit(stored.value("Main", Json()));
    m_rates = Json::object();
    if (auto rates = stored.find("Rates"); rates != stored.end() && rates->is_object())
        for (const auto& [unit, rate] : rates->items())
            if (rate.is_object()) m_rates[unit] = rate;
    const Json enabled = stored.value("ApiEnabled", Json());
    m_apiEnabled = enabled.is_boolean() && enabled.get<bool>();
    const Json provider = stored.value("ApiProvider", Json());
    m_apiProvider = provider.is_string() ? QString::fromStdString(provider.get<std::string>()) : QStringLiteral("open-er");
    const Json url = stored.value("ApiUrl", Json());
    m_apiUrl = url.is_string() ? QString::fromStdString(url.get<std::string>()) : QString();
    const Json fetched = stored.value("LastFetchAt", Json());
    m_lastFetchAt = fetched.is_number() && std::isfinite(fetched.get<double>())
                        ? static_cast<qint64>(std::trunc(fetched.get<double>()))
                        : 0;
    Q_EMIT changed();
}
