// The person ledger document on its drawn list: the table read row by row
// and column by column from the left (balance, credit, debit, description,
// date, row number), its colours in both modes, the header and summary, the
// pages; the saved file's name and text; and the final balance on generated
// books against the balance index.
#include "PdfTools.h"

#include "PersonBalanceBooks.h"
#include "core/Units.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfPersonLedgerService.h"
#include "persons/PersonLedger.h"
#include "platform/testing/FakeClock.h"
#include "rates/CurrencyConverter.h"
#include "reports/PersonBalances.h"
#include "storage/Jalali.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <array>
#include <gtest/gtest.h>

namespace {

using L = PdfPersonLedgerService;
constexpr std::array<double, 6> kLedgerShares = {3.5, 3.0, 3.0, 5.5, 2.0, 0.7};

std::int64_t ledgerMoment(int y, int m, int d, int hour = 12) {
    return Jalali::startOfDay(*Jalali::make(y, m, d)).toMSecsSinceEpoch() + hour * 3600000LL;
}

Json ledgerVoucher(const char* tag, Json price, const char* date, const char* type = "Cash") {
    return Json::object({{"voucherTag", tag}, {"voucherType", type}, {"date", date}, {"price", std::move(price)},
                         {"personTag", "A"}});
}

Json ledgerInvoice(const char* tag, int id, double value, std::int64_t created, Json items = Json::array(),
                   const char* unit = "IRT") {
    return Json::object({{"Tag", tag}, {"ID", id}, {"BuyerTag", "A"}, {"CreateDate", created}, {"FinalValue", value},
                         {"FactorMoneyUnit", unit}, {"Items", std::move(items)}});
}

Json ledgerPerson(double opening = 0, const char* name = "Ali", const char* family = "Rezaei", Json id = "7") {
    return Json::object({{"Tag", "A"}, {"ID", std::move(id)}, {"Name", name}, {"Family", family},
                         {"StartBalance", opening}, {"StartBalanceCurrency", "IRT"}});
}

// One table row as drawn: per column from the left its texts in reading
// order (right to left), the colour of its first text, and the fills.
struct DrawnRow {
    int page = 0;
    double centre = 0;
    std::array<QString, 6> cells;
    std::array<QColor, 6> colors;
    std::array<PdfWeight, 6> weights{};
    QColor fill;                     // the full-width fill, white when none
    std::array<QColor, 6> cellFills; // a fill of the column alone
};

class PdfPersonLedgerTest : public BooksFixture {
  protected:
    // 1403/05/12 at noon.
    std::unique_ptr<FakeClock> clock;
    void SetUp() override {
        BooksFixture::SetUp();
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0)));
    }
    void TearDown() override {
        clock.reset();
        BooksFixture::TearDown();
    }
    static void set(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
    static PersonLedger::Ledger ledgerOf(const Json& person, CurrencyConverter converter = CurrencyConverter()) {
        return PersonLedger::_buildLedger(person, converter);
    }
    static PdfDocument build(const Json& person, const PersonLedger::Ledger& ledger, bool color = true,
                             bool items = false, bool summary = true, const QString& group = QString()) {
        return L::build(color, group, true, PdfPageFormat::a5(), person, items, summary, ledger);
    }

    static double tableLeft(const PdfDocument& doc) { return doc.format().left; }
    static double tableWidth(const PdfDocument& doc) { return doc.format().width - doc.format().left - doc.format().right; }
    static int columnAt(const PdfDocument& doc, double x) {
        double edge = tableLeft(doc);
        for (int c = 0; c < 6; ++c) {
            edge += tableWidth(doc) * kLedgerShares[c] / 17.7;
            if (x < edge) return c;
        }
        return 5;
    }

    // The table's rows, top to bottom over every page: the texts from the
    // column titles down, grouped by their middle line.
    static std::vector<DrawnRow> tableRows(const PdfDocument& doc) {
        const PdfItem* head = nullptr;
        for (const PdfItem& item : doc.items())
            if (item.kind == PdfItemKind::Text && item.text == QStringLiteral("ردیف")) head = &item;
        if (!head) return {};
        std::vector<DrawnRow> rows;
        for (int page = head->page; page < doc.pageCount(); ++page) {
            std::vector<PdfItem> texts;
            for (const PdfItem& item : doc.itemsOn(page))
                if (item.kind == PdfItemKind::Text && (page > head->page || item.rect.center().y() > head->rect.top()))
                    texts.push_back(item);
            std::sort(texts.begin(), texts.end(), [](const PdfItem& a, const PdfItem& b) {
                return a.rect.center().y() < b.rect.center().y();
            });
            std::vector<std::vector<PdfItem>> groups;
            for (const PdfItem& t : texts) {
                if (groups.empty() || t.rect.center().y() - groups.back().front().rect.center().y() > 3) groups.emplace_back();
                groups.back().push_back(t);
            }
            for (auto& group : groups) {
                DrawnRow row;
                row.page = page;
                row.centre = group.front().rect.center().y();
                std::sort(group.begin(), group.end(),
                          [](const PdfItem& a, const PdfItem& b) { return a.rect.center().x() > b.rect.center().x(); });
                for (const PdfItem& t : group) {
                    const int c = columnAt(doc, t.rect.center().x());
                    if (row.cells[c].isEmpty()) {
                        row.colors[c] = t.color;
                        row.weights[c] = t.weight;
                        row.cells[c] = t.text;
                    } else {
                        row.cells[c] += QLatin1Char(' ') + t.text;
                    }
                }
                row.fill = QColor(Qt::white);
                for (const PdfItem& box : doc.itemsOn(page)) {
                    if (box.kind != PdfItemKind::Box || !box.fill.isValid()) continue;
                    if (!box.rect.contains(QPointF(box.rect.center().x(), row.centre))) continue;
                    if (std::abs(box.rect.width() - tableWidth(doc)) < 0.5) row.fill = box.fill;
                    else if (box.rect.width() > 20) row.cellFills[columnAt(doc, box.rect.center().x())] = box.fill;
                }
                rows.push_back(std::move(row));
            }
        }
        return rows;
    }
    static std::vector<std::array<QString, 6>> cellsOf(const std::vector<DrawnRow>& rows) {
        std::vector<std::array<QString, 6>> out;
        for (const DrawnRow& row : rows) out.push_back(row.cells);
        return out;
    }
    static bool hasText(const PdfDocument& doc, const QString& text) {
        for (const PdfItem& item : doc.items())
            if (item.kind == PdfItemKind::Text && item.text == text) return true;
        return false;
    }
    // The summary bar's cells from the left: value and label.
    static std::vector<std::pair<QString, QString>> summaryOf(const PdfDocument& doc) {
        std::vector<std::pair<QString, QString>> cells;
        for (const PdfItem& box : doc.itemsOn(0)) {
            if (box.kind != PdfItemKind::Box || std::abs(box.radius - 5) > 0.01) continue;
            std::vector<QString> inside;
            for (const PdfItem& t : doc.itemsOn(0))
                if (t.kind == PdfItemKind::Text && box.rect.contains(t.rect.center())) inside.push_back(t.text);
            if (inside.size() == 2) cells.emplace_back(inside[0], inside[1]);
        }
        return cells;
    }
};

