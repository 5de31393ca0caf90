// The persons and products report documents on their drawn lists: the table
// read column by column from the left, each cell's text, weight and colour in
// both modes, the stripes, the summary rows (an exactly settled net among
// them), the title row, a table over several pages with its header once; the
// saved files read back with poppler, their fonts, and pictures of both.
#include "PdfTools.h"

#include "core/Database.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfReportTables.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <numeric>

namespace reporttables {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kGreen = 0xFF388E3C;
constexpr QRgb kMidGrey = 0xFF757575;
constexpr QRgb kGrey = 0xFF616161;
constexpr QRgb kOrange = 0xFFEF6C00;
constexpr QRgb kTeal = 0xFF00796B;

const std::vector<double> kPersonsWidths = {2.0, 2.6, 2.4, 2.4, 2.4, 2.4, 2.6, 2.0, 3.8, 0.9};
const std::vector<double> kProductsWidths = {2.6, 2.6, 2.2, 2.2, 2.2, 1.8, 1.4, 4.2, 0.9};

// Columns from the left.
enum PersonsCol { pStatus, pBalance, pPayment, pReceipt, pBuy, pSell, pStart, pGroup, pName, pNumber };
enum ProductsCol { qPurchase, qSale, qMin, qUsage, qStock, qUnit, qKind, qName, qNumber };

struct Cell {
    QString text;
    QRgb color = 0;
    PdfWeight weight = PdfWeight::Regular;
};

struct Row {
    int page = 0;
    std::array<Cell, 10> cells;
    QRgb fill = 0xFFFFFFFF; // the row's full-width fill, white when none
};

// The table as drawn: rows from the column titles down, over every page,
// each text put in the column its middle falls in.
std::vector<Row> drawnRows(const PdfDocument& doc, const std::vector<double>& widths) {
    const double left = doc.format().left;
    const double width = doc.format().width - doc.format().left - doc.format().right;
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    auto columnAt = [&](double x) {
        double edge = left;
        const int columns = int(widths.size());
        for (int c = 0; c < columns; ++c) {
            edge += width * widths[std::size_t(c)] / total;
            if (x < edge) return c;
        }
        return columns - 1;
    };
    const PdfItem* head = nullptr;
    for (const PdfItem& item : doc.items())
        if (item.kind == PdfItemKind::Text && item.text == QStringLiteral("ردیف")) {
            head = &item;
            break;
        }
    if (!head) return {};
    std::vector<Row> rows;
    for (int page = head->page; page < doc.pageCount(); ++page) {
        std::vector<PdfItem> texts;
        for (const PdfItem& item : doc.itemsOn(page))
            if (item.kind == PdfItemKind::Text && (page > head->page || item.rect.top() >= head->rect.top() - 0.5))
                texts.push_back(item);
        std::sort(texts.begin(), texts.end(),
                  [](const PdfItem& a, const PdfItem& b) { return a.rect.top() < b.rect.top(); });
        std::vector<std::vector<PdfItem>> groups;
        for (const PdfItem& t : texts) {
            if (groups.empty() || t.rect.top() - groups.back().front().rect.top() > 3) groups.emplace_back();
            groups.back().push_back(t);
        }
        for (const auto& group : groups) {
            Row row;
            row.page = page;
            for (const PdfItem& t : group) {
                Cell& cell = row.cells[std::size_t(columnAt(t.rect.center().x()))];
                cell.text = cell.text.isEmpty() ? t.text : cell.text + QLatin1Char(' ') + t.text;
                cell.color = t.color.rgba();
                cell.weight = t.weight;
            }
            const double middle = group.front().rect.center().y();
            for (const PdfItem& box : doc.itemsOn(page))
                if (box.kind == PdfItemKind::Box && box.fill.isValid() && std::abs(box.rect.width() - width) < 0.5 &&
                    box.rect.top() <= middle && box.rect.bottom() >= middle)
                    row.fill = box.fill.rgba();
            rows.push_back(row);
        }
    }
    return rows;
}

int countText(const PdfDocument& doc, const QString& text) {
    return int(std::count_if(doc.items().begin(), doc.items().end(),
                             [&](const PdfItem& i) { return i.kind == PdfItemKind::Text && i.text == text; }));
}

// Every colour on the page is a grey.
void expectGreysOnly(const PdfDocument& doc) {
    for (const PdfItem& item : doc.items())
        for (const QColor& c : {item.color, item.fill}) {
            if (!c.isValid()) continue;
            EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue())
                << item.text.toStdString() << " " << c.name().toStdString();
        }
}

