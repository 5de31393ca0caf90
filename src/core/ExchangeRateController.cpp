#include "core/ExchangeRateController.h"

#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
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
    m_apiEnabled = JsonFields::boolOf(stored, "ApiEnabled");
    m_apiProvider = JsonFields::textOf(stored, "ApiProvider", QStringLiteral("open-er"));
    m_apiUrl = JsonFields::textOf(stored, "ApiUrl");
    m_lastFetchAt = static_cast<qint64>(std::trunc(JsonFields::numberOf(stored, "LastFetchAt")));
    Q_EMIT changed();
}