using Cells = std::array<QString, 6>;
const Cells kTitles = {QStringLiteral("مانده"), QStringLiteral("بستانکار"), QStringLiteral("بدهکار"),
                       QStringLiteral("شرح"), QStringLiteral("تاریخ"), QStringLiteral("ردیف")};

TEST_F(PdfPersonLedgerTest, OpeningBalancesAndAnEmptyLedger) {
    struct Case {
        double opening;
        std::vector<Cells> rows;
        QRgb finalFill;
        QString summaryLabel;
    };
    const QString dash = QStringLiteral("---");
    const QString opening = QStringLiteral("مانده اول دوره");
    const QString sum = QStringLiteral("جمع ستون‌ها");
    const Case cases[] = {
        {0, {kTitles, {QStringLiteral("تسویه"), "0", "0", sum, dash, ""}}, 0xFF00838F, QStringLiteral("تسویه")},
        {1000,
         {kTitles, {"1,000", "", "1,000", opening, dash, ""}, {"1,000", "0", "1,000", sum, dash, ""}},
         0xFFC62828, QStringLiteral("مانده بدهکار")},
        {-500,
         {kTitles, {"500", "500", "", opening, dash, ""}, {"500", "500", "0", sum, dash, ""}},
         0xFF388E3C, QStringLiteral("مانده بستانکار")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        const Json person = ledgerPerson(c.opening);
        const PdfDocument doc = build(person, ledgerOf(person));
        const std::vector<DrawnRow> rows = tableRows(doc);
        EXPECT_EQ(cellsOf(rows), c.rows);
        EXPECT_EQ(rows.back().cellFills[0], QColor::fromRgba(c.finalFill));
        EXPECT_EQ(rows.back().cellFills[1], QColor::fromRgba(0xFF388E3C));
        EXPECT_EQ(rows.back().cellFills[2], QColor::fromRgba(0xFFC62828));
        if (c.opening != 0) {
            EXPECT_EQ(rows[1].fill, QColor::fromRgba(0xFFEEEEEE));
            EXPECT_EQ(rows[1].colors[0], QColor::fromRgba(c.opening > 0 ? 0xFFC62828 : 0xFF388E3C));
            EXPECT_EQ(rows[1].colors[3], QColor::fromRgba(0xFF757575));
            EXPECT_EQ(rows[1].weights[3], PdfWeight::Bold);
        }
        const auto summary = summaryOf(doc);
        ASSERT_EQ(summary.size(), 6u);
        EXPECT_EQ(summary[0], std::make_pair(L::_fmt(std::abs(c.opening)), c.summaryLabel));
        EXPECT_EQ(summary[5], std::make_pair(QStringLiteral("0"), QStringLiteral("تعداد تراکنش")));
        for (int i = 1; i < 5; ++i) EXPECT_EQ(summary[std::size_t(i)].first, QStringLiteral("0"));
    }
}

class PdfPersonLedgerBooks : public PdfPersonLedgerTest {
  protected:
    // A receipt with an unreadable date, a receipt on the day of a sell
    // invoice (earlier in the day), the invoice with two rows, a payment that
    // settles the account.
    void SetUp() override {
        PdfPersonLedgerTest::SetUp();
        set(Database::transferCTRL(), "ReceiptList",
            Json::array({ledgerVoucher("R0", "300", "1403/13/01"), ledgerVoucher("R1", "2,000", "1403/05/10")}));
        set(Database::transferCTRL(), "PaymentList", Json::array({ledgerVoucher("P1", "300", "1403/05/11")}));
        const Json rows = Json::array(
            {Json::object({{"Product", "نان"}, {"Quantity", 2}, {"Unit", "KG"}, {"Final Price", 1500}, {"Note", "تازه"}}),
             Json::object({{"Product", "شیر"}, {"Quantity", 1.5}, {"finalPrice", 500}})});
        set(Database::sellCTRL(), "AccSellFactorsList", Json::array({ledgerInvoice("S1", 12, 2000, ledgerMoment(1403, 5, 10), rows)}));
    }
};

TEST_F(PdfPersonLedgerBooks, EntriesInDateOrderWithTheirRunningBalance) {
    const Json person = ledgerPerson();
    const PersonLedger::Ledger ledger = ledgerOf(person);
    const QString sum = QStringLiteral("جمع ستون‌ها");
    const Cells r0 = {QStringLiteral("300 (بس)"), "300", "", QStringLiteral("دریافت نقدی"), "---", "1"};
    const Cells r1 = {QStringLiteral("2,300 (بس)"), "2,000", "", QStringLiteral("دریافت نقدی"), "1403/05/10", "2"};
    const Cells s1 = {QStringLiteral("300 (بس)"), "", "2,000", QStringLiteral("فاکتور فروش  #12"), "1403/05/10", "3"};
    const Cells p1 = {QStringLiteral("0 (بس)"), "", "300", QStringLiteral("پرداخت نقدی"), "1403/05/11", "4"};
    const Cells totals = {QStringLiteral("تسویه"), "2,300", "2,300", sum, "---", ""};
    const Cells item1 = {"", "", "1,500", QStringLiteral("نان • تعداد: 2 (کیلوگرم) • تازه"), "", ""};
    const Cells item2 = {"", "", "500", QStringLiteral("شیر • تعداد: 1.5"), "", ""};
    struct Case {
        bool items;
        std::vector<Cells> rows;
    };
    const Case cases[] = {{false, {kTitles, r0, r1, s1, p1, totals}},
                          {true, {kTitles, r0, r1, s1, item1, item2, p1, totals}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        const PdfDocument doc = build(person, ledger, true, c.items);
        const std::vector<DrawnRow> rows = tableRows(doc);
        ASSERT_EQ(cellsOf(rows), c.rows);
        // Tints on the 1st and 3rd entries, white between; items by side.
        EXPECT_EQ(rows[0].fill, QColor::fromRgba(0xFF757575));
        EXPECT_EQ(rows[1].fill, QColor::fromRgba(0xFFF3FFF3));
        EXPECT_EQ(rows[2].fill, QColor(Qt::white));
        EXPECT_EQ(rows[3].fill, QColor::fromRgba(0xFFFFF3F3));
        EXPECT_EQ(rows[1].colors[1], QColor::fromRgba(0xFF388E3C));
        EXPECT_EQ(rows[3].colors[2], QColor::fromRgba(0xFFC62828));
        EXPECT_EQ(rows[3].weights[2], PdfWeight::Bold);
        EXPECT_EQ(rows.back().cellFills[0], QColor::fromRgba(0xFF00838F));
        if (c.items) {
            EXPECT_EQ(rows[4].fill, QColor::fromRgba(0xFFFFEBEE));
            EXPECT_EQ(rows[4].colors[2], QColor::fromRgba(0xFF757575));
            EXPECT_EQ(rows[4].colors[3], QColor::fromRgba(0xFF424242));
        }
        const auto summary = summaryOf(doc);
        const std::vector<std::pair<QString, QString>> expected = {
            {"0", QStringLiteral("تسویه")},           {"300", QStringLiteral("پرداختی")},
            {"2,300", QStringLiteral("دریافتی")},     {"0", QStringLiteral("فاکتور خرید")},
            {"2,000", QStringLiteral("فاکتور فروش")}, {"4", QStringLiteral("تعداد تراکنش")}};
        EXPECT_EQ(summary, expected);
    }
    // The side bar stands at the right of the row's description, red for the debit side.
    const PdfDocument doc = build(person, ledger, true, true);
    int bars = 0;
    for (const PdfItem& item : doc.items())
        if (item.kind == PdfItemKind::Box && std::abs(item.rect.width() - 2) < 0.01 && std::abs(item.rect.height() - 10) < 0.01) {
            ++bars;
            EXPECT_EQ(item.fill, QColor::fromRgba(0xFFC62828));
            EXPECT_EQ(columnAt(doc, item.rect.center().x()), 3);
        }
    EXPECT_EQ(bars, 2);
    // Without the summary the bar is gone.
    EXPECT_TRUE(summaryOf(build(person, ledger, true, false, false)).empty());
}

TEST_F(PdfPersonLedgerBooks, BlackAndWhiteIsGreysOnly) {
    const Json person = ledgerPerson(1000);
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 60000}});
    set(Database::buyCTRL(), "AccBuyFactorsList",
        Json::array({ledgerInvoice("B1", 3, 5, ledgerMoment(1403, 5, 1), Json::array({Json::object({{"Final Price", 5}})}), "USD")}));
    const PersonLedger::Ledger ledger = ledgerOf(person, converter);
    for (const bool color : {false, true}) {
        const PdfDocument doc = build(person, ledger, color, true, true, QStringLiteral("Friends"));
        int coloured = 0;
        for (const PdfItem& item : doc.items()) {
            for (const QColor& c : {item.color, item.fill}) {
                if (!c.isValid()) continue;
                const bool grey = c.red() == c.green() && c.green() == c.blue();
                if (!color) {
                    EXPECT_TRUE(grey) << item.text.toStdString() << " " << c.name().toStdString();
                }
                coloured += grey ? 0 : 1;
            }
        }
        if (color) {
            EXPECT_GT(coloured, 10);
        }
    }
}