Json person(const char* name, double balance, double sell = 0, double buy = 0, double receipt = 0,
            double payment = 0, const char* family = "", const char* group = "", double start = 0) {
    return Json{{"Tag", name},       {"Name", name},      {"Family", family},     {"GroupTag", group},
                {"_start", start},   {"_sell", sell},     {"_buy", buy},          {"_receipt", receipt},
                {"_payment", payment}, {"_balance", balance}};
}

Json product(const char* name, bool service, bool tracks, bool low, double stock, double minimum, double usage = 0,
             double sale = 0, double purchase = 0, const char* unit = "عدد") {
    return Json{{"Tag", name},      {"Name", name},         {"_isService", service}, {"_tracks", tracks},
                {"_unit", unit},    {"_stock", stock},      {"_usage", usage},       {"_min", minimum},
                {"_low", low},      {"_sale", sale},        {"_purchase", purchase}};
}

const Json kGroups = Json{{"G1", Json{{"Name", "همکاران"}, {"Key", "G1"}, {"Order", 1}}}};

PdfDocument persons(const std::vector<Json>& rows, bool color = true, bool summary = true) {
    return PdfPersonsReportService::build(color, true, PdfPageFormat::a4(), rows, summary, kGroups);
}

PdfDocument products(const std::vector<Json>& rows, bool color = true, bool summary = true) {
    return PdfProductsReportService::build(color, true, PdfPageFormat::a4(), rows, summary);
}

struct ClockAndFolders {
    QTemporaryDir dir;
    FixedFolders folders{dir.path()};
    // 1403/05/12 at noon.
    FakeClock clock{QDateTime(QDate(2024, 8, 2), QTime(12, 0))};
    ClockAndFolders() { Folders::install(&folders); }
    ~ClockAndFolders() { Folders::install(nullptr); }
};

// ---- persons ----

