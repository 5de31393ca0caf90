// A product's movements document over books in a temporary folder: the table
// read left to right on the drawn list, each movement's direction, kind, link
// check and colours in both modes, the summary bar's figures (the opening
// stock of a record without a base of its own among them), the header, and
// the saved file read back.
#include "PdfTools.h"

#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "pdf/PdfExchangeReportService.h"
#include "pdf/PdfFileWriter.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace movesdoc {

using Service = PdfExchangeReportService;

constexpr QRgb kPurple = 0xFF6A1B9A;
constexpr QRgb kGrey = 0xFF616161;
constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kGreen = 0xFF2E7D32;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kStripe = 0xFFF5F5F5;
constexpr QRgb kBrokenColor = 0xFFFFF3E0;
constexpr QRgb kBrokenGrey = 0xFFE0E0E0;

const QString kMinus = QStringLiteral("-");

// Local noon of a Gregorian day, in milliseconds.
long long noonOf(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toMSecsSinceEpoch();
}

Json entry(const char* mode, const char* invoiceTag, const char* linkedTag, double quantity,
           long long updatedAt = noonOf(2024, 7, 31)) {
    Json e = Json::object();
    e["mode"] = mode;
    e["quantity"] = quantity;
    e["unit"] = "PCS";
    e["price"] = 1000;
    e["totalPrice"] = 1000 * quantity;
    e["discount"] = 0;
    e["finalPrice"] = 1000 * quantity;
    e["invoiceID"] = 7;
    e["invoiceTag"] = invoiceTag;
    e["linkedTag"] = linkedTag;
    e["personName"] = "علی";
    e["updatedAt"] = updatedAt;
    return e;
}

Json goods(Json exchange, Json extra = Json::object()) {
    Json p = Json::object();
    p["Tag"] = "P1";
    p["ID"] = 3;
    p["Type"] = "product";
    p["Name"] = "میز";
    p["BaseStock"] = 10;
    p["Exchange"] = std::move(exchange);
    p["Stock"] = (Database::productBase(p) + Database::exchangeNetDec(p["Exchange"])).toDouble();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().is_null())
            p.erase(it.key());
        else
            p[it.key()] = it.value();
    }
    return p;
}

Json invoice(const char* tag, std::vector<const char*> rows) {
    Json list = Json::array();
    for (const char* row : rows)
        list.push_back(Json{{"Tag", row}, {"ProductTag", "P1"}});
    return Json{{"Tag", tag}, {"CreateDate", noonOf(2024, 7, 1)}, {"Items", list}};
}

std::vector<PdfItem> textsOf(const PdfDocument& doc) {
    std::vector<PdfItem> out;
    for (const PdfItem& i : doc.items())
        if (i.kind == PdfItemKind::Text) out.push_back(i);
    return out;
}

const PdfItem* findText(const PdfDocument& doc, const QString& text) {
    for (const PdfItem& i : doc.items())
        if (i.kind == PdfItemKind::Text && i.text == text) return &i;
    return nullptr;
}

struct DrawnRow {
    QRgb fill = 0;
    std::vector<PdfItem> cells; // left to right
    QStringList texts() const {
        QStringList t;
        for (const PdfItem& c : cells)
            t << c.text;
        return t;
    }
};

// The table's rows, the title row first: each full-width square box and the
// texts laid out inside it.
std::vector<DrawnRow> tableRows(const PdfDocument& doc) {
    const double contentWidth = doc.format().width - doc.format().left - doc.format().right;
    std::vector<DrawnRow> rows;
    for (const PdfItem& box : doc.items()) {
        if (box.kind != PdfItemKind::Box || box.radius != 0 ||
            std::abs(box.rect.width() - contentWidth) > 0.01)
            continue;
        DrawnRow row;
        row.fill = box.fill.rgba();
        for (const PdfItem& t : doc.items())
            if (t.kind == PdfItemKind::Text && t.page == box.page && t.origin.y() > box.rect.top() &&
                t.origin.y() < box.rect.bottom())
                row.cells.push_back(t);
        std::sort(row.cells.begin(), row.cells.end(),
                  [](const PdfItem& a, const PdfItem& b) { return a.origin.x() < b.origin.x(); });
        rows.push_back(std::move(row));
    }
    return rows;
}