// The pages as a reader sees them: black and white renders in greys only.
// With TOVINEL_SCREENS_DIR set, the two pictures of the documentation are
// written there.
TEST_F(PdfPersonLedgerBooks, RenderedPagesInBothModes) {
    set(Database::buyCTRL(), "AccBuyFactorsList",
        Json::array({ledgerInvoice("B1", 5, 10, ledgerMoment(1403, 5, 4),
                                   Json::array({Json::object({{"Product", "کاغذ A4"}, {"Quantity", 4}, {"Unit", "PCS"}, {"Final Price", 10}})}),
                                   "USD")}));
    const Json person = ledgerPerson(1000);
    const PersonLedger::Ledger ledger = ledgerOf(person, CurrencyConverter(QStringLiteral("IRT"), {{"USD", 61000}}));
    const QString screens = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    for (const bool color : {true, false}) {
        SCOPED_TRACE(color);
        const PdfOutput out = L::generate(color, QStringLiteral("مشتریان"), true, PdfPageFormat::a5(), person, true, true, ledger);
        const QString stem = QFileInfo(out.path).absolutePath() + (color ? QStringLiteral("/color") : QStringLiteral("/bw"));
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                         QStringLiteral("-singlefile"), out.path, stem});
        QImage image(stem + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), image.height());
        int coloured = 0, dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
                dark += qRed(p) < 128;
            }
        EXPECT_GT(dark, 500);
        if (color) {
            EXPECT_GT(coloured, 1000);
        } else {
            EXPECT_EQ(coloured, 0);
        }
        if (!screens.isEmpty()) {
            const QString target = screens + (color ? QStringLiteral("/pdf-person-ledger-color.png")
                                                    : QStringLiteral("/pdf-person-ledger-bw.png"));
            QFile::remove(target);
            EXPECT_TRUE(QFile::copy(stem + QStringLiteral(".png"), target));
        }
    }
}

