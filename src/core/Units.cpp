#include "core/Units.h"

#include "core/JsonFields.h"

#include <vector>

namespace {
Json ratio(const char* base, const char* target, double value, const char* description = nullptr) {
    Json r = Json::object();
    r["base"] = base;
    r["target"] = target;
    r["value"] = value;
    if (description) r["description"] = description;
    return r;
}

Json intRatio(const char* base, const char* target, long long value, const char* description = nullptr) {
    Json r = ratio(base, target, 0, description);
    r["value"] = value;
    return r;
}

// Ratios come as a vector: a braced Json of one element is that element
// under some compilers and a one-element array under others.
Json unit(const char* en, const char* pr, const char* symbol, std::vector<Json> ratios = {}) {
    Json u = Json::object();
    u["Name_En"] = en;
    u["NamePr"] = pr;
    u["Symbol"] = symbol;
    if (!ratios.empty()) u["Ratios"] = std::move(ratios);
    return u;
}

Json money(const char* en, const char* pr, std::vector<Json> ratios) {
    Json m = Json::object();
    m["Name_En"] = en;
    m["NamePr"] = pr;
    m["Ratios"] = std::move(ratios);
    return m;
}

Json buildUnits() {
    Json t = Json::object();
    t["NOUNIT"] = unit("No unit", " - ", "-");
    t["PCS"] = unit("Piece", "عدد", "pcs");
    t["KG"] = unit("Kilogram", "کیلوگرم", "kg", {intRatio("KG", "G", 1000, "1 Kilogram = 1000 Grams")});
    t["G"] = unit("Gram", "گرم", "g", {ratio("G", "KG", 0.001, "1 Gram = 1/1000 Kilogram")});
    t["L"] = unit("Liter", "لیتر", "l", {intRatio("L", "ML", 1000, "1 Liter = 1000 Milliliters")});
    t["ML"] = unit("Milliliter", "میلی\u200Cلیتر", "ml", {ratio("ML", "L", 0.001, "1 Milliliter = 1/1000 Liter")});
    t["M"] = unit("Meter", "متر", "m", {intRatio("M", "CM", 100, "1 Meter = 100 Centimeters")});
    t["CM"] = unit("Centimeter", "سانتیمتر", "cm", {ratio("CM", "M", 0.01, "1 Centimeter = 1/100 Meter")});
    t["M2"] = unit("Square Meter", "متر مربع", "m²",
                   {intRatio("M2", "CM2", 10000, "1 Square Meter = 10000 Square Centimeters")});
    t["CM2"] = unit("Square Centimeter", "سانتی متر مربع", "cm²",
                    {ratio("CM2", "M2", 0.0001, "1 Square Centimeter = 1/10000 Square Meter")});
    t["M3"] = unit("Cubic Meter", "متر مکعب", "m³",
                   {intRatio("M3", "CM3", 1000000, "1 Cubic Meter = 1000000 Cubic Centimeters")});
    t["CM3"] = unit("Cubic Centimeter", "سانتی متر مکعب", "cm³",
                    {ratio("CM3", "M3", 0.000001, "1 Cubic Centimeter = 1/1000000 Cubic Meter")});
    t["PAIR"] = unit("Pair", "جفت", "pr", {intRatio("PAIR", "PCS", 2, "1 Pair = 2 Pieces")});
    t["PKG"] = unit("Package", "بسته", "pkg");
    t["CTN"] = unit("Carton", "کارتن", "ctn");
    t["SET"] = unit("Set", "دست", "set");
    t["SRS"] = unit("Series", "سری", "srs");
    t["SUT"] = unit("Suit", "ست", "sut");
    t["SRV"] = unit("Service", "سرویس", "srv");
    t["ROLL"] = unit("Roll", "رول", "roll");
    t["SHEET"] = unit("Sheet", "شیت", "sht");
    t["HR"] = unit("Hour", "ساعت", "hr", {intRatio("HR", "MIN", 60, "1 Hour = 60 Minutes")});
    t["DAY"] = unit("Day", "روز", "day", {intRatio("DAY", "HR", 24, "1 Day = 24 Hours")});
    t["MONTH"] = unit("Month", "ماه", "mo", {intRatio("MONTH", "DAY", 30, "1 Month = 30 Days")});
    t["YEAR"] = unit("Year", "سال", "yr",
                     {intRatio("YEAR", "MONTH", 12, "1 Year = 12 Months"),
                      intRatio("YEAR", "DAY", 365, "1 Year = 365 Days")});
    t["LEAF"] = unit("Leaf", "برگ", "lf");
    t["PAGE"] = unit("Page", "ورق", "pg", {intRatio("PAGE", "LEAF", 2, "1 Page (ورق) = 2 Leaves (برگ)")});
    return t;
}

Json buildMonies() {
    Json t = Json::object();
    t["IRT"] = money("Iranian Toman", "تومان ایران", {intRatio("IRT", "IRR", 10, "1 Toman = 10 Rials")});
    t["IRR"] = money("Iranian Rial", "ریال ایران", {ratio("IRR", "IRT", 0.1, "1 Rial = 1/10 Toman")});
    struct Row {
        const char *code, *en, *pr, *sub;
        long long value;
    };
    static const Row rows[] = {
        {"USD", "US Dollar", "دلار آمریکا", "Cent", 100},
        {"EUR", "Euro", "یورو", "Cent", 100},
        {"CNY", "Chinese Yuan", "یوان چین", "Jiao", 10},
        {"CAD", "Canadian Dollar", "دلار کانادا", "Cent", 100},
        {"AUD", "Australian Dollar", "دلار استرالیا", "Cent", 100},
        {"GBP", "Pound", "پوند", "Penny", 100},
        {"JPY", "Japanese Yen", "ین ژاپن", "Sen", 100},
        {"IQD", "Iraqi Dinar", "دینار عراق", "Fils", 1000},
        {"TRY", "Turkish Lira", "لیر ترکیه", "Kurus", 100},
        {"AED", "UAE Dirham", "درهم امارات", "Fils", 100},
        {"SAR", "Saudi Riyal", "ریال عربستان", "Halalah", 100},
        {"KWD", "Kuwaiti Dinar", "دینار کویت", "Fils", 1000},
        {"AFN", "Afghan Afghani", "افغانی افغانستان", "Pul", 100},
        {"PKR", "Pakistani Rupee", "روپیه پاکستان", "Paisa", 100},
        {"AZN", "Azerbaijani Manat", "منات آذربایجان", "Qepik", 100},
        {"AMD", "Armenian Dram", "درام ارمنستان", "Luma", 100},
        {"OMR", "Omani Rial", "ریال عمان", "Baisa", 1000},
        {"QAR", "Qatari Riyal", "ریال قطر", "Dirham", 100},
        {"BHD", "Bahraini Dinar", "دینار بحرین", "Fils", 1000},
    };
    for (const Row& row : rows) {
        std::vector<Json> ratios = {intRatio(row.code, row.sub, row.value)};
        if (std::string(row.code) == "CNY") ratios.push_back(intRatio("CNY", "Fen", 100));
        t[row.code] = money(row.en, row.pr, std::move(ratios));
    }
    return t;
}

QString lookupName(const Json& table, const QString& code) {
    auto it = table.find(code.toStdString());
    if (it == table.end()) return code;
    return QString::fromStdString((*it)["NamePr"].get<std::string>());
}
} // namespace

const Json& Database::theUnits() {
    static const Json table = buildUnits();
    return table;
}

const Json& Database::theMoniesUnit() {
    static const Json table = buildMonies();
    return table;
}

QString Database::normalizeMoneyUnit(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("Toman")) return QStringLiteral("IRT");
    if (trimmed == QLatin1String("Rial")) return QStringLiteral("IRR");
    return trimmed;
}

QString Database::normalizeMoneyUnit(const Json& value) {
    return normalizeMoneyUnit(value.is_null() ? QString() : JsonFields::asText(value));
}

QString Database::moneyUnitName(const QString& code) { return lookupName(theMoniesUnit(), code); }

QString Database::unitLabel(const QString& code) { return lookupName(theUnits(), code); }

QString Database::factorMoneyUnitLabel(const Json& value) { return moneyUnitName(normalizeMoneyUnit(value)); }
