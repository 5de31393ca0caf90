#include "rates/CurrencyConverter.h"

#include "core/Units.h"

namespace {

bool isIranian(const QString& code) {
    return code == u"IRT" || code == u"IRR";
}

void count(UnitCounts& counts, const QString& unit) {
    for (auto& [code, n] : counts)
        if (code == unit) {
            ++n;
            return;
        }
    counts.emplace_back(unit, 1);
}

bool holds(const UnitCounts& counts, const QString& unit) {
    for (const auto& [code, n] : counts)
        if (code == unit) return true;
    return false;
}

} // namespace

CurrencyConverter::CurrencyConverter(QString target, TomanRates tomanPerUnit,
                                     std::optional<QString> unavailableMain)
    : m_target(std::move(target)), m_tomanPerUnit(std::move(tomanPerUnit)),
      m_unavailableMain(std::move(unavailableMain)) {}

std::optional<Decimal> CurrencyConverter::tomanRate(const QString& code) const {
    if (code == u"IRT") return Decimal::fromInt(1);
    if (code == u"IRR") return Decimal(mpq_class(1, 10));
    const std::optional<double> rate = rateIn(m_tomanPerUnit, code);
    if (!rate || !(*rate > 0)) return std::nullopt;
    return DecimalMath::decOf(*rate);
}

Decimal CurrencyConverter::dec(double amount, const QString& unit) {
    return dec(DecimalMath::decOf(amount), unit);
}

Decimal CurrencyConverter::dec(const Decimal& value, const QString& unit) {
    const QString code = Database::normalizeMoneyUnit(unit);
    if (code == m_target) return value;
    const bool nonZero = value != Decimal();
    const std::optional<Decimal> from = tomanRate(code);
    const std::optional<Decimal> to = tomanRate(m_target);
    if (!from || !to) {
        if (nonZero) count(m_missing, code);
        return Decimal();
    }
    if (nonZero) count(m_converted, code);
    return DecimalMath::decDiv(value * *from, *to);
}

double CurrencyConverter::convert(double amount, const QString& unit) {
    return dec(amount, unit).toDouble();
}

QStringList CurrencyConverter::ratesUsed() const {
    QStringList used;
    if (!isIranian(m_target)) used.push_back(m_target);
    for (const auto& [code, n] : m_converted)
        if (!isIranian(code) && !used.contains(code)) used.push_back(code);
    return used;
}

bool CurrencyConverter::hasForeignConversion() const {
    if (!m_missing.empty()) return true;
    if (m_target == u"IRT") {
        for (const auto& [code, n] : m_converted)
            if (code != u"IRR") return true;
        return false;
    }
    return !m_converted.empty();
}

QStringList CurrencyConverter::notes() const {
    QStringList lines;
    const bool foreign = hasForeignConversion();
    if (m_unavailableMain && foreign)
        lines.push_back(QStringLiteral("واحد اصلی گزارش‌ها «") + Database::moneyUnitName(*m_unavailableMain) +
                        QStringLiteral("» است ولی نرخی برایش ثبت نشده؛ گزارش به تومان نمایش داده شد."));
    if (foreign) {
        QString line = QStringLiteral("مبالغ به «") + Database::moneyUnitName(m_target) +
                       QStringLiteral("» و با نرخ فعلی تبدیل شده‌اند");
        const QStringList used = ratesUsed();
        if (!used.isEmpty()) {
            QStringList items;
            for (const QString& code : used)
                items.push_back(QStringLiteral("۱ ") + Database::moneyUnitName(code) + QStringLiteral(" = ") +
                                _plain(rateIn(m_tomanPerUnit, code).value_or(0)) + QStringLiteral(" تومان"));
            line += QStringLiteral(" (") + items.join(QStringLiteral("، ")) + QStringLiteral(")");
        }
        lines.push_back(line + QStringLiteral("."));
    }
    if (holds(m_converted, QStringLiteral("IRR")) ||
        (m_target == u"IRR" && holds(m_converted, QStringLiteral("IRT"))))
        lines.push_back(QStringLiteral("مبالغ ریالی با نرخ ثابت ۱ تومان = ۱۰ ریال تبدیل شده‌اند."));
    for (const auto& [code, n] : m_missing)
        lines.push_back(QStringLiteral("نرخ «") + Database::moneyUnitName(code) +
                        QStringLiteral("» ثبت نشده؛ ") + QString::number(n) +
                        QStringLiteral(" مبلغ به این واحد در جمع‌ها نیامده است."));
    return lines;
}

QString CurrencyConverter::_plain(double value) {
    return QString::fromStdString(DecimalMath::decOf(value).toString());
}