TEST_F(PdfPersonLedgerTest, HeaderLinesAndTheConversionNote) {
    struct Case {
        Json id;
        QString group;
        std::optional<QString> line;
    };
    const Case cases[] = {
        {"7", QStringLiteral("Friends"), QStringLiteral("کد شخص: 7  |  گروه: Friends")},
        {"", QStringLiteral("Friends"), QStringLiteral("Friends")},
        {7, QString(), QStringLiteral("کد شخص: 7")},
        {"", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        const Json person = ledgerPerson(0, "Ali", "Rezaei", c.id);
        const PdfDocument doc = build(person, ledgerOf(person), true, false, true, c.group);
        // The header block is drawn first.
        const QRectF header = doc.items().front().rect;
        EXPECT_EQ(doc.items().front().fill, QColor::fromRgba(0xFF757575));
        std::vector<QString> lightEight;
        for (const PdfItem& item : doc.itemsOn(0))
            if (item.kind == PdfItemKind::Text && item.weight == PdfWeight::Light && std::abs(item.size - 8) < 0.01 &&
                header.contains(item.rect.center()))
                lightEight.push_back(item.text);
        EXPECT_EQ(lightEight, c.line ? std::vector<QString>{*c.line} : std::vector<QString>{});
        EXPECT_TRUE(hasText(doc, QStringLiteral("Ali Rezaei")));
        EXPECT_TRUE(hasText(doc, QStringLiteral("گزارش حساب شخص")));
        EXPECT_TRUE(hasText(doc, QStringLiteral("1403/05/12")));
    }
    // The note only when something was converted.
    const QString note = QStringLiteral("مبالغ به ") + Database::moneyUnitName("IRT") + QStringLiteral(" (نرخ فعلی)");
    const Json person = ledgerPerson();
    EXPECT_FALSE(hasText(build(person, ledgerOf(person)), note));
    set(Database::sellCTRL(), "AccSellFactorsList", Json::array({ledgerInvoice("S1", 1, 10, 1000, Json::array(), "USD")}));
    EXPECT_TRUE(hasText(build(person, ledgerOf(person, CurrencyConverter("IRT", {{"USD", 60000}}))), note));
}

// The rows of a dollar invoice are converted as its total is, and the
// voucher prices come from the ledger, which reads Persian digits too.
TEST_F(PdfPersonLedgerTest, AmountsAreTheLedgersOwn) {
    set(Database::sellCTRL(), "AccSellFactorsList",
        Json::array({ledgerInvoice("S1", 4, 10, ledgerMoment(1403, 5, 1),
                                   Json::array({Json::object({{"Product", "P"}, {"Quantity", 1}, {"Final Price", 10}})}), "USD")}));
    set(Database::transferCTRL(), "ReceiptList",
        Json::array({ledgerVoucher("R1", "1,250,000", "1403/05/02"), ledgerVoucher("R2", "۱,۲۵۰,۰۰۰", "1403/05/03")}));
    const Json person = ledgerPerson();
    const std::vector<DrawnRow> rows =
        tableRows(build(person, ledgerOf(person, CurrencyConverter("IRT", {{"USD", 61000}})), true, true));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].cells[2], QStringLiteral("610,000"));
    EXPECT_EQ(rows[2].cells[2], QStringLiteral("610,000")); // the invoice's row
    EXPECT_EQ(rows[3].cells[1], QStringLiteral("1,250,000"));
    EXPECT_EQ(rows[4].cells[1], QStringLiteral("1,250,000"));
    EXPECT_EQ(rows[5].cells[1], QStringLiteral("2,500,000"));
    EXPECT_EQ(rows[5].cells[0], QStringLiteral("1,890,000"));
}

