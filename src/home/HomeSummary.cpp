#include "home/HomeSummary.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "rates/ExchangeRates.h"
#include "storage/Jalali.h"

#include <QDateTime>
#include <cmath>
#include <vector>

ReportConverter::ReportConverter() : converter_(ExchangeRates::reportConverter()) {}

namespace HomeSummary {

namespace {

// The list kept while it is read; anything but a list reads as none.
JsonHold listOf(DataController& controller, const char* key) {
    JsonHold list = controller.view(QString::fromLatin1(key));
    return list.is_array() ? list : JsonHold();
}

QString unitOf(JsonView record, const char* key) {
    if (!record.contains(key)) return QStringLiteral("IRT");
    const JsonView unit = record[key];
    return Database::normalizeMoneyUnit(unit.is_null() ? QString() : JsonFields::asText(unit));
}

int g_computations = 0;

} // namespace

int computations() {
    return g_computations;
}

bool isToday(qint64 millis, const QDate& today) {
    if (millis <= 0) return false;
    return QDateTime::fromMSecsSinceEpoch(millis).date() == today;
}

double todaySales(HomeConverter& converter, const QDate& today) {
    std::vector<double> amounts;
    for (const char* key : {"AccSellFactorsList", "FastSellFactorsList"}) {
        for (const JsonView invoice : listOf(Database::sellCTRL(), key)) {
            const qint64 created = qint64(std::trunc(JsonFields::numberOf(invoice, "CreateDate")));
            if (!isToday(created, today)) continue;
            amounts.push_back(converter.dec(JsonFields::numberOf(invoice, "FinalValue"),
                                            unitOf(invoice, "FactorMoneyUnit")));
        }
    }
    return DecimalMath::decTotal(amounts);
}

qint64 monthStartMillis(const QDate& today) {
    const JalaliDate now = Jalali::fromGregorian(today);
    return Jalali::startOfDay(JalaliDate{now.year, now.month, 1}).toMSecsSinceEpoch();
}

Figures compute(const HomeFigures& services) {
    ++g_computations;
    Figures figures;
    std::unique_ptr<HomeConverter> converter = services.converter();
    const QDateTime now = Clock::current().nowLocal();
    figures.target = converter->target();
    figures.todaySales = todaySales(*converter, now.date());
    if (services.accountBalance) {
        std::vector<double> amounts;
        for (DataController* accounts : {static_cast<DataController*>(&Database::bankCTRL()),
                                         static_cast<DataController*>(&Database::sandoghCTRL())})
            for (const JsonView account :
                 listOf(*accounts, accounts == &Database::bankCTRL() ? "BanksList" : "SandoghList"))
                amounts.push_back(
                    converter->dec(services.accountBalance(account), unitOf(account, "Currency")));
        figures.cash = DecimalMath::decTotal(amounts);
    }
    if (services.netProfit)
        figures.monthProfit =
            services.netProfit(monthStartMillis(now.date()), now.toMSecsSinceEpoch(), *converter);
    if (services.personBalance) {
        std::vector<double> owe;
        std::vector<double> owed;
        for (const JsonView person : listOf(Database::personCTRL(), "PersonsList")) {
            const double balance = services.personBalance(person, *converter);
            if (balance > 0) owe.push_back(balance);
            if (balance < 0) owed.push_back(-balance);
        }
        figures.receivables = DecimalMath::decTotal(owe);
        figures.payables = DecimalMath::decTotal(owed);
    }
    figures.hint = converter->hasForeignConversion();
    figures.notes = converter->notes();
    figures.leftOut = converter->leftOut();
    return figures;
}

QString valueText(std::optional<double> figure) {
    if (!figure) return QStringLiteral("---");
    // Whole toman, as the reports show them.
    return AmountText::localizeFigure(AmountText::formatWhole(*figure), Database::mainCTRL().language());
}

QString unitLabel(const QString& target) {
    return target == QLatin1String("IRT") ? QStringLiteral("تومان") : Database::moneyUnitName(target);
}

} // namespace HomeSummary