// The summary bar: its cells left to right as value and label.
struct SummaryCell {
    QString value, label;
    QRgb fill = 0;
};
std::vector<SummaryCell> summaryCells(const PdfDocument& doc) {
    std::vector<SummaryCell> cells;
    for (const PdfItem& box : doc.items()) {
        if (box.kind != PdfItemKind::Box || box.radius != 5) continue;
        SummaryCell cell;
        cell.fill = box.fill.rgba();
        for (const PdfItem& t : doc.items())
            if (t.kind == PdfItemKind::Text && box.rect.contains(t.origin)) {
                if (t.weight == PdfWeight::Bold)
                    cell.value = t.text;
                else
                    cell.label = t.text;
            }
        cells.push_back(cell);
    }
    return cells; // drawn left to right
}

class PdfExchangeReport : public BooksFixture {
  protected:
    std::unique_ptr<FakeClock> clock;

    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
        // 1403/05/12.
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0)));
        Json sells = Json::array({invoice("S1", {"R1", "R2"})});
        Json sellReturns = Json::array({invoice("SR1", {"R4"})});
        Json buys = Json::array({invoice("B1", {"R3"})});
        Json buyReturns = Json::array({invoice("BR1", {"R5"})});
        await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), sells));
        await(Database::sellCTRL().write(QStringLiteral("AccSellReturnFactorsList"), sellReturns));
        await(Database::buyCTRL().write(QStringLiteral("AccBuyFactorsList"), buys));
        await(Database::buyCTRL().write(QStringLiteral("AccBuyReturnFactorsList"), buyReturns));
    }
    void TearDown() override {
        clock.reset();
        BooksFixture::TearDown();
    }

    static PdfDocument build(const Json& product, bool color = true) {
        return Service::build(color, true, PdfPageFormat::a5(), product);
    }
};

const QStringList kTitles = {QStringLiteral("قیمت نهایی"), QStringLiteral("تخفیف"), QStringLiteral("قیمت کل"),
                             QStringLiteral("قیمت واحد"),  QStringLiteral("واحد"),  QStringLiteral("تعداد"),
                             QStringLiteral("طرف حساب"),   QStringLiteral("نوع"),   QStringLiteral("تاریخ"),
                             QStringLiteral("#")};

TEST_F(PdfExchangeReport, TableReadsLeftToRightFromFinalPriceToRowNumber) {
    Json full = entry("AccSell", "S1", "R1", 2.5);
    full["price"] = 1234.5;
    full["totalPrice"] = 3086.25;
    full["discount"] = 86.254;
    full["finalPrice"] = 3000;
    Json bare = Json::object(); // every field absent
    Json oddUnit = entry("AccBuy", "B1", "R3", 1);
    oddUnit["unit"] = "BOX";
    oddUnit["personName"] = "شرکت: الف/ب";
    const PdfDocument doc = build(goods(Json::array({full, bare, oddUnit})));
    const auto rows = tableRows(doc);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].texts(), kTitles);
    EXPECT_EQ(rows[0].fill, kPurple);
    for (const PdfItem& title : rows[0].cells) {
        EXPECT_EQ(title.weight, PdfWeight::Bold);
        EXPECT_EQ(title.size, 8.5);
        EXPECT_EQ(title.color.rgba(), kWhite);
    }
    EXPECT_EQ(rows[1].texts(), (QStringList{"3,000", "86.25", "3,086.25", "1,234.5", "عدد", kMinus + "2.5",
                                            "علی", "فروش #7", "1403/05/10", "1"}));
    EXPECT_EQ(rows[2].texts(), (QStringList{"0", "0", "0", "0", "", "+0", "—", "— #", "—", "2"}));
    EXPECT_EQ(rows[3].texts(), (QStringList{"1,000", "0", "1,000", "1,000", "BOX", "+1", "شرکت: الف/ب",
                                            "خرید #7", "1403/05/10", "3"}));
    // Bold: final price, quantity and row number; everything else regular.
    const std::vector<int> bold = {0, 5, 9};
    for (int c = 0; c < 10; ++c) {
        const bool isBold = std::find(bold.begin(), bold.end(), c) != bold.end();
        EXPECT_EQ(rows[1].cells[c].weight, isBold ? PdfWeight::Bold : PdfWeight::Regular) << c;
        EXPECT_EQ(rows[1].cells[c].size, 8);
    }
}