// A bounced or voided cheque is not in the ledger, so not in the document.
TEST_F(PdfPersonLedgerTest, ChequesFollowTheLedger) {
    // A bounced or voided cheque is listed with its status and its amount in
    // the description; it changes neither the balance nor the totals.
    const struct {
        const char* status;
        bool moves;
        const char* description;
    } cases[] = {{"pending", true, "دریافت چک"},
                 {"cleared", true, "دریافت چک"},
                 {"bounced", false, "دریافت چک (برگشتی, 700)"},
                 {"void", false, "دریافت چک (باطل‌شده, 700)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Json cheque = ledgerVoucher("C1", "700", "1403/05/02", "Check");
        cheque["checkStatus"] = c.status;
        set(Database::transferCTRL(), "ReceiptList", Json::array({cheque}));
        const Json person = ledgerPerson();
        const PersonLedger::Ledger ledger = ledgerOf(person);
        const std::vector<DrawnRow> rows = tableRows(build(person, ledger));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].cells[3], QString::fromUtf8(c.description));
        EXPECT_EQ(rows[1].cells[1], c.moves ? QStringLiteral("700") : QString()); // credit
        EXPECT_EQ(rows.back().cells[0], c.moves ? QStringLiteral("700") : QStringLiteral("تسویه"));
        EXPECT_EQ(rows.back().cells[1], c.moves ? QStringLiteral("700") : QStringLiteral("0"));
    }
}

