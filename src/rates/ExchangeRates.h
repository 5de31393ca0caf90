// src/rates/ holds the report converter (CurrencyConverter: exact conversion
// into one unit with the books' toman rates, counts of what was converted and
// left out, the notes that tell it), the converters reports use
// (ExchangeRates::reportConverter, converterTo), reading rate services' answers
// (parseRatesResponse) and getting them over http or https with a time limit
// per step (_getString; the public service's address is the build setting
// TOVINEL_RATES_SERVICE_URL), and in RateService.cpp the units the books use
// (foreignCurrenciesInUse, relevantCurrencies) and the fetch into the books
// (fetchRates, guarded by the controller's fetching; takeAnswered splits an
// answer into rates and missing units), and in RateRemoval.cpp what uses a
// currency and whether its rate may be removed (currencyUses,
// rateRemovalRefusal, removeRate). The store itself,
// ExchangeRateController ("ExchangeRates" in "MainDB"), stays in src/core/ and
// holds the keys only; ExchangeRates::install() gives it the public service's
// address at start-up.
//
// The rates area's free functions: which foreign units the books use, reading
// a rate service's answer, getting it over HTTP and fetching rates into the
// books (RateService.cpp), and the converters reports use.
#pragma once

#include "core/ExchangeRateController.h"
#include "rates/CurrencyConverter.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The service's answer could not be read as rates.
class RatesFormatError : public RatesFailure {
  public:
    using RatesFailure::RatesFailure;
};

// The service answered with another status than 200.
class RatesHttpError : public RatesFailure {
  public:
    RatesHttpError(int status, QString address);
    int status() const { return m_status; }
    // The address asked, without its query and user info.
    const QString& address() const { return m_address; }

  private:
    int m_status;
    QString m_address;
};

namespace ExchangeRates {

bool isIranianUnit(const QString& unit);
// Foreign units used anywhere in the books' documents and balances, in the
// order found; worked out afresh on every call.
QStringList foreignCurrenciesInUse();
// The foreign units the books use, then the units with a rate, then the
// main currency unless Iranian; each once.
QStringList relevantCurrencies(const ExchangeRateController& rates);

// What uses a currency, record by record: posted documents and balances whose
// figures the reports convert with its rate, then what only shows a figure in
// it (pre-invoices, recipes, sale prices).
struct CurrencyUses {
    int invoices = 0; // accounting invoices and their returns
    int fastInvoices = 0;
    int vouchers = 0;
    int expenses = 0;
    int productions = 0;
    int payrollRuns = 0;
    int persons = 0; // opening balances
    int accounts = 0;
    int purchasePrices = 0; // products
    int preInvoices = 0;
    int recipes = 0;
    int salePrices = 0; // products
};
CurrencyUses currencyUses(const QString& unit);
// Why the unit's rate cannot be removed: what posted documents and balances
// use it, or that the reports are shown in it, and what to do first; nothing
// when it can be.
std::optional<QString> rateRemovalRefusal(const QString& unit);
// The question before removing it, naming what shows figures in it.
QString rateRemovalQuestion(const QString& unit);
// Removes the rate unless refused (nothing written then).
QCoro::Task<WriteOutcome> removeRate(QString unit);

// What a fetch takes of the service's answer: the rates of the units asked,
// in their order, and the units it lacked.
struct Answered {
    TomanRates updated;
    QStringList missing;
};
Answered takeAnswered(const QStringList& asked, const TomanRates& answered);
// Asks the service for relevantCurrencies() (or USD, EUR, AED when there
// are none) and stores what it gave. While a fetch runs, another returns an
// empty result at once and sends nothing. Failures pass on and leave the
// rates as they were.
QCoro::Task<RateFetchResult> fetchRates();

// The service's JSON body as toman rates. "open-er" answers units per one US
// dollar (rial included); any other provider answers toman per unit. Fails
// with RatesFormatError (or the JSON reader's own error).
TomanRates parseRatesResponse(const QString& provider, const QString& body);

// The registered controller, or nullptr.
ExchangeRateController* _rateCtrl();
// For reports: the main currency when it can be reached, else toman (and
// the main currency noted as given up). Toman when no foreign unit is used.
CurrencyConverter reportConverter();
// Into the unit, with the books' rates.
CurrencyConverter converterTo(const QString& unit);

// The public service's address (a build setting).
QString publicServiceAddress();
// How long each step of a request may take; tests shorten it.
inline std::chrono::milliseconds stepLimit = std::chrono::seconds(15);
// The address for messages and the log: no query, no user info.
QString shownAddress(const QUrl& url);
// The body of one GET, strict UTF-8; only http and https are asked.
QCoro::Task<QString> _getString(QString address);
// Gives the registered controller the public service's address, which lets
// fetches run (tests point it at a loopback server).
void install(QString publicAddress = publicServiceAddress());

} // namespace ExchangeRates