TEST_F(PdfExchangeReport, EachMovementShowsItsDirectionKindAndLinkCheck) {
    struct Case {
        const char* name;
        Json entry;
        QString kind;
        QString quantity;
        QRgb direction; // quantity and date, colour mode
        bool broken;
    };
    Json noLink = entry("AccSell", "S1", "", 1);
    Json noInvoiceTag = entry("AccSell", "", "R1", 1);
    Json noMode = entry("AccSell", "S1", "R1", 1);
    noMode.erase("mode");
    const Case cases[] = {
        {"sell", entry("AccSell", "S1", "R1", 3), "فروش #7", kMinus + "3", kRed, false},
        {"buy return", entry("AccBuyReturn", "BR1", "R5", 2), "برگشت خرید #7", kMinus + "2", kRed, false},
        {"buy", entry("AccBuy", "B1", "R3", 4), "خرید #7", "+4", kGreen, false},
        {"sell return", entry("AccSellReturn", "SR1", "R4", 1.5), "برگشت فروش #7", "+1.5", kGreen, false},
        {"unknown mode", entry("Transfer", "S1", "R1", 5), "— #7", "+5", kGreen, true},
        {"absent mode", noMode, "— #7", "+1", kGreen, true},
        {"deleted invoice", entry("AccSell", "GONE", "R1", 1), "فروش #7", kMinus + "1", kRed, true},
        {"row gone from its invoice", entry("AccBuy", "B1", "R9", 1), "خرید #7", "+1", kGreen, true},
        {"invoice of another kind", entry("AccBuy", "S1", "R1", 1), "خرید #7", "+1", kGreen, true},
        {"empty link", noLink, "فروش #7", kMinus + "1", kRed, true},
        {"empty invoice tag", noInvoiceTag, "فروش #7", kMinus + "1", kRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool color : {true, false}) {
            const auto rows = tableRows(build(goods(Json::array({c.entry})), color));
            ASSERT_EQ(rows.size(), 2u);
            const DrawnRow& row = rows[1];
            ASSERT_EQ(row.cells.size(), 10u);
            const PdfItem& quantity = row.cells[5];
            const PdfItem& kind = row.cells[7];
            const PdfItem& date = row.cells[8];
            EXPECT_EQ(kind.text, c.kind);
            EXPECT_EQ(quantity.text, c.quantity);
            const QRgb direction = color ? c.direction : kGrey;
            EXPECT_EQ(quantity.color.rgba(), direction) << color;
            EXPECT_EQ(date.color.rgba(), direction) << color;
            // A failed check is red in both modes.
            EXPECT_EQ(kind.color.rgba(), c.broken ? kRed : direction) << color;
            EXPECT_EQ(row.fill, c.broken ? (color ? kBrokenColor : kBrokenGrey) : kWhite) << color;
            for (int other : {0, 1, 2, 3, 4, 6, 9})
                EXPECT_EQ(row.cells[other].color.rgba(), kBlack) << other;
        }
    }
}

TEST_F(PdfExchangeReport, RowsAlternateAroundAFailedLinkAndKeepTheStoredOrder) {
    // Dates out of order on purpose: the history sorts them, the document must not.
    const Json exchange = Json::array({
        entry("AccBuy", "B1", "R3", 1, noonOf(2024, 7, 20)),
        entry("AccSell", "S1", "R1", 1, noonOf(2024, 6, 1)),
        entry("AccSell", "GONE", "R1", 1, noonOf(2024, 7, 30)),
        entry("AccSell", "S1", "R2", 1, 0),
        entry("AccSellReturn", "SR1", "R4", 1, noonOf(2024, 3, 21)),
    });
    const auto rows = tableRows(build(goods(exchange)));
    ASSERT_EQ(rows.size(), 6u);
    const QRgb fills[] = {kWhite, kStripe, kBrokenColor, kStripe, kWhite};
    const QString dates[] = {"1403/04/30", "1403/03/12", "1403/05/09", "—", "1403/01/02"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i + 1].fill, fills[i]) << i;
        EXPECT_EQ(rows[i + 1].cells[9].text, QString::number(i + 1));
        EXPECT_EQ(rows[i + 1].cells[8].text, dates[i]) << i;
    }
}

