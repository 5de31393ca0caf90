#include "core/Tags.h"

#include "platform/Clock.h"
#include "platform/SecureRandom.h"

#include <QHash>

QString tagCode(TagPrefix prefix) {
    switch (prefix) {
    case TagPrefix::person: return QStringLiteral("PRS");
    case TagPrefix::product: return QStringLiteral("PRD");
    case TagPrefix::buyFactor: return QStringLiteral("BUY");
    case TagPrefix::fastBuyFactor: return QStringLiteral("FBF");
    case TagPrefix::sellFactor: return QStringLiteral("SEL");
    case TagPrefix::fastSellFactor: return QStringLiteral("FSF");
    case TagPrefix::preBuyFactor: return QStringLiteral("PBF");
    case TagPrefix::preSellFactor: return QStringLiteral("PSF");
    case TagPrefix::sellReturnFactor: return QStringLiteral("SRT");
    case TagPrefix::buyReturnFactor: return QStringLiteral("BRT");
    case TagPrefix::group: return QStringLiteral("GRP");
    case TagPrefix::bankAccount: return QStringLiteral("BNK");
    case TagPrefix::warehouse: return QStringLiteral("WHS");
    case TagPrefix::warehouseTransfer: return QStringLiteral("WTR");
    case TagPrefix::invoice: return QStringLiteral("INV");
    case TagPrefix::payment: return QStringLiteral("PAY");
    case TagPrefix::receipt: return QStringLiteral("RCT");
    case TagPrefix::expense: return QStringLiteral("EXP");
    case TagPrefix::expenseItem: return QStringLiteral("EXI");
    case TagPrefix::cashbox: return QStringLiteral("SND");
    case TagPrefix::accountMove: return QStringLiteral("MOV");
    case TagPrefix::production: return QStringLiteral("PRO");
    case TagPrefix::user: return QStringLiteral("USR");
    case TagPrefix::payrollRun: return QStringLiteral("PRL");
    }
    return QStringLiteral("INV");
}

TagPrefix tagPrefixForMode(const QString& mode) {
    static const QHash<QString, TagPrefix> byMode = {
        {QStringLiteral("AccSell"), TagPrefix::sellFactor},
        {QStringLiteral("AccBuy"), TagPrefix::buyFactor},
        {QStringLiteral("AccSellReturn"), TagPrefix::sellReturnFactor},
        {QStringLiteral("AccBuyReturn"), TagPrefix::buyReturnFactor},
        {QStringLiteral("Sell"), TagPrefix::fastSellFactor},
        {QStringLiteral("Buy"), TagPrefix::fastBuyFactor},
        {QStringLiteral("PreSell"), TagPrefix::preSellFactor},
        {QStringLiteral("PreBuy"), TagPrefix::preBuyFactor},
        {QStringLiteral("Receipt"), TagPrefix::receipt},
        {QStringLiteral("Payment"), TagPrefix::payment},
    };
    return byMode.value(mode, TagPrefix::invoice);
}

QString toBase36(std::int64_t value) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (value <= 0) return QStringLiteral("0");
    QString out;
    while (value > 0) {
        out.prepend(QLatin1Char(digits[value % 36]));
        value /= 36;
    }
    return out;
}

QString Database::generateTag(TagPrefix prefix, int loopRound) {
    // Time first, once, before any random byte is drawn.
    const std::int64_t millis = Clock::current().nowMillis();
    QString tag = tagCode(prefix) + QLatin1Char('_') + toBase36(millis) + QLatin1Char('_');
    SecureRandom& random = SecureRandom::current();
    for (int i = 0; i < loopRound; ++i) {
        tag += QLatin1Char(static_cast<char>('A' + random.uniformBelow(26)));
        tag += QLatin1Char(static_cast<char>('0' + random.uniformBelow(10)));
        tag += QLatin1Char(static_cast<char>('a' + random.uniformBelow(26)));
    }
    return tag;
}
