// Books of persons, accounting invoices and vouchers made the same way every
// time, with what real books hold: several money units (some without a
// rate), prices typed with separators and Persian digits, missing and
// unreadable prices, buyers that are gone. For the person balance tests and
// benchmark.
#pragma once

#include "container/Json.h"

#include <QString>
#include <cstdint>
#include <string>

namespace PersonBalanceBooks {

struct Books {
    Json persons = Json::array();
    Json sell = Json::array();       // "AccSellFactorsList"
    Json buy = Json::array();        // "AccBuyFactorsList"
    Json sellReturn = Json::array(); // "AccSellReturnFactorsList"
    Json buyReturn = Json::array();  // "AccBuyReturnFactorsList"
    Json receipts = Json::array();   // "ReceiptList"
    Json payments = Json::array();   // "PaymentList"
};

// A small generator of its own, so the books never depend on the library's.
struct Draw {
    std::uint64_t state;
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
};

inline std::string personTag(int i) { return "PRS_" + std::to_string(i); }

inline std::string persianDigits(const std::string& ascii) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : ascii) out += (c >= '0' && c <= '9') ? digits[c - '0'] : std::string(1, c);
    return out;
}

inline std::string withCommas(long long value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Dates inside the Jalali year 1403 (from 2024-03-20, local noon-ish).
inline Books make(int persons, int invoices, int vouchers, std::uint64_t seed = 7) {
    Draw draw{seed};
    Books books;
    const char* units[] = {"IRT", "IRT", "IRT", "IRT", "IRR", "USD", "EUR", "Toman", "Rial", " IRT "};
    for (int i = 0; i < persons; ++i) {
        Json p = Json::object();
        p["Tag"] = personTag(i);
        p["ID"] = i + 1;
        p["Name"] = "شخص " + std::to_string(i);
        p["StartBalance"] = double(draw.below(2000000) - 1000000) + (draw.below(4) == 0 ? 0.25 : 0.0);
        p["StartBalanceCurrency"] = units[draw.below(10)];
        books.persons.push_back(std::move(p));
    }
    const std::int64_t yearStart = 1710910800000LL; // 1403/01/01 in Tehran
    Json* lists[] = {&books.sell, &books.buy, &books.sellReturn, &books.buyReturn};
    for (int i = 0; i < invoices; ++i) {
        Json v = Json::object();
        v["Tag"] = "INV_" + std::to_string(i);
        v["ID"] = i + 1;
        const int who = draw.below(persons + persons / 50 + 1); // some buyers are gone
        v["BuyerTag"] = who < persons ? personTag(who) : "PRS_GONE_" + std::to_string(who);
        v["CreateDate"] = yearStart + std::int64_t(draw.below(365)) * 86400000LL + draw.below(86400000);
        double value = double(draw.below(50000000));
        if (draw.below(5) == 0) value += double(draw.below(100)) / 100.0;
        v["FinalValue"] = value;
        const int unit = draw.below(10);
        if (unit != 0) v["FactorMoneyUnit"] = units[unit]; // absent: toman
        v["Items"] = Json::array();
        const int kind = draw.below(20);
        Json& list = *lists[kind < 12 ? 0 : kind < 17 ? 1 : kind < 19 ? 2 : 3];
        list.push_back(std::move(v));
    }
    const char* types[] = {"Cash", "POS", "Transfer", "Check"};
    for (int i = 0; i < vouchers; ++i) {
        Json v = Json::object();
        v["ID"] = i + 1;
        v["voucherTag"] = "VCH_" + std::to_string(i);
        v["voucherType"] = types[draw.below(4)];
        const int day = draw.below(365);
        const int month = day < 186 ? day / 31 + 1 : (day - 186) / 30 + 7;
        const int dom = day < 186 ? day % 31 + 1 : (day - 186) % 30 + 1;
        char date[32];
        std::snprintf(date, sizeof date, "1403/%02d/%02d", month, dom);
        v["date"] = date;
        const long long amount = draw.below(30000000);
        switch (draw.below(8)) {
        case 0: v["price"] = persianDigits(withCommas(amount)); break;
        case 1: v["price"] = std::to_string(amount) + ".5"; break;
        case 2: break; // no price
        case 3: v["price"] = "نامعلوم"; break;
        default: v["price"] = withCommas(amount);
        }
        const int who = draw.below(persons + 1);
        v["personTag"] = who < persons ? personTag(who) : "";
        const int unit = draw.below(10);
        if (unit != 0) v["moneyUnit"] = units[unit];
        (draw.below(2) == 0 ? books.receipts : books.payments).push_back(std::move(v));
    }
    return books;
}

} // namespace PersonBalanceBooks