TEST_F(PdfExchangeReport, SummaryBarCountsAndStockCells) {
    const Json mixed = Json::array({entry("AccSell", "S1", "R1", 3), entry("AccBuyReturn", "BR1", "R5", 1.25),
                                    entry("AccBuy", "B1", "R3", 10), entry("AccSellReturn", "SR1", "R4", 0.1),
                                    entry("Other", "", "", 0.2)});
    struct Case {
        const char* name;
        Json product;
        std::vector<std::pair<QString, QString>> cells; // label, value; left to right
        QString title;
    };
    const Case cases[] = {
        {"goods without movements",
         goods(Json::array()),
         {{"تعداد تراکنش", "0"}, {"فروش", "0"}, {"خرید", "0"}, {"موجودی پایه", "10"}, {"موجودی فعلی", "10"}},
         "گزارش کالا"},
        {"goods with every kind",
         goods(mixed),
         {{"تعداد تراکنش", "5"},
          {"فروش", "4.25"},
          {"خرید", "10.3"},
          {"موجودی پایه", "10"},
          {"موجودی فعلی", "15.85"}},
         "گزارش کالا"},
        {"service",
         goods(mixed, Json{{"Type", "service"}}),
         {{"تعداد تراکنش", "5"}, {"فروش", "4.25"}, {"خرید", "10.3"}},
         "گزارش خدمت"},
        {"stock not tracked",
         goods(Json::array(), Json{{"TrackStock", false}}),
         {{"تعداد تراکنش", "0"}, {"فروش", "0"}, {"خرید", "0"}},
         "گزارش کالا"},
        // "Stock" counts every entry: without a base of its own the record's
        // opening stock is what was there before them, not its stock now.
        {"no base of its own",
         goods(mixed, Json{{"BaseStock", nullptr}, {"Stock", 9}}),
         {{"تعداد تراکنش", "5"},
          {"فروش", "4.25"},
          {"خرید", "10.3"},
          {"موجودی پایه", "3.15"},
          {"موجودی فعلی", "9"}},
         "گزارش کالا"},
        {"no base, no movements",
         goods(Json::array(), Json{{"BaseStock", nullptr}, {"Stock", 4}}),
         {{"تعداد تراکنش", "0"}, {"فروش", "0"}, {"خرید", "0"}, {"موجودی پایه", "4"}, {"موجودی فعلی", "4"}},
         "گزارش کالا"},
        {"nothing stored",
         goods(Json::array(), Json{{"BaseStock", nullptr}, {"Stock", nullptr}, {"Exchange", nullptr}}),
         {{"تعداد تراکنش", "0"}, {"فروش", "0"}, {"خرید", "0"}, {"موجودی پایه", "0"}, {"موجودی فعلی", "0"}},
         "گزارش کالا"},
    };
    const QRgb colours[] = {0xFF7B1FA2, 0xFFC62828, 0xFF2E7D32, 0xFF1565C0, 0xFF00838F};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool color : {true, false}) {
            const PdfDocument doc = build(c.product, color);
            const auto cells = summaryCells(doc);
            ASSERT_EQ(cells.size(), c.cells.size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                EXPECT_EQ(cells[i].label, c.cells[i].first) << i;
                EXPECT_EQ(cells[i].value, c.cells[i].second) << i;
                EXPECT_EQ(cells[i].fill, color ? colours[i] : kGrey) << i;
            }
            const PdfItem* title = findText(doc, c.title);
            ASSERT_TRUE(title);
            EXPECT_EQ(title->weight, PdfWeight::Bold);
        }
    }
}