TEST(PdfPersonsReport, EachColumnFromTheLeftInBothModes) {
    ClockAndFolders env;
    const std::vector<Json> rows = {
        // -300 at the start - 200 sold - 300 bought - 1,000 received + 400 paid.
        person("Ali", -1400, -200, 300, 1000, 400, "Rezaei", "G1", -300),
        person("Bahram", 0, 0, 0, 0, 0),
        // 1,000 owed at the start and 1,500.5 sold.
        person("Sara", 2500.5, 1500.5, 0, 0, 0, "", "gone", 1000),
    };
    for (const bool color : {true, false}) {
        SCOPED_TRACE(color);
        const auto red = color ? kRed : kBlack, green = color ? kGreen : kBlack;
        const std::vector<Row> drawn = drawnRows(persons(rows, color, false), kPersonsWidths);
        ASSERT_EQ(drawn.size(), 4u);
        // The header, left to right.
        const std::vector<QString> header = {"وضعیت", "مانده",          "پرداختی", "دریافتی",
                                             "خرید",  "فروش",           "مانده اول دوره", "گروه",
                                             "نام و نام خانوادگی", "ردیف"};
        for (int c = 0; c < 10; ++c) EXPECT_EQ(drawn[0].cells[c].text, header[std::size_t(c)]);

        const Row& ali = drawn[1];
        EXPECT_EQ(ali.cells[pStatus].text, QStringLiteral("بستانکار"));
        EXPECT_EQ(ali.cells[pStatus].color, green);
        EXPECT_EQ(ali.cells[pStatus].weight, PdfWeight::Bold);
        EXPECT_EQ(ali.cells[pBalance].text, QStringLiteral("1,400"));
        EXPECT_EQ(ali.cells[pBalance].color, green);
        EXPECT_EQ(ali.cells[pBalance].weight, PdfWeight::Bold);
        EXPECT_EQ(ali.cells[pPayment].text, QStringLiteral("400"));
        EXPECT_EQ(ali.cells[pPayment].color, red);
        EXPECT_EQ(ali.cells[pReceipt].text, QStringLiteral("1,000"));
        EXPECT_EQ(ali.cells[pReceipt].color, green);
        EXPECT_EQ(ali.cells[pBuy].text, QStringLiteral("300"));
        // More returns than sales: the minus stays.
        EXPECT_EQ(ali.cells[pSell].text, QStringLiteral("-200"));
        EXPECT_EQ(ali.cells[pSell].color, kBlack);
        EXPECT_EQ(ali.cells[pStart].text, QStringLiteral("300"));
        EXPECT_EQ(ali.cells[pStart].color, green);
        EXPECT_EQ(ali.cells[pGroup].text, QStringLiteral("همکاران"));
        EXPECT_EQ(ali.cells[pName].text, QStringLiteral("Ali Rezaei"));
        EXPECT_EQ(ali.cells[pName].weight, PdfWeight::Bold);
        EXPECT_EQ(ali.cells[pNumber].text, QStringLiteral("1"));

        const Row& bahram = drawn[2];
        EXPECT_EQ(bahram.cells[pStatus].text, QStringLiteral("تسویه"));
        EXPECT_EQ(bahram.cells[pStatus].color, kMidGrey);
        EXPECT_EQ(bahram.cells[pBalance].text, QStringLiteral("-"));
        EXPECT_EQ(bahram.cells[pBalance].weight, PdfWeight::Regular);
        for (int c : {pPayment, pReceipt, pBuy, pSell, pStart, pGroup})
            EXPECT_EQ(bahram.cells[c].text, QStringLiteral("-"));

        const Row& sara = drawn[3];
        EXPECT_EQ(sara.cells[pStatus].text, QStringLiteral("بدهکار"));
        EXPECT_EQ(sara.cells[pStatus].color, red);
        EXPECT_EQ(sara.cells[pBalance].text, QStringLiteral("2,500.5"));
        EXPECT_EQ(sara.cells[pBalance].color, red);
        EXPECT_EQ(sara.cells[pSell].text, QStringLiteral("1,500.5"));
        EXPECT_EQ(sara.cells[pStart].text, QStringLiteral("1,000"));
        EXPECT_EQ(sara.cells[pStart].color, red);
        // A group the map no longer holds reads as none.
        EXPECT_EQ(sara.cells[pGroup].text, QStringLiteral("-"));
        EXPECT_EQ(sara.cells[pNumber].text, QStringLiteral("3"));
    }
}

