#include "vouchers/CheckBook.h"

#include "core/JalaliDates.h"
#include "platform/testing/FakeClock.h"
#include "vouchers/CheckEngine.h"

#include <gtest/gtest.h>

using namespace CheckBook;

namespace {

// Today is 10 March 2026 (1404/12/19).
const QDate kToday(2026, 3, 10);

QString inDays(int days) { return JalaliDates::formatJalali(Jalali::fromGregorian(kToday.addDays(days))); }

Json row(const char* tag, const char* direction, const char* status, int dueIn, const char* price,
         const char* unit = "IRT") {
    Json r = Json::object({{"voucherTag", tag}, {"_direction", direction}, {"price", price}, {"moneyUnit", unit},
                           {"date", inDays(dueIn).toStdString()}, {"voucherType", "Check"}});
    if (status) r["checkStatus"] = status;
    return r;
}

std::vector<std::string> tagsOf(const Json& rows) {
    std::vector<std::string> tags;
    for (const Json& r : rows) tags.push_back(r["voucherTag"].get<std::string>());
    return tags;
}

} // namespace

TEST(CheckBookDue, WordsAndSummaryCountsByDaysToDue) {
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    struct Case {
        int days;
        const char* words;
        int overdue;
        int dueSoon;
    };
    for (const Case& c : std::vector<Case>{{-3, "3 روز گذشته", 1, 0},
                                           {0, "امروز", 0, 1},
                                           {7, "7 روز مانده", 0, 1},
                                           {8, "8 روز مانده", 0, 0}}) {
        const Json cheque = row("A", "Receipt", nullptr, c.days, "1");
        ASSERT_EQ(checkDaysToDue(cheque), c.days);
        EXPECT_EQ(dueWords(c.days), QString::fromUtf8(c.words));
        const Summary s = summary(Json::array({cheque}));
        EXPECT_EQ(s.overdue, c.overdue) << c.days;
        EXPECT_EQ(s.dueSoon, c.dueSoon) << c.days;
        // Settled cheques past their date count nowhere.
        for (const char* status : {"cleared", "bounced", "endorsed", "void"}) {
            const Summary settled = summary(Json::array({row("B", "Receipt", status, c.days, "1")}));
            EXPECT_EQ(settled.overdue + settled.dueSoon, 0) << status;
        }
    }
}

TEST(CheckBookSummary, PendingTotalsPerDirectionAndUnit) {
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    const Json rows = Json::array({row("A", "Receipt", "pending", 30, "0.5", "USD"), row("B", "Receipt", nullptr, 30, "2", "USD"),
                                   row("C", "Receipt", "pending", 30, "۱,۰۰۰", ""), row("D", "Payment", "pending", 30, "40"),
                                   row("E", "Receipt", "cleared", 30, "999")});
    const Summary s = summary(rows);
    ASSERT_EQ(s.received.size(), 2u);
    EXPECT_EQ(s.received[0], std::make_pair(QStringLiteral("USD"), *Decimal::parse("2.5")));
    EXPECT_EQ(s.received[1], std::make_pair(QStringLiteral("IRT"), Decimal::fromInt(1000)));
    ASSERT_EQ(s.paid.size(), 1u);
    EXPECT_EQ(s.paid[0].second, Decimal::fromInt(40));
}

TEST(CheckBookList, FiltersSearchAndSort) {
    FakeClock clock(QDateTime(kToday, QTime(9, 0)));
    Json rows = Json::array({row("P1", "Receipt", "pending", 5, "10"), row("B1", "Receipt", "bounced", -20, "30"),
                             row("P2", "Payment", nullptr, 2, "20"), row("V1", "Payment", "void", 1, "5")});
    rows[0]["id"] = "5512";
    rows[0]["CreatedAt"] = 1;
    rows[1]["CreatedAt"] = 4;
    rows[2]["CreatedAt"] = 3;
    rows[3]["CreatedAt"] = 2;
    rows[3]["note"] = "فقط یادداشت";
    struct Case {
        const char* direction;
        const char* status;
        const char* query;
        const char* sort;
        std::vector<std::string> tags;
    };
    for (const Case& c : std::vector<Case>{
             {"all", "all", "", "due", {"P2", "P1", "B1", "V1"}},
             {"all", "all", "", "recent", {"B1", "P2", "V1", "P1"}},
             {"all", "all", "", "amount", {"B1", "P2", "P1", "V1"}},
             {"Payment", "all", "", "due", {"P2", "V1"}},
             {"all", "pending", "", "due", {"P2", "P1"}},
             {"all", "all", "۵۵۱۲", "due", {"P1"}},
             {"all", "all", "یادداشت", "due", {"V1"}},
         })
        EXPECT_EQ(tagsOf(filtered(rows, QString::fromLatin1(c.direction), QString::fromLatin1(c.status),
                                   QString::fromUtf8(c.query), QString::fromLatin1(c.sort))),
                  c.tags)
            << c.direction << " " << c.status << " " << c.query << " " << c.sort;
    // Direction counts ignore the status filter; status counts follow the direction.
    EXPECT_EQ(countDirection(rows, QStringLiteral("Payment")), 2);
    EXPECT_EQ(countStatus(rows, QStringLiteral("Payment"), QStringLiteral("pending")), 1);
    EXPECT_EQ(countStatus(rows, QStringLiteral("all"), QStringLiteral("pending")), 2);
}

TEST(CheckBookList, StatusLines) {
    Json cleared = Json::object({{"checkStatus", "cleared"}, {"checkAccountName", "ملت"}, {"checkClearDate", "1404/12/10"}});
    Json endorsed = Json::object({{"checkStatus", "endorsed"}, {"endorsedTo", "مینا"}, {"endorseDate", "1404/12/11"}});
    Json bounced = Json::object({{"checkStatus", "bounced"}});
    EXPECT_EQ(statusSummaryLine(cleared), QStringLiteral("وصول در ملت  •  1404/12/10"));
    EXPECT_EQ(statusSummaryLine(endorsed), QStringLiteral("خرج شده به مینا  •  1404/12/11"));
    EXPECT_EQ(statusSummaryLine(bounced), QStringLiteral("برگشت خورده"));
    EXPECT_EQ(statusSummaryLine(Json::object({{"checkStatus", "void"}})), QString());
    EXPECT_EQ(currencyOf(Json::object({{"moneyUnit", ""}})), QStringLiteral("IRT"));
    EXPECT_EQ(currencyOf(Json::object({{"moneyUnit", "Rial"}})), QStringLiteral("IRR"));
}