TEST_F(PdfExchangeReport, HeaderNamesTheProductItsNumberAndCategory) {
    await(Database::productCTRL().write(QStringLiteral("ProductCategories"),
                                        Json{{"A", Json{{"Name", "ابزار"}, {"Key", "A"}, {"Order", 0}}}}));
    struct Case {
        const char* name;
        Json extra;
        QString nameLine;
        std::optional<QString> infoLine;
        QString title;
    };
    const Case cases[] = {
        {"number and category", Json{{"CategoryTag", "A"}}, "میز", QStringLiteral("#3 | ابزار | کالا"),
         "گزارش کالا"},
        {"category gone: its tag", Json{{"ID", nullptr}, {"CategoryTag", "GONE"}}, "میز",
         QStringLiteral("GONE | کالا"), "گزارش کالا"},
        {"a service", Json{{"ID", 5}, {"Type", "service"}}, "میز", QStringLiteral("#5 | خدمت"), "گزارش خدمت"},
        {"type absent", Json{{"Type", nullptr}}, "میز", QStringLiteral("#3 | کالا"), "گزارش کالا"},
        {"neither number nor category", Json{{"ID", nullptr}, {"CategoryTag", ""}}, "میز", std::nullopt,
         "گزارش کالا"},
        {"no name", Json{{"Name", nullptr}}, "", QStringLiteral("#3 | کالا"), "گزارش کالا"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfDocument doc = build(goods(Json::array(), c.extra));
        std::vector<PdfItem> inBand;
        const PdfItem& band = doc.items().front();
        ASSERT_EQ(band.kind, PdfItemKind::Box);
        EXPECT_EQ(band.fill.rgba(), kPurple);
        EXPECT_EQ(band.radius, 6);
        for (const PdfItem& t : textsOf(doc))
            if (band.rect.contains(t.origin)) inBand.push_back(t);
        std::sort(inBand.begin(), inBand.end(), [](const PdfItem& a, const PdfItem& b) {
            return a.origin.x() != b.origin.x() ? a.origin.x() < b.origin.x() : a.origin.y() < b.origin.y();
        });
        QStringList texts;
        for (const PdfItem& t : inBand) {
            texts << t.text;
            EXPECT_EQ(t.color.rgba(), kWhite);
        }
        QStringList expected = {"تاریخ چاپ:", "1403/05/12", c.nameLine};
        if (c.infoLine) expected << *c.infoLine;
        expected << c.title;
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(PdfExchangeReport, BlackAndWhiteKeepsOnlyTheTitleRowAndFailedKindsInColour) {
    const Json exchange = Json::array(
        {entry("AccSell", "S1", "R1", 3), entry("AccBuy", "GONE", "R3", 1), entry("AccBuy", "B1", "R3", 2)});
    const PdfDocument doc = build(goods(exchange), false);
    int purple = 0, red = 0;
    for (const PdfItem& item : doc.items()) {
        for (const QColor& c : {item.color, item.fill}) {
            if (!c.isValid()) continue;
            const QRgb rgb = c.rgba();
            if (rgb == kPurple) {
                ++purple;
                EXPECT_EQ(item.kind, PdfItemKind::Box);
                EXPECT_EQ(item.radius, 0);
            } else if (rgb == kRed) {
                ++red;
                EXPECT_EQ(item.text, QStringLiteral("خرید #7"));
            } else {
                EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue())
                    << item.text.toStdString() << " " << std::hex << rgb;
            }
        }
    }
    EXPECT_EQ(purple, 1);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(doc.items().front().fill.rgba(), kGrey);
}

TEST_F(PdfExchangeReport, LongTablesFlowOnWithoutRepeatingTitlesOrPageNumbers) {
    Json exchange = Json::array();
    for (int i = 0; i < 60; ++i)
        exchange.push_back(entry(i % 2 ? "AccSell" : "AccBuy", i % 2 ? "S1" : "B1", i % 2 ? "R1" : "R3", 1));
    const PdfDocument doc = build(goods(exchange));
    ASSERT_GT(doc.pageCount(), 1);
    int titles = 0;
    for (const PdfItem& t : textsOf(doc)) {
        if (t.text == kTitles.front()) ++titles;
        EXPECT_FALSE(t.text.contains(QStringLiteral("صفحه")));
    }
    EXPECT_EQ(titles, 1);
    // Later pages hold table rows only, each whole inside the margins.
    const auto rows = tableRows(doc);
    EXPECT_EQ(rows.size(), 61u);
    for (const PdfItem& box : doc.items()) {
        if (box.kind != PdfItemKind::Box) continue;
        EXPECT_GE(box.rect.top(), doc.format().top - 0.01);
        EXPECT_LE(box.rect.bottom(), doc.format().height - doc.format().bottom + 0.01);
        if (box.page > 0) {
            EXPECT_EQ(box.radius, 0);
        }
    }
}

TEST_F(PdfExchangeReport, SavedFileIsNamedAfterTheProductAndReadsInStoredOrder) {
    struct Case {
        Json name;
        QString file;
    };
    const Case cases[] = {
        {Json(), QStringLiteral("گزارش_کالا_1403-05-12.pdf")},
        {Json("میز/بزرگ: \"چوبی\""), QStringLiteral("گزارش_میز_بزرگ_ _چوبی__1403-05-12.pdf")},
    };
    const QString folder = QDir(folders->documents()).filePath(QStringLiteral("Accounting/Reports"));
    for (const Case& c : cases) {
        const Json exchange = Json::array({entry("AccSell", "S1", "R1", 3, noonOf(2024, 7, 30)),
                                           entry("AccBuy", "B1", "R3", 12, noonOf(2024, 5, 1))});
        const PdfOutput out =
            Service::generate(true, true, PdfPageFormat::a5(), goods(exchange, Json{{"Name", c.name}}));
        EXPECT_EQ(out.path, folder + QLatin1Char('/') + c.file);
        EXPECT_EQ(out.format, PdfPageFormat::a5().turned(true));
        QFile saved(out.path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), out.bytes);
        const pdftools::Info info = pdftools::info(out.path);
        EXPECT_EQ(info.pages, 1);
        EXPECT_GT(info.width, info.height);
        const QString text = pdftools::text(out.path);
        EXPECT_LT(text.indexOf(QStringLiteral("1403/05/09")), text.indexOf(QStringLiteral("1403/02/12")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("صفحه")));
        std::vector<QString> fonts;
        for (const pdftools::FontRow& f : pdftools::fonts(out.path))
            fonts.push_back(f.name.section('+', -1));
        std::sort(fonts.begin(), fonts.end());
        EXPECT_EQ(fonts,
                  (std::vector<QString>{"Vazirmatn-FD-Bold", "Vazirmatn-FD-Light", "Vazirmatn-FD-Regular"}));
    }
}

// Pictures of the document for the docs, in both colour modes (A5 landscape).
TEST_F(PdfExchangeReport, RendersPicturesInBothModes) {
    await(Database::productCTRL().write(QStringLiteral("ProductCategories"),
                                        Json{{"A", Json{{"Name", "مبلمان"}, {"Key", "A"}, {"Order", 0}}}}));
    Json exchange = Json::array({
        entry("AccBuy", "B1", "R3", 20, noonOf(2024, 4, 10)),
        entry("AccSell", "S1", "R1", 3, noonOf(2024, 5, 2)),
        entry("AccSellReturn", "SR1", "R4", 1, noonOf(2024, 5, 9)),
        entry("AccSell", "GONE", "R8", 2, noonOf(2024, 6, 14)),
        entry("AccBuyReturn", "BR1", "R5", 1.5, noonOf(2024, 7, 1)),
        entry("AccSell", "S1", "R2", 4, noonOf(2024, 7, 28)),
    });
    exchange[1]["personName"] = "فروشگاه نیکان";
    exchange[1]["discount"] = 500;
    exchange[1]["finalPrice"] = 2500;
    exchange[4]["personName"] = "پخش البرز";
    const Json product =
        goods(exchange, Json{{"CategoryTag", "A"}, {"Name", "میز ناهارخوری چوبی"}, {"ID", 1042}});
    const QString gallery = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(gallery);
    for (bool color : {true, false}) {
        const PdfOutput out = Service::generate(color, true, PdfPageFormat::a5(), product);
        const QString stem = gallery + (color ? QStringLiteral("/pdf-product-movements-color")
                                              : QStringLiteral("/pdf-product-movements-bw"));
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                         QStringLiteral("-singlefile"), out.path, stem});
        QImage image(stem + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), image.height());
    }
}

} // namespace movesdoc