TEST(PdfPersonsReport, StripesInColourOnlyAndGreysInBlackAndWhite) {
    ClockAndFolders env;
    std::vector<Json> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(person("P", i % 2 ? 100 : -100, 5, 5, 5, 5));
    const std::vector<Row> colour = drawnRows(persons(rows, true), kPersonsWidths);
    ASSERT_EQ(colour.size(), 7u); // header, five persons, summary
    EXPECT_EQ(colour[0].fill, 0xFFCA7558u);
    EXPECT_EQ(colour[0].cells[pName].color, 0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(colour[std::size_t(i + 1)].fill, i % 2 ? 0xFFF7EFEAu : 0xFFFFFFFFu) << i;
    EXPECT_EQ(colour[6].fill, 0xFFEADAD1u);

    const PdfDocument bw = persons(rows, false);
    expectGreysOnly(bw);
    const std::vector<Row> grey = drawnRows(bw, kPersonsWidths);
    EXPECT_EQ(grey[0].fill, kMidGrey);
    EXPECT_EQ(grey[0].cells[pName].color, 0xFF212121u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(grey[std::size_t(i)].fill, 0xFFFFFFFFu);
    EXPECT_EQ(grey[6].fill, 0xFFEEEEEEu);
}

TEST(PdfPersonsReport, TheSummaryRowIsTheExactNet) {
    ClockAndFolders env;
    struct Case {
        const char* what;
        std::vector<double> balances;
        QString status;
        QRgb statusColor;
        QString balance;
    };
    const Case cases[] = {
        {"two debtors and a creditor", {10000, 4000, -3000}, QStringLiteral("بدهکار"), kRed, QStringLiteral("11,000")},
        {"creditors ahead", {1000, -3000.25}, QStringLiteral("بستانکار"), kGreen, QStringLiteral("2,000.25")},
        // In doubles 0.1 + 0.2 is not 0.3; the books are settled all the same.
        {"settled in decimals", {0.1, 0.2, -0.3}, QStringLiteral("تسویه"), kGrey, QStringLiteral("-")},
        {"no rows", {}, QStringLiteral("تسویه"), kGrey, QStringLiteral("-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Json> rows;
        for (double b : c.balances) rows.push_back(person("P", b, 1000.1, 2000.2, 0.1, 0.2));
        const PdfDocument doc = persons(rows);
        const std::vector<Row> drawn = drawnRows(doc, kPersonsWidths);
        ASSERT_EQ(drawn.size(), c.balances.size() + 2);
        const Row& sum = drawn.back();
        EXPECT_EQ(sum.cells[pStatus].text, c.status);
        EXPECT_EQ(sum.cells[pStatus].color, c.statusColor);
        EXPECT_EQ(sum.cells[pBalance].text, c.balance);
        EXPECT_EQ(sum.cells[pName].text, QStringLiteral("جمع کل"));
        EXPECT_EQ(sum.cells[pGroup].text, QString());
        EXPECT_EQ(sum.cells[pNumber].text, QString());
        const double n = double(c.balances.size());
        // Totals in their own colours, "0" when nothing.
        EXPECT_EQ(sum.cells[pPayment].text, n ? PdfPersonsReportService::_fmt(0.2 * n) : QStringLiteral("0"));
        EXPECT_EQ(sum.cells[pPayment].color, kRed);
        EXPECT_EQ(sum.cells[pReceipt].color, kGreen);
        EXPECT_EQ(sum.cells[pSell].text, n ? PdfPersonsReportService::_fmt(1000.1 * n) : QStringLiteral("0"));
        for (int col : {pStatus, pBalance, pPayment, pReceipt, pBuy, pSell, pName})
            EXPECT_EQ(sum.cells[col].weight, PdfWeight::Bold) << col;
        // The title row counts the persons.
        EXPECT_EQ(countText(doc, QStringLiteral("تعداد: ") + PdfPersonsReportService::_fmt(n)), 1);
        EXPECT_EQ(countText(doc, QStringLiteral("تاریخ: 1403/05/12")), 1);
    }
    // Without the summary the table ends with the last person.
    const std::vector<Row> plain = drawnRows(persons({person("A", 5)}, true, false), kPersonsWidths);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain.back().cells[pName].text, QStringLiteral("A"));
}

TEST(PdfPersonsReport, ALongListRunsOnWithoutRepeatingItsHeader) {
    ClockAndFolders env;
    std::vector<Json> rows;
    for (int i = 0; i < 90; ++i) rows.push_back(person("P", i));
    const PdfDocument doc = persons(rows);
    ASSERT_GE(doc.pageCount(), 3);
    EXPECT_EQ(countText(doc, QStringLiteral("ردیف")), 1);
    EXPECT_EQ(countText(doc, QStringLiteral("گزارش اشخاص")), 1);
    const std::vector<Row> drawn = drawnRows(doc, kPersonsWidths);
    ASSERT_EQ(drawn.size(), 92u);
    for (int i = 0; i < 90; ++i) EXPECT_EQ(drawn[std::size_t(i + 1)].cells[pNumber].text, QString::number(i + 1));
    EXPECT_EQ(drawn.back().page, doc.pageCount() - 1);
    // Pages run left to right with 18 pt margins all round.
    EXPECT_DOUBLE_EQ(doc.format().left, 18);
    EXPECT_DOUBLE_EQ(doc.format().top, 18);
    EXPECT_GT(doc.format().width, doc.format().height);
}

// ---- products ----

TEST(PdfProductsReport, EachKindOfRowFromTheLeft) {
    ClockAndFolders env;
    const std::vector<Json> rows = {
        product("Unused service", true, true, false, 0, 0, 0, 500, 0),
        product("Untracked", false, false, false, 5, 3, 0, 0, 700),
        product("Low", false, true, true, 2, 5, 4, 1200, 2500.5),
        product("Blank unit", false, true, false, 9, 0, 0, 0, 0, "   "),
        product("Used service", true, true, false, 0, 0, 3, 0, 0),
    };
    for (const bool color : {true, false}) {
        SCOPED_TRACE(color);
        const std::vector<Row> drawn = drawnRows(products(rows, color, true), kProductsWidths);
        ASSERT_EQ(drawn.size(), 7u);
        const std::vector<QString> header = {"قیمت خرید", "قیمت فروش", "حداقل موجودی", "میزان استفاده", "موجودی",
                                             "واحد",      "نوع",       "نام کالا / خدمت", "ردیف"};
        for (int c = 0; c < 9; ++c) EXPECT_EQ(drawn[0].cells[c].text, header[std::size_t(c)]);
        EXPECT_EQ(drawn[0].fill, color ? 0xFF604E94u : kMidGrey);

        const Row& unused = drawn[1];
        EXPECT_EQ(unused.cells[qUsage].text, QStringLiteral("استفاده نشده"));
        EXPECT_EQ(unused.cells[qStock].text, QStringLiteral("-"));
        EXPECT_EQ(unused.cells[qMin].text, QStringLiteral("-"));
        EXPECT_EQ(unused.cells[qKind].text, QStringLiteral("خدمت"));
        EXPECT_EQ(unused.cells[qSale].text, QStringLiteral("500"));
        EXPECT_EQ(unused.cells[qSale].weight, PdfWeight::Bold);
        EXPECT_EQ(unused.cells[qSale].color, color ? 0xFFB23A48u : kBlack);
        EXPECT_EQ(unused.cells[qPurchase].text, QStringLiteral("-"));

        const Row& untracked = drawn[2];
        EXPECT_EQ(untracked.cells[qStock].text, QStringLiteral("-"));
        EXPECT_EQ(untracked.cells[qStock].weight, PdfWeight::Regular);
        EXPECT_EQ(untracked.cells[qMin].text, QStringLiteral("-"));
        EXPECT_EQ(untracked.cells[qUsage].text, QStringLiteral("-"));
        EXPECT_EQ(untracked.cells[qKind].text, QStringLiteral("کالا"));
        // A sale price of 0: a regular dash.
        EXPECT_EQ(untracked.cells[qSale].text, QStringLiteral("-"));
        EXPECT_EQ(untracked.cells[qSale].weight, PdfWeight::Regular);
        EXPECT_EQ(untracked.cells[qPurchase].text, QStringLiteral("700"));
        EXPECT_EQ(untracked.cells[qPurchase].color, color ? 0xFF1E6FA8u : kBlack);

        const Row& low = drawn[3];
        EXPECT_EQ(low.cells[qStock].text, QStringLiteral("2"));
        EXPECT_EQ(low.cells[qStock].weight, PdfWeight::Bold);
        EXPECT_EQ(low.cells[qStock].color, color ? kOrange : kBlack);
        EXPECT_EQ(low.cells[qMin].text, QStringLiteral("5"));
        EXPECT_EQ(low.cells[qPurchase].text, QStringLiteral("2,500.5"));
        EXPECT_EQ(low.cells[qUnit].text, QStringLiteral("عدد"));
        EXPECT_EQ(low.cells[qName].text, QStringLiteral("Low"));
        EXPECT_EQ(low.cells[qName].weight, PdfWeight::Bold);
        EXPECT_EQ(low.fill, 0xFFFFFFFFu);

        const Row& blank = drawn[4];
        EXPECT_EQ(blank.cells[qUnit].text, QStringLiteral("-"));
        EXPECT_EQ(blank.cells[qStock].text, QStringLiteral("9"));
        EXPECT_EQ(blank.cells[qStock].color, color ? kTeal : kBlack);
        EXPECT_EQ(blank.fill, color ? 0xFFF1EEF8u : 0xFFFFFFFFu);

        EXPECT_EQ(drawn[5].cells[qUsage].text, QStringLiteral("3"));
        EXPECT_EQ(drawn[5].cells[qNumber].text, QStringLiteral("5"));

        const Row& sum = drawn[6];
        EXPECT_EQ(sum.fill, color ? 0xFFE1DBF0u : 0xFFEEEEEEu);
        EXPECT_EQ(sum.cells[qName].text, QStringLiteral("جمع: 3 کالا، 2 خدمت"));
        EXPECT_EQ(sum.cells[qName].color, kBlack);
        EXPECT_EQ(sum.cells[qMin].text, QStringLiteral("موجودی کم: 1"));
        EXPECT_EQ(sum.cells[qMin].color, color ? kOrange : kBlack);
        for (int c : {qPurchase, qSale, qUsage, qStock, qUnit, qKind, qNumber}) EXPECT_EQ(sum.cells[c].text, QString());
    }
    expectGreysOnly(products(rows, false, true));
}

TEST(PdfProductsReport, TheSummaryWithoutLowStockAndTheTitleRow) {
    ClockAndFolders env;
    const std::vector<Json> rows = {product("A", false, true, false, 9, 1), product("B", true, true, false, 0, 0)};
    const PdfDocument doc = products(rows);
    const std::vector<Row> drawn = drawnRows(doc, kProductsWidths);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn.back().cells[qMin].text, QString());
    EXPECT_EQ(drawn.back().cells[qName].text, QStringLiteral("جمع: 1 کالا، 1 خدمت"));
    EXPECT_EQ(countText(doc, QStringLiteral("تعداد: 2")), 1);
    const PdfItem* title = nullptr;
    for (const PdfItem& i : doc.items())
        if (i.text == QStringLiteral("گزارش کالا و خدمات")) title = &i;
    ASSERT_TRUE(title);
    EXPECT_EQ(title->weight, PdfWeight::Bold);
    EXPECT_DOUBLE_EQ(title->size, 14);
    EXPECT_EQ(title->color.rgba(), 0xFF604E94u);
    // Without the flag, no summary row.
    EXPECT_EQ(drawnRows(products(rows, true, false), kProductsWidths).size(), 3u);
}

// ---- saved files ----

class PdfReportTablesFiles : public BooksFixture {
  protected:
    std::unique_ptr<FakeClock> clock;
    void SetUp() override {
        BooksFixture::SetUp();
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0)));
    }
    void TearDown() override {
        clock.reset();
        BooksFixture::TearDown();
    }
};

