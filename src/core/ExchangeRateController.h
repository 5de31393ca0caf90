// The exchange-rate settings of the open books ("ExchangeRates" in "MainDB"):
// the main report currency, one toman rate per foreign unit and the rate
// service. Every setter changes the fields, then writes the whole record.
// Getting and reading the service's answer belongs to the rates area, which
// installs it as a fetcher.
#pragma once

#include "container/Json.h"
#include "storage/StorageErrors.h"
#include "storage/WriteOutcome.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// Unit code -> toman for one unit, in the order the units were added.
using TomanRates = std::vector<std::pair<QString, double>>;

// The rate of the code in the list, when it has one.
std::optional<double> rateIn(const TomanRates& rates, const QString& code);

// A rate failure whose text is for the user.
class RatesFailure : public UserFailure {
public:
    using UserFailure::UserFailure;
};

// What one fetch did.
struct RateFetchResult {
    // Rates the service gave, in the order they were asked.
    TomanRates updated;
    // Codes the service lacked, in the order they were asked.
    QStringList missing;
    // Whether the fetched rates were stored; an empty fetch stores too
    // (its time).
    WriteOutcome outcome = WriteOutcome::refused(QString());
};

class ExchangeRateController final : public QObject {
    Q_OBJECT
public:
    // Gets the service's answer at an address and reads it as toman rates;
    // failures pass on with a text for the user.
    using Fetcher = std::function<QCoro::Task<TomanRates>(QString provider, QString address)>;

    const QString& mainCurrency() const { return m_main; }
    // Unit code -> {"Rate", "UpdatedAt", "Source"}, in stored order.
    const Json& rates() const { return m_rates; }
    bool apiEnabled() const { return m_apiEnabled; }
    const QString& apiProvider() const { return m_apiProvider; }
    const QString& apiUrl() const { return m_apiUrl; }
    qint64 lastFetchAt() const { return m_lastFetchAt; }
    // A fetch is running.
    bool fetching() const { return m_fetching; }

    // "IRT" and "IRR" (after normalising) need no stored rate.
    static bool isIranianUnit(const QString& unit);

    // Reads "ExchangeRates" of the open "MainDB"; an absent or odd value
    // gives the defaults.
    void load();

    // Each changes the field(s) at once, then writes the whole record; the
    // outcome says whether the books took it.
    QCoro::Task<WriteOutcome> _persist();
    // A hand-typed rate; an Iranian unit or a rate not above zero changes
    // and writes nothing (refused, without a reason).
    QCoro::Task<WriteOutcome> setRate(QString unit, double rate);
    QCoro::Task<WriteOutcome> removeRate(QString unit);
    QCoro::Task<WriteOutcome> setMainCurrency(QString unit);
    QCoro::Task<WriteOutcome> setApiUrl(QString url);
    QCoro::Task<WriteOutcome> setApiProvider(QString provider);
    QCoro::Task<WriteOutcome> setApiEnabled(bool enabled);

    // Asks the service for relevantCurrencies() (or USD, EUR, AED when there
    // are none) and stores what it gave. While a fetch runs, another returns
    // an empty result at once and sends nothing. Failures pass on and leave
    // the rates as they were.
    QCoro::Task<RateFetchResult> fetchFromApi();

    // The foreign units the books use, then the units with a rate, then the
    // main currency unless Iranian; each once.
    QStringList relevantCurrencies() const;
    // Every entry whose rate is above zero.
    TomanRates tomanRates() const;
    std::optional<double> rateOf(const QString& unit) const;

    // Foreign units used anywhere in the books' documents and balances, in
    // the order found; recomputed on every call.
    static QStringList foreignCurrenciesInUse();

    // Installed by the rates area: the fetcher and the public service's address.
    void setFetcher(Fetcher fetcher, QString publicAddress);
    const QString& publicAddress() const { return m_publicAddress; }

    static constexpr const char* kOpenProvider = "open-er";

Q_SIGNALS:
    void changed();

private:
    void setFetching(bool on);

    QString m_main = QStringLiteral("IRT");
    Json m_rates = Json::object();
    bool m_apiEnabled = false;
    QString m_apiProvider = QString::fromLatin1(kOpenProvider);
    QString m_apiUrl;
    qint64 m_lastFetchAt = 0;
    bool m_fetching = false;
    Fetcher m_fetcher;
    QString m_publicAddress;
};
