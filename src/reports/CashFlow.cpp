#include "reports/CashFlow.h"

#include "accounts/AccountConfig.h"
#include "rates/CurrencyConverter.h"
#include "reports/PositionFields.h"

#include <optional>

namespace FinancialPositionService {
namespace {
using PositionFields::numberOf;
using PositionFields::textOf;

struct CashFlowSums {
    std::vector<std::pair<QString, Decimal>> byLabel;
    void add(const QString& label, const Decimal& amount) {
        for (auto& [known, sum] : byLabel)
            if (known == label) {
                sum = sum + amount;
                return;
            }
        byLabel.emplace_back(label, amount);
    }
    CashFlowSummary::Flows doubles() const {
        CashFlowSummary::Flows out;
        out.reserve(byLabel.size());
        for (const auto& [label, sum] : byLabel)
            out.emplace_back(label, sum.toDouble());
        return out;
    }
};

double cashFlowTotal(const CashFlowSummary::Flows& flows) {
    std::vector<double> values;
    values.reserve(flows.size());
    for (const auto& flow : flows)
        values.push_back(flow.second);
    return DecimalMath::decTotal(values);
}

// What a cheque's return is posted under, after the cheque's own tag.
constexpr std::string_view kChequeReturnSuffix = "#return";

} // namespace

double CashFlowSummary::totalIn() const {
    return cashFlowTotal(m_inflows);
}
double CashFlowSummary::totalOut() const {
    return cashFlowTotal(m_outflows);
}
double CashFlowSummary::netChange() const {
    return DecimalMath::decSubtract(totalIn(), totalOut());
}

QString cashMovementLabel(const QString& type) {
    static const std::pair<const char*, const char*> labels[] = {
        {"opening", "افتتاحیه"},         {"deposit", "واریز"},
        {"withdraw", "برداشت"},          {"expense", "هزینه"},
        {"receipt", "دریافت"},           {"payment", "پرداخت"},
        {"transfer-in", "انتقال ورودی"}, {"transfer-out", "انتقال خروجی"},
        {"check-clear", "وصول چک"},      {"check-bounce", "برگشت چک"},
        {"check-return", "برگشت چک"},    {"vat-payment", "پرداخت مالیات"},
    };
    if (type.isEmpty()) return QStringLiteral("سایر");
    for (const auto& [known, label] : labels)
        if (type == QLatin1String(known)) return QString::fromUtf8(label);
    return type;
}

CashFlowSummary computeCashFlow(JsonView accounts, const ReportPeriod& period, CurrencyConverter& converter) {
    Decimal opening;
    Decimal closing;
    CashFlowSums in;
    CashFlowSums out;
    if (accounts.is_array())
        for (const JsonView account : accounts) {
            const QString currency = textOf(account, "Currency");
            const Decimal start = converter.dec(numberOf(account, "OpeningBalance"), currency);
            opening = opening + start;
            closing = closing + start;
            const JsonView moves = account["Movements"];
            if (!moves.is_array()) continue;
            for (const JsonView move : moves) {
                const Decimal amount = converter.dec(numberOf(move, "Amount"), currency);
                const std::optional<qint64> at = PositionFields::momentOf(move, "Date");
                if (!at || *at <= period.to) closing = closing + amount;
                if (at && *at < period.from) opening = opening + amount;
                if (!at || !period.contains(*at)) continue;
                const QString label = cashMovementLabel(textOf(move, "Type"));
                if (amount < Decimal())
                    out.add(label, -amount);
                else
                    in.add(label, amount);
            }
        }
    return CashFlowSummary(opening.toDouble(), closing.toDouble(), in.doubles(), out.doubles());
}

CashFlowSummary computeCashFlow(CurrencyConverter& converter, qint64 from, qint64 to) {
    const Json accounts = AccountConfig::allAccounts();
    return computeCashFlow(accounts, ReportPeriod{from, to}, converter);
}

CashEffects _cashEffectsByRef(JsonView accounts, CurrencyConverter& converter) {
    std::unordered_map<std::string, Decimal> sums;
    if (accounts.is_array())
        for (const JsonView account : accounts) {
            const QString currency = textOf(account, "Currency");
            const JsonView moves = account["Movements"];
            if (!moves.is_array()) continue;
            for (const JsonView move : moves) {
                const JsonView ref = move["RefTag"];
                std::string_view tag = ref.is_string() ? ref.text() : std::string_view();
                // Money a returned cheque took back belongs to the cheque.
                if (tag.size() > kChequeReturnSuffix.size() && tag.ends_with(kChequeReturnSuffix))
                    tag.remove_suffix(kChequeReturnSuffix.size());
                if (tag.empty()) continue;
                Decimal& sum = sums[std::string(tag)];
                sum = sum + converter.dec(numberOf(move, "Amount"), currency);
            }
        }
    CashEffects out;
    out.reserve(sums.size());
    for (const auto& [tag, sum] : sums)
        out.emplace(tag, sum.toDouble());
    return out;
}

CashEffects _cashEffectsByRef(CurrencyConverter& converter) {
    const Json accounts = AccountConfig::allAccounts();
    return _cashEffectsByRef(accounts, converter);
}

} // namespace FinancialPositionService