// Both documents saved under their names in the reports folder, read back
// with poppler: the group names of the controller, regular and bold fonts
// only, and black and white rendered in greys. With TOVINEL_SCREENS_DIR set,
// the pictures of the documentation are written there.
TEST_F(PdfReportTablesFiles, SavedReadBackAndRendered) {
    await(Database::personCTRL().write(QStringLiteral("PersonsGroup"), kGroups));
    const std::vector<Json> people = {
        person("علی", 12500, 40000, 0, 27500, 0, "رضایی", "G1"), person("سارا", -3000, 0, 8000, 0, 5000),
        person("بهرام", 0, 1500, 0, 1500, 0, "", "G1"),        person("مینا", 750, 750, 0, 0, 0),
        person("کاوه", -0.5, 0, 100, 0, 99.5)};
    const std::vector<Json> goods = {
        product("میز", false, true, false, 12, 4, 0, 2500000, 1800000),
        product("صندلی", false, true, true, 2, 5, 0, 900000, 650000),
        product("نصب", true, true, false, 0, 0, 6, 300000, 0, ""),
        product("پیچ", false, false, false, 0, 0, 0, 1000, 500, "کیلوگرم")};
    const QString screens = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    struct Doc {
        const char* stem;
        std::function<PdfOutput(bool)> make;
        QString file;
        QStringList texts;
    };
    const Doc docs[] = {
        {"persons",
         [&](bool color) { return PdfPersonsReportService::generate(color, true, PdfPageFormat::a4(), people, true); },
         QStringLiteral("گزارش_اشخاص_1403-05-12.pdf"),
         {QStringLiteral("همکاران"), QStringLiteral("12,500"), QStringLiteral("جمع کل")}},
        {"products",
         [&](bool color) { return PdfProductsReportService::generate(color, true, PdfPageFormat::a4(), goods, true); },
         QStringLiteral("گزارش_کالا_و_خدمات_1403-05-12.pdf"),
         {QStringLiteral("2,500,000"), QStringLiteral("صندلی")}},
    };
    for (const Doc& d : docs)
        for (const bool color : {true, false}) {
            SCOPED_TRACE(std::string(d.stem) + (color ? " colour" : " bw"));
            const PdfOutput out = d.make(color);
            EXPECT_EQ(QFileInfo(out.path).absolutePath(), QFileInfo(PdfFileWriter::reportsFolder()).absoluteFilePath());
            EXPECT_EQ(out.format, PdfPageFormat::a4().turned(true));
            const QString text = pdftools::text(out.path);
            for (const QString& t : d.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
            std::vector<QString> fonts;
            for (const pdftools::FontRow& f : pdftools::fonts(out.path)) fonts.push_back(f.name.section('+', -1));
            std::sort(fonts.begin(), fonts.end());
            EXPECT_EQ(fonts, (std::vector<QString>{"Vazirmatn-FD-Bold", "Vazirmatn-FD-Regular"}));

            const QString stem = QFileInfo(out.path).absolutePath() + QLatin1Char('/') + QLatin1String(d.stem) +
                                 (color ? QStringLiteral("-color") : QStringLiteral("-bw"));
            pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                             QStringLiteral("-singlefile"), out.path, stem});
            const QImage image(stem + QStringLiteral(".png"));
            ASSERT_FALSE(image.isNull());
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
                }
            if (color) {
                EXPECT_GT(coloured, 1000);
            } else {
                EXPECT_EQ(coloured, 0);
            }
            if (!screens.isEmpty()) {
                const QString target = screens + QStringLiteral("/pdf-") + QLatin1String(d.stem) +
                                       QStringLiteral("-report") + (color ? QStringLiteral("-color.png")
                                                                          : QStringLiteral("-bw.png"));
                QFile::remove(target);
                EXPECT_TRUE(QFile::copy(stem + QStringLiteral(".png"), target));
            }
            // The second report of the day steps aside: the first stays.
            EXPECT_EQ(out.fileName(), color ? d.file : d.file.chopped(4) + QStringLiteral(" (2).pdf"));
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(out.path).absolutePath() + QLatin1Char('/') + d.file));
        }
}

} // namespace reporttables
