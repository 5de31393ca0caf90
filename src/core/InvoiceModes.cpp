#include "core/InvoiceModes.h"

#include <QHash>

namespace {
bool isOneOf(const QString& mode, std::initializer_list<const char*> modes) {
    for (const char* m : modes)
        if (mode == QLatin1String(m)) return true;
    return false;
}
} // namespace

QString Database::transferModeForFactor(const QString& mode) {
    return isOneOf(mode, {"AccSell", "Sell", "PreSell", "AccBuyReturn"}) ? QStringLiteral("Receipt")
                                                                         : QStringLiteral("Payment");
}

bool Database::isSellSideMode(const QString& mode) {
    return isOneOf(mode, {"AccSell", "AccSellReturn", "Sell", "PreSell"});
}

bool Database::isReturnMode(const QString& mode) {
    return isOneOf(mode, {"AccSellReturn", "AccBuyReturn"});
}

bool Database::isStandaloneSell(const QString& mode) {
    return isOneOf(mode, {"Sell", "PreSell"});
}

bool Database::isStandaloneBuy(const QString& mode) {
    return isOneOf(mode, {"Buy", "PreBuy"});
}

std::optional<Database::FactorsListPlace> Database::factorsListPlaceFor(const QString& mode) {
    if (mode == QLatin1String("Sell")) return FactorsListPlace{"SellDB", "FastSellFactorsList"};
    if (mode == QLatin1String("Buy")) return FactorsListPlace{"BuyDB", "FastBuyFactorsList"};
    if (mode == QLatin1String("PreSell")) return FactorsListPlace{"SellDB", "PreSellFactorsList"};
    if (mode == QLatin1String("PreBuy")) return FactorsListPlace{"BuyDB", "PreBuyFactorsList"};
    return std::nullopt;
}

QString Database::factorsSectionFor(const QString& mode) {
    return isStandaloneSell(mode) ? QStringLiteral("SellDB") : QStringLiteral("BuyDB");
}

quint32 Database::modeFactorColor(const QString& modeWithShade) {
    // Lighter, plain, deeper.
    struct Shades {
        quint32 light, plain, deep;
    };
    static const QHash<QString, Shades> byMode = [] {
        const Shades sell{0xFF2EAC9F, 0xFF009688, 0xFF00776B};
        const Shades buy{0xFF20AACD, 0xFF1699BA, 0xFF08748F};
        QHash<QString, Shades> m;
        m.insert(QStringLiteral("Sell"), sell);
        m.insert(QStringLiteral("AccSell"), sell);
        m.insert(QStringLiteral("Buy"), buy);
        m.insert(QStringLiteral("AccBuy"), buy);
        m.insert(QStringLiteral("AccSellReturn"), {0xFFCA7558, 0xFFD28A58, 0xFFA86034});
        m.insert(QStringLiteral("AccBuyReturn"), {0xFFD2B9A5, 0xFFA07C60, 0xFF5C483C});
        // The pre-invoice colours have no deeper shade of their own.
        m.insert(QStringLiteral("PreSell"), {0xFF74A854, 0xFF42702C, 0xFF42702C});
        m.insert(QStringLiteral("PreBuy"), {0xFF20AACD, 0xFF20AACD, 0xFF20AACD});
        return m;
    }();
    constexpr quint32 black = 0xFF000000;

    QString mode = modeWithShade;
    int shade = 0;
    if (mode.endsWith(QLatin1Char('+'))) {
        shade = 1;
        mode.chop(1);
    } else if (mode.endsWith(QLatin1Char('-'))) {
        shade = -1;
        mode.chop(1);
    }
    auto it = byMode.constFind(mode);
    if (it == byMode.constEnd()) return black;
    return shade > 0 ? it->deep : shade < 0 ? it->light : it->plain;
}
