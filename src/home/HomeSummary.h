// The figures of the home summary strip: today's sales, cash on hand, what
// persons owe and are owed, and this month's result, in the report currency.
//
// Today's sales are read from the sell invoice lists here. The other figures
// belong to their areas (the accounts' balance, a person's balance, the
// profit and loss computation); they reach the strip through HomeFigures,
// whose empty members leave their cards at "---", never 0.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "rates/CurrencyConverter.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the strip needs of the report currency converter: made anew for one
// computation, it converts into its target and remembers whether any amount
// needed another unit's rate (or lacked one).
class HomeConverter {
  public:
    virtual ~HomeConverter() = default;
    // The money-unit code of every figure.
    virtual QString target() const = 0;
    // The amount in the target unit; 0 when the unit has no rate.
    virtual double dec(double amount, const QString& unit) = 0;
    virtual bool hasForeignConversion() const = 0;
    // What the hint's tooltip lists: the conversions made and the units left out.
    virtual QStringList notes() const { return {}; }
    // Some amount was left out for want of a rate (not only converted).
    virtual bool leftOut() const { return hasForeignConversion(); }
    // The rates' converter underneath, for services that convert with it
    // directly (the person balances); none for a test double.
    virtual CurrencyConverter* currencyConverter() { return nullptr; }
};

// The rates' report converter behind that interface: into the main report
// currency when it can be reached, else toman.
class ReportConverter final : public HomeConverter {
  public:
    ReportConverter();
    explicit ReportConverter(CurrencyConverter converter) : converter_(std::move(converter)) {}
    QString target() const override { return converter_.target(); }
    double dec(double amount, const QString& unit) override { return converter_.convert(amount, unit); }
    bool hasForeignConversion() const override { return converter_.hasForeignConversion(); }
    QStringList notes() const override { return converter_.notes(); }
    bool leftOut() const override {
        return !converter_.missingCounts().empty() || converter_.unavailableMain().has_value();
    }
    CurrencyConverter* currencyConverter() override { return &converter_; }

  private:
    CurrencyConverter converter_;
};

struct HomeFigures {
    std::function<std::unique_ptr<HomeConverter>()> converter = [] {
        return std::make_unique<ReportConverter>();
    };
    // An account record's balance in its own unit ("Currency").
    std::function<double(JsonView account)> accountBalance;
    // A person's balance in the converter's unit; above 0 when they owe.
    std::function<double(JsonView person, HomeConverter& converter)> personBalance;
    // The net result of [from, to] (epoch milliseconds, inclusive).
    std::function<double(qint64 from, qint64 to, HomeConverter& converter)> netProfit;
};

namespace HomeSummary {

// The five figures as computed once; nothing for a figure whose service is
// not there.
struct Figures {
    double todaySales = 0;
    std::optional<double> cash;
    std::optional<double> receivables;
    std::optional<double> payables;
    std::optional<double> monthProfit;
    QString target;
    bool hint = false;
    QStringList notes;
    bool leftOut = false;
};

// True for a moment (epoch ms) on `today`'s local date; false for 0 or less.
bool isToday(qint64 millis, const QDate& today);
double todaySales(HomeConverter& converter, const QDate& today);
// The first moment of the current Jalali month, in local time.
qint64 monthStartMillis(const QDate& today);
Figures compute(const HomeFigures& services);
// How many times compute ran in this program, for tests that count them
// across home pages made and dropped by the sign-in gate.
int computations();

// The value text of a card, in whole units: "---" for a figure not computed.
QString valueText(std::optional<double> figure);
// The unit label of a target code.
QString unitLabel(const QString& target);

} // namespace HomeSummary
