// What the storage benchmarks share: a year of 36,000-style sell invoices
// (deterministic) and the calling thread's CPU time.
#pragma once

#include "container/Json.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <string>

namespace SellYear {

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline Json yearOfInvoices(int count) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> qty(1, 40), price(1000, 9'000'000), day(1, 29), month(1, 12);
    const char* names[] = {"علی رضایی", "فروشگاه نور", "شرکت پارس", "مریم احمدی", "Tehran Trading"};
    const char* products[] = {"پیچ و مهره", "کابل برق ۲٫۵", "لامپ LED", "رنگ ساختمانی", "Cement 50kg"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json rows = Json::array();
        double sum = 0;
        for (int r = 0; r < 5; ++r) {
            const int q = qty(gen), p = price(gen);
            sum += double(q) * p;
            rows.push_back({{"Tag", "SEL_M1X2Y3_R" + std::to_string(i) + "x" + std::to_string(r)},
                            {"productTag", "PRD_M1X2Y3_A" + std::to_string(i % 500)},
                            {"Name", products[(i + r) % 5]},
                            {"Unit", "PCS"},
                            {"quantity", q},
                            {"price", double(p)},
                            {"Discount", 0.0},
                            {"Total Price", double(q) * p},
                            {"Description", "کالای انبار مرکزی، بسته‌بندی اصلی، تحویل فوری"}});
        }
        char date[16];
        std::snprintf(date, sizeof date, "1402/%02d/%02d", month(gen), day(gen));
        list.push_back({{"Tag", "SEL_M1X2Y3_I" + std::to_string(i)},
                        {"ID", i + 1},
                        {"Mode", "AccSell"},
                        {"PersonName", names[i % 5]},
                        {"PersonTag", "PRS_M1X2Y3_P" + std::to_string(i % 800)},
                        {"date", date},
                        {"CreateDate", 1'680'000'000'000LL + i * 600'000LL},
                        {"MoneyUnit", "IRT"},
                        {"Rows", rows},
                        {"Total Price", sum},
                        {"Final Price", sum * 1.1},
                        {"VAT", sum * 0.1},
                        {"Note", "تحویل در محل فروشگاه"},
                        {"Address", "تهران، خیابان انقلاب، کوچه بهار، پلاک ۱۲، واحد ۳ — تلفن ۰۲۱۶۶۴۰۰۰۰۰ — "
                                    "ساعت تحویل ۹ تا ۱۷، هماهنگی با انباردار پیش از ارسال بار"}});
    }
    return list;
}

} // namespace SellYear