TEST_F(PdfPersonLedgerTest, SavedUnderThePersonsNameInTheReportsFolder) {
    struct Case {
        const char* name;
        const char* family;
        QString header;
        QString file;
    };
    const Case cases[] = {
        {"Ali", "Rezaei", QStringLiteral("Ali Rezaei"), QStringLiteral("کارتابل_Ali Rezaei_1403-05-12.pdf")},
        {"", "", QStringLiteral("(بدون نام)"), QStringLiteral("کارتابل__1403-05-12.pdf")},
        {"A/B", "C:D", QStringLiteral("A/B C:D"), QStringLiteral("کارتابل_A_B C_D_1403-05-12.pdf")},
    };
    set(Database::sellCTRL(), "AccSellFactorsList", Json::array({ledgerInvoice("S1", 9, 2500, ledgerMoment(1403, 5, 1))}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json person = ledgerPerson(0, c.name, c.family);
        EXPECT_TRUE(hasText(build(person, ledgerOf(person)), c.header));
        const PdfOutput out =
            L::generate(true, QString(), true, PdfPageFormat::a5(), person, false, true, ledgerOf(person));
        EXPECT_EQ(out.fileName(), c.file);
        EXPECT_EQ(QFileInfo(out.path).absolutePath(), QFileInfo(PdfFileWriter::reportsFolder()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(out.path));
        EXPECT_EQ(out.format, PdfPageFormat::a5().turned(true));
        const pdftools::Info info = pdftools::info(out.path);
        EXPECT_EQ(info.pages, 1);
        EXPECT_GT(info.width, info.height);
        const QString text = pdftools::text(out.path);
        EXPECT_TRUE(text.contains(QStringLiteral("2,500"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("گزارش حساب شخص"))) << text.toStdString();
    }
}

// Generated books: every person's document ends on the balance the index
// keeps; a long ledger flows over pages without repeating the column titles.
TEST_F(PdfPersonLedgerTest, GeneratedBooksEndOnTheIndexedBalance) {
    const PersonBalanceBooks::Books books = PersonBalanceBooks::make(6, 500, 300);
    set(Database::sellCTRL(), "AccSellFactorsList", books.sell);
    set(Database::buyCTRL(), "AccBuyFactorsList", books.buy);
    set(Database::sellCTRL(), "AccSellReturnFactorsList", books.sellReturn);
    set(Database::buyCTRL(), "AccBuyReturnFactorsList", books.buyReturn);
    set(Database::transferCTRL(), "ReceiptList", books.receipts);
    set(Database::transferCTRL(), "PaymentList", books.payments);
    const TomanRates rates{{"USD", 61000}, {"EUR", 66000}};
    PersonBalanceIndex index;
    for (const Json& person : books.persons) {
        SCOPED_TRACE(person["Tag"].dump());
        CurrencyConverter forIndex(QStringLiteral("IRT"), rates);
        const double expected = index.balance(person, forIndex);
        const PersonLedger::Ledger ledger = ledgerOf(person, CurrencyConverter(QStringLiteral("IRT"), rates));
        const PdfDocument doc = build(person, ledger);
        const std::vector<DrawnRow> rows = tableRows(doc);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().cells[0], expected == 0 ? QStringLiteral("تسویه") : L::_fmt(std::abs(expected)));
        const auto summary = summaryOf(doc);
        ASSERT_EQ(summary.size(), 6u);
        EXPECT_EQ(summary[0].second, expected > 0   ? QStringLiteral("مانده بدهکار")
                                     : expected < 0 ? QStringLiteral("مانده بستانکار")
                                                    : QStringLiteral("تسویه"));
        EXPECT_EQ(summary[5].first, QString::number(ledger.entries.size()));
        // Every entry numbered once, in order, over however many pages.
        EXPECT_GT(doc.pageCount(), 1);
        int titles = 0, numbered = 0;
        for (const DrawnRow& row : rows) {
            if (row.cells == kTitles) {
                ++titles;
            } else if (!row.cells[5].isEmpty()) {
                EXPECT_EQ(row.cells[5], QString::number(++numbered));
            }
        }
        EXPECT_EQ(titles, 1);
        EXPECT_EQ(numbered, int(ledger.entries.size()));
        for (const PdfItem& item : doc.items()) EXPECT_FALSE(item.text.contains(QStringLiteral("صفحه")));
        // Each page's part of the table has its own rounded frame.
        for (int page = 0; page < doc.pageCount(); ++page) {
            int frames = 0;
            for (const PdfItem& item : doc.itemsOn(page))
                if (item.kind == PdfItemKind::Box && !item.fill.isValid() && std::abs(item.radius - 6) < 0.01 &&
                    std::abs(item.rect.width() - tableWidth(doc)) < 0.01)
                    ++frames;
            EXPECT_EQ(frames, 1) << page;
        }
    }
}

} // namespace
