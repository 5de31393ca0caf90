// The exchange-rate settings of the open books ("ExchangeRates" in "MainDB"):
// the main report currency, the rates and the rate service. Filled when the
// settings are read; the rates pages fill in the rest.
#pragma once

#include "container/Json.h"

#include <QObject>
#include <QString>

class ExchangeRateController final : public QObject {
    Q_OBJECT
public:
    const QString& mainCurrency() const { return m_main; }
    // Unit text -> rate record.
    const Json& rates() const { return m_rates; }
    bool apiEnabled() const { return m_apiEnabled; }
    const QString& apiProvider() const { return m_apiProvider; }
    const QString& apiUrl() const { return m_apiUrl; }
    qint64 lastFetchAt() const { return m_lastFetchAt; }
    bool busy() const { return m_busy; }

    // Reads "ExchangeRates" of the open "MainDB"; an absent or odd value
    // gives the defaults.
    void load();

Q_SIGNALS:
    void changed();

private:
    QString m_main = QStringLiteral("IRT");
    Json m_rates = Json::object();
    bool m_apiEnabled = false;
    QString m_apiProvider = QStringLiteral("open-er");
    QString m_apiUrl;
    qint64 m_lastFetchAt = 0;
    bool m_busy = false;
};
