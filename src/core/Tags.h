// Record tags: the permanent identity of every stored record. The first three
// characters name the kind of record; other code reads them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

enum class TagPrefix {
    person,
    product,
    buyFactor,
    fastBuyFactor,
    sellFactor,
    fastSellFactor,
    preBuyFactor,
    preSellFactor,
    sellReturnFactor,
    buyReturnFactor,
    group,
    bankAccount,
    warehouse,
    warehouseTransfer,
    invoice,
    payment,
    receipt,
    expense,
    expenseItem,
    cashbox,
    accountMove,
    production,
    user,
    payrollRun,
};

inline constexpr std::array<TagPrefix, 24> allTagPrefixes = {
    TagPrefix::person,           TagPrefix::product,         TagPrefix::buyFactor,     TagPrefix::fastBuyFactor,
    TagPrefix::sellFactor,       TagPrefix::fastSellFactor,  TagPrefix::preBuyFactor,  TagPrefix::preSellFactor,
    TagPrefix::sellReturnFactor, TagPrefix::buyReturnFactor, TagPrefix::group,         TagPrefix::bankAccount,
    TagPrefix::warehouse,        TagPrefix::warehouseTransfer, TagPrefix::invoice,     TagPrefix::payment,
    TagPrefix::receipt,          TagPrefix::expense,         TagPrefix::expenseItem,   TagPrefix::cashbox,
    TagPrefix::accountMove,      TagPrefix::production,      TagPrefix::user,          TagPrefix::payrollRun,
};

// The three-letter code of a prefix ("SEL" for sellFactor).
QString tagCode(TagPrefix prefix);

// The prefix an invoice page uses for a mode ("AccSell" → sellFactor); any
// mode without its own prefix gets invoice.
TagPrefix tagPrefixForMode(const QString& mode);

namespace Database {
// code "_" base-36 milliseconds "_" then loopRound groups of an upper-case
// letter, a digit and a lower-case letter, drawn from the secure generator.
QString generateTag(TagPrefix prefix, int loopRound = 3);
} // namespace Database

// Base-36 text of a non-negative number with upper-case digits.
QString toBase36(std::int64_t value);
