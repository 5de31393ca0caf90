// The exchange-rate settings of the open books ("ExchangeRates" in "MainDB"):
// the main report currency, one toman rate per foreign unit and the rate
// service. Every setter changes the fields, then writes the whole record.
// Fetching rates and finding the units the books use belong to the rates
// area (rates/RateService.cpp), which installs the public service's address.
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
    // The "MainDB" key it keeps its record under.
    static QString storedKey();
    const QString& mainCurrency() const { return m_main; }
    // Unit code -> {"Rate", "UpdatedAt", "Source"}, in stored order.
    const Json& rates() const { return m_rates; }
    bool apiEnabled() const { return m_apiEnabled; }
    const QString& apiProvider() const { return m_apiProvider; }
    const QString& apiUrl() const { return m_apiUrl; }
    qint64 lastFetchAt() const { return m_lastFetchAt; }
    // A fetch is running; the rates area sets it around each.
    bool fetching() const { return m_fetching; }
    void setFetching(bool on);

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
    // The rates a fetch gave (source "api", now) and the time of the fetch,
    // also when it gave none.
    QCoro::Task<WriteOutcome> setFetchedRates(TomanRates updated);

    // Every entry whose rate is above zero.
    TomanRates tomanRates() const;
    std::optional<double> rateOf(const QString& unit) const;

    // The public service's address, once the rates area is installed;
    // nothing until then (the public service then has no address).
    void setPublicAddress(QString address) { m_publicAddress = std::move(address); }
    const std::optional<QString>& publicAddress() const { return m_publicAddress; }

    static constexpr const char* kOpenProvider = "open-er";

  Q_SIGNALS:
    void changed();

  private:
    QString m_main = QStringLiteral("IRT");
    Json m_rates = Json::object();
    bool m_apiEnabled = false;
    QString m_apiProvider = QString::fromLatin1(kOpenProvider);
    QString m_apiUrl;
    qint64 m_lastFetchAt = 0;
    bool m_fetching = false;
    std::optional<QString> m_publicAddress;
};
