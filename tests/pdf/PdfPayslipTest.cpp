// The payslip documents on fixture runs: deductions listed only above 0,
// whole-number amounts rounded half away from zero, the identity fields with
// and without a payroll profile, the foot of each page, the payroll list's
// worked days and totals, the empty run, the file names after the month;
// and saved documents read back with poppler's tools.
#include "PdfTools.h"

#include "core/Units.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfPayslipService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using P = PdfPayslipService;

struct SlipClockAndFolders {
    QTemporaryDir dir;
    FixedFolders folders{dir.path()};
    // 1403/07/20 at noon.
    FakeClock clock{QDateTime(QDate(2024, 10, 11), QTime(12, 0))};
    SlipClockAndFolders() { Folders::install(&folders); }
    ~SlipClockAndFolders() { Folders::install(nullptr); }
    QString reports() const { return Folders::current().documents() + QStringLiteral("/Accounting/Reports"); }
};

struct Deductions {
    double insurance = 70000, tax = 5000, loan = 0, advance = 0, other = 0;
};

Json slipJson(const char* tag, const char* name, const char* job, Json earnings, Deductions d = {},
              double employer = 230000) {
    return Json::object({{"PersonTag", tag},
                         {"PersonName", name},
                         {"JobTitle", job},
                         {"Earnings", std::move(earnings)},
                         {"DailyWage", 41152.25},
                         {"HourlyWage", 5611.67},
                         {"InsuranceBase", 1000000.0},
                         {"EmployeeInsurance", d.insurance},
                         {"EmployerInsurance", employer},
                         {"TaxBase", 930000.0},
                         {"Tax", d.tax},
                         {"LoanInstallment", d.loan},
                         {"Advance", d.advance},
                         {"OtherDeduction", d.other},
                         {"Gross", 1.0}});
}

Json earning(const char* label, double amount) {
    return Json::object(
        {{"Key", "base"}, {"Label", label}, {"Amount", amount}, {"Insurable", true}, {"Taxable", true}});
}

Json runJson(Json payslips, Json inputs = Json::object()) {
    return Json::object({{"Tag", "PRL_1"},
                         {"ID", 1},
                         {"Year", 1403},
                         {"Month", 7},
                         {"Currency", "IRT"},
                         {"Status", "draft"},
                         {"Payslips", std::move(payslips)},
                         {"Inputs", std::move(inputs)},
                         {"Payments", Json::array()}});
}

Json twoEmployees() {
    return runJson(
        Json::array({slipJson("A", "علی رضایی", "حسابدار",
                              Json::array({earning("حقوق پایه", 1000000), earning("حق مسکن", 200000)})),
                     slipJson("B", "مریم احمدی", "", Json::array({earning("حقوق پایه", 800000)}),
                              {50000, 0, 0, 0, 0}, 170000)}),
        Json::object({{"A", Json::object({{"WorkedDays", 25}})}}));
}

PayrollRun runOf(const Json& stored) {
    std::optional<PayrollRun> run = PayrollRun::fromJson(stored);
    if (!run) throw std::runtime_error("fixture run does not read");
    return *run;
}

Json personsWithProfile() {
    return Json::array({Json::object({{"Tag", "A"},
                                      {"Name", "علی"},
                                      {"Payroll", Json::object({{"PersonTag", "A"},
                                                                {"NationalId", "0012345678"},
                                                                {"InsuranceNumber", ""},
                                                                {"EmploymentDate", "1400/01/15"}})}}),
                        // A second record of the same tag: the first employee counts.
                        Json::object({{"Tag", "A"}, {"Payroll", Json::object({{"NationalId", "999"}})}}),
                        Json::object({{"Tag", "B"}, {"Name", "مریم"}})});
}

PdfDocument build(const Json& stored, PayslipDocument document, bool color = true,
                  std::optional<std::vector<Payslip>> only = std::nullopt, bool landscape = false) {
    const PayrollRun run = runOf(stored);
    return P(run, std::move(only), document, PdfPageFormat::a4(), landscape, color,
             P::profilesOf(personsWithProfile(), run))
        .buildDocument();
}

std::vector<PdfItem> textsOn(const PdfDocument& doc, int page) {
    std::vector<PdfItem> out;
    for (const PdfItem& i : doc.itemsOn(page))
        if (i.kind == PdfItemKind::Text) out.push_back(i);
    return out;
}

std::optional<PdfItem> find(const PdfDocument& doc, int page, const QString& text) {
    for (const PdfItem& i : textsOn(doc, page))
        if (i.text == text) return i;
    return std::nullopt;
}

// The value printed beside an identity label: the nearest text to its left
// on the same line.
QString valueBeside(const PdfDocument& doc, int page, const QString& label) {
    const std::optional<PdfItem> l = find(doc, page, label + QLatin1Char(':'));
    if (!l) return QStringLiteral("<no label>");
    const PdfItem* best = nullptr;
    std::vector<PdfItem> texts = textsOn(doc, page);
    for (const PdfItem& t : texts)
        if (std::abs(t.rect.center().y() - l->rect.center().y()) < 3 &&
            t.rect.right() <= l->rect.left() + 0.01 && (!best || t.rect.right() > best->rect.right()))
            best = &t;
    return best ? best->text : QStringLiteral("<none>");
}

// A column of the earnings and deductions: its texts under its band, top to
// bottom, each line read from the right ("label amount").
std::vector<QString> columnLines(const PdfDocument& doc, int page, const QString& band) {
    const std::optional<PdfItem> head = find(doc, page, band);
    const std::optional<PdfItem> net = find(doc, page, QStringLiteral("خالص پرداختی"));
    if (!head || !net) return {};
    const double middle = doc.format().width / 2;
    const bool leftColumn = head->rect.center().x() < middle;
    std::vector<PdfItem> inside;
    for (const PdfItem& t : textsOn(doc, page))
        if (t.rect.top() > head->rect.bottom() && t.rect.bottom() < net->rect.top() &&
            (t.rect.center().x() < middle) == leftColumn)
            inside.push_back(t);
    std::sort(inside.begin(), inside.end(), [](const PdfItem& a, const PdfItem& b) {
        if (std::abs(a.rect.center().y() - b.rect.center().y()) > 3)
            return a.rect.center().y() < b.rect.center().y();
        return a.rect.center().x() > b.rect.center().x();
    });
    std::vector<QString> lines;
    double lastY = -100;
    for (const PdfItem& t : inside) {
        if (std::abs(t.rect.center().y() - lastY) > 3) {
            lines.push_back(t.text);
            lastY = t.rect.center().y();
        } else {
            lines.back() += QLatin1Char(' ') + t.text;
        }
    }
    return lines;
}

TEST(PdfPayslipNumbers, WholeNumbersHalfAwayFromZero) {
    const std::pair<double, const char*> cases[] = {
        {1234567.5, "1,234,568"},
        {2.4, "2"},
        {2.5, "3"},
        {-2.5, "-3"},
        {0.4999, "0"},
        {0, "0"},
        {-0.4, "0"},
        {1000000, "1,000,000"},
        {std::nan(""), "0"},
        {0.1 + 0.2 + 0.2, "1"}, // 0.5000000000000001 as a double, 0.5 as a decimal
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(P::_fmt(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(P::_currencyName(runOf(twoEmployees())), Database::moneyUnitName(QStringLiteral("IRT")));
}

TEST(PdfPayslipPage, DeductionsAboveZeroOnlyInTheirOrder) {
    struct Case {
        const char* what;
        Deductions d;
        std::vector<QString> lines;
    };
    const Case cases[] = {
        {"insurance and tax",
         {70000, 5000, 0, 0, 0},
         {QStringLiteral("بیمه سهم کارمند 70,000"), QStringLiteral("مالیات حقوق 5,000"),
          QStringLiteral("جمع 75,000")}},
        {"nothing deducted", {0, 0, 0, 0, 0}, {QStringLiteral("-"), QStringLiteral("جمع 0")}},
        {"every kind, a negative one left out",
         {1, 2, 3, 4, -5},
         {QStringLiteral("بیمه سهم کارمند 1"), QStringLiteral("مالیات حقوق 2"), QStringLiteral("قسط وام 3"),
          QStringLiteral("مساعده 4"), QStringLiteral("جمع 5")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json stored = runJson(Json::array(
            {slipJson("A", "علی رضایی", "حسابدار", Json::array({earning("حقوق پایه", 1000000)}), c.d)}));
        const PdfDocument doc = build(stored, PayslipDocument::payslips);
        EXPECT_EQ(columnLines(doc, 0, QStringLiteral("کسورات")), c.lines);
        EXPECT_EQ(
            columnLines(doc, 0, QStringLiteral("حقوق و مزایا")),
            (std::vector<QString>{QStringLiteral("حقوق پایه 1,000,000"), QStringLiteral("جمع 1,000,000")}));
    }
}

TEST(PdfPayslipPage, AmountsRoundInEveryPartOfBothDocuments) {
    const Json stored = runJson(Json::array({slipJson(
        "A", "علی رضایی", "حسابدار", Json::array({earning("حقوق پایه", 1234567.5), earning("حق مسکن", 2.4)}),
        {1234567.5, 2.4, 0, 0, 0}, 2.4)}));
    const PdfDocument slip = build(stored, PayslipDocument::payslips);
    EXPECT_EQ(columnLines(slip, 0, QStringLiteral("حقوق و مزایا")),
              (std::vector<QString>{QStringLiteral("حقوق پایه 1,234,568"), QStringLiteral("حق مسکن 2"),
                                    QStringLiteral("جمع 1,234,570")}));
    EXPECT_EQ(columnLines(slip, 0, QStringLiteral("کسورات")),
              (std::vector<QString>{QStringLiteral("بیمه سهم کارمند 1,234,568"),
                                    QStringLiteral("مالیات حقوق 2"), QStringLiteral("جمع 1,234,570")}));
    // Net 1,234,569.9 − 1,234,569.9 is exactly 0; employer cost 1,234,572.3.
    EXPECT_TRUE(find(slip, 0, QStringLiteral("0")).has_value());
    EXPECT_TRUE(find(
        slip, 0,
        QStringLiteral("دستمزد مشمول بیمه: 1,000,000   |   سهم کارمند: 1,234,568   |   سهم کارفرما: 2")));
    EXPECT_TRUE(
        find(slip, 0, QStringLiteral("جمع هزینه کارفرما: 1,234,572 ") + Database::moneyUnitName("IRT")));
    EXPECT_EQ(valueBeside(slip, 0, QStringLiteral("مزد روزانه")),
              QStringLiteral("41,152 ") + Database::moneyUnitName("IRT"));

    const PdfDocument list = build(stored, PayslipDocument::summary);
    for (const char* text : {"1,234,570", "1,234,568", "2", "0", "1,234,572"})
        EXPECT_TRUE(find(list, 0, QString::fromUtf8(text))) << text;
}

TEST(PdfPayslipPage, IdentityWithAndWithoutAProfile) {
    SlipClockAndFolders env;
    const Json stored = twoEmployees();
    const PdfDocument doc = build(stored, PayslipDocument::payslips);
    ASSERT_EQ(doc.pageCount(), 2);
    struct Case {
        int page;
        std::vector<std::pair<QString, QString>> fields;
    };
    const Case cases[] = {
        {0,
         {{QStringLiteral("نام و نام خانوادگی"), QStringLiteral("علی رضایی")},
          {QStringLiteral("سمت"), QStringLiteral("حسابدار")},
          {QStringLiteral("کد ملی"), QStringLiteral("0012345678")},
          {QStringLiteral("شماره بیمه"), QStringLiteral("-")},
          {QStringLiteral("تاریخ استخدام"), QStringLiteral("1400/01/15")}}},
        // No profile and no job title.
        {1,
         {{QStringLiteral("نام و نام خانوادگی"), QStringLiteral("مریم احمدی")},
          {QStringLiteral("سمت"), QStringLiteral("-")},
          {QStringLiteral("کد ملی"), QStringLiteral("-")},
          {QStringLiteral("شماره بیمه"), QStringLiteral("-")},
          {QStringLiteral("تاریخ استخدام"), QStringLiteral("-")}}},
    };
    for (const Case& c : cases)
        for (const auto& [label, value] : c.fields)
            EXPECT_EQ(valueBeside(doc, c.page, label), value) << label.toStdString();
    // The header: print date, title, period.
    EXPECT_TRUE(find(doc, 1, QStringLiteral("تاریخ چاپ: 1403/07/20")));
    EXPECT_TRUE(find(doc, 1, QStringLiteral("فیش حقوقی")));
    EXPECT_TRUE(find(doc, 1, QStringLiteral("دوره: مهر 1403")));
    // One payslip asked for: one page, that one.
    const PdfDocument one =
        build(stored, PayslipDocument::payslips, true, std::vector<Payslip>{runOf(stored).payslips[1]});
    ASSERT_EQ(one.pageCount(), 1);
    EXPECT_EQ(valueBeside(one, 0, QStringLiteral("نام و نام خانوادگی")), QStringLiteral("مریم احمدی"));
}

TEST(PdfPayslipPage, TheNoteAndSignaturesStandAtThePagesFoot) {
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        const PdfDocument doc =
            build(twoEmployees(), PayslipDocument::payslips, true, std::nullopt, landscape);
        const double foot = doc.format().height - 24;
        const auto employer = find(doc, 0, QStringLiteral("مهر و امضای کارفرما"));
        const auto employee = find(doc, 0, QStringLiteral("امضای کارمند"));
        const auto note = find(doc, 0, QStringLiteral("اطلاعات بیمه"));
        const auto net = find(doc, 0, QStringLiteral("خالص پرداختی"));
        ASSERT_TRUE(employer && employee && note && net);
        EXPECT_NEAR(employer->rect.bottom(), foot, 0.5);
        EXPECT_GT(employer->rect.center().x(), employee->rect.center().x()); // the employer's at the right
        EXPECT_LT(note->rect.bottom(), employer->rect.top() - 14);
        EXPECT_GT(note->rect.top() - net->rect.bottom(), 20); // the flexible space between
        EXPECT_EQ(doc.format(), PdfPageFormat::a4().turned(landscape).withMargins(24, 24));
    }
}

TEST(PdfPayslipList, WorkedDaysTotalsAndColumnsFromTheRight) {
    const Json stored = twoEmployees();
    const PdfDocument doc = build(stored, PayslipDocument::summary);
    ASSERT_EQ(doc.pageCount(), 1);
    // Titles from the right edge to the left.
    const QString titles[] = {
        QStringLiteral("ردیف"),   QStringLiteral("نام"),          QStringLiteral("کارکرد"),
        QStringLiteral("ناخالص"), QStringLiteral("بیمه کارمند"),  QStringLiteral("بیمه کارفرما"),
        QStringLiteral("مالیات"), QStringLiteral("خالص پرداختی"), QStringLiteral("هزینه کارفرما")};
    double lastX = 1e9;
    for (const QString& title : titles) {
        const auto item = find(doc, 0, title);
        ASSERT_TRUE(item) << title.toStdString();
        EXPECT_LT(item->rect.center().x(), lastX) << title.toStdString();
        lastX = item->rect.center().x();
    }
    // Rows read from the right: the worked days come from the inputs, 30 without.
    std::vector<QString> rows;
    for (const char* name : {"علی رضایی", "مریم احمدی"}) {
        const auto cell = find(doc, 0, QString::fromUtf8(name));
        ASSERT_TRUE(cell);
        std::vector<PdfItem> line;
        for (const PdfItem& t : textsOn(doc, 0))
            if (std::abs(t.rect.center().y() - cell->rect.center().y()) < 3) line.push_back(t);
        std::sort(line.begin(), line.end(), [](const PdfItem& a, const PdfItem& b) {
            return a.rect.center().x() > b.rect.center().x();
        });
        QStringList texts;
        for (const PdfItem& t : line)
            texts << t.text;
        rows.push_back(texts.join(QLatin1Char('|')));
    }
    EXPECT_EQ(rows, (std::vector<QString>{
                        QStringLiteral("1|علی رضایی|25|1,200,000|70,000|230,000|5,000|1,125,000|1,430,000"),
                        QStringLiteral("2|مریم احمدی|30|800,000|50,000|170,000|0|750,000|970,000")}));
    const QString unit = Database::moneyUnitName("IRT");
    for (const auto& [label, amount] :
         std::vector<std::pair<const char*, const char*>>{{"جمع حقوق و مزایای ناخالص", "2,000,000"},
                                                          {"خالص پرداختی به کارکنان", "1,875,000"},
                                                          {"حق بیمه (سهم کارمند و کارفرما)", "520,000"},
                                                          {"مالیات حقوق", "5,000"},
                                                          {"جمع هزینه کارفرما", "2,400,000"}}) {
        const auto l = find(doc, 0, QString::fromUtf8(label));
        ASSERT_TRUE(l) << label;
        bool found = false;
        for (const PdfItem& t : textsOn(doc, 0))
            found |= t.text == QString::fromUtf8(amount) &&
                     std::abs(t.rect.center().y() - l->rect.center().y()) < 3;
        EXPECT_TRUE(found) << label;
    }
    // Net and employer cost bold; the second row tinted.
    EXPECT_EQ(find(doc, 0, QStringLiteral("1,125,000"))->weight, PdfWeight::Bold);
    EXPECT_EQ(find(doc, 0, QStringLiteral("25"))->weight, PdfWeight::Regular);
    int tinted = 0;
    for (const PdfItem& i : doc.items())
        tinted += i.kind == PdfItemKind::Box && i.fill == QColor::fromRgba(0xFFF1EEF9);
    EXPECT_EQ(tinted, 1);
    // The list is the whole month even when one payslip is passed.
    const PayrollRun run = runOf(stored);
    const P one(run, std::vector<Payslip>{run.payslips[0]}, PayslipDocument::summary, PdfPageFormat::a4(),
                true, true, {});
    EXPECT_EQ(one.printed().size(), 2u);
}

TEST(PdfPayslipEmptyRun, OneLineOrAHeaderAndZeros) {
    const Json stored = runJson(Json::array());
    const PdfDocument slips = build(stored, PayslipDocument::payslips);
    ASSERT_EQ(slips.pageCount(), 1);
    const std::vector<PdfItem> texts = textsOn(slips, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("در این دوره کارمندی ثبت نشده است."));
    EXPECT_DOUBLE_EQ(texts[0].size, 12);
    EXPECT_NEAR(texts[0].rect.center().x(), slips.format().width / 2, 1);
    EXPECT_EQ(slips.format(), PdfPageFormat::a4());

    const PdfDocument list = build(stored, PayslipDocument::summary);
    ASSERT_EQ(list.pageCount(), 1);
    int zeros = 0;
    for (const PdfItem& t : textsOn(list, 0))
        zeros += t.text == QStringLiteral("0");
    EXPECT_EQ(zeros, 5);
    EXPECT_TRUE(find(list, 0, QStringLiteral("هزینه کارفرما")));
    EXPECT_TRUE(find(list, 0, QStringLiteral("لیست حقوق")));
}

TEST(PdfPayslipPeople, ProfilesFromThePersonRecordAndWorkedDaysFromTheInputs) {
    const Json stored = runJson(
        Json::array({slipJson("A", "a", "", Json::array()), slipJson("B", "b", "", Json::array()),
                     slipJson("C", "c", "", Json::array())}),
        Json::object({{"A", Json::object({{"WorkedDays", 22.5}})}, {"B", Json::object({{"Bonus", 10}})}}));
    const PayrollRun run = runOf(stored);
    const PayslipProfiles profiles = P::profilesOf(personsWithProfile(), run);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles.at("A").nationalId, QStringLiteral("0012345678"));
    EXPECT_EQ(profiles.at("A").insuranceNumber, QString());
    EXPECT_EQ(profiles.at("A").employmentDate, QStringLiteral("1400/01/15"));
    // 22.5 days print rounded; inputs without days and no inputs at all are 30.
    const PdfDocument doc =
        P(run, std::nullopt, PayslipDocument::summary, PdfPageFormat::a4(), true, true, profiles)
            .buildDocument();
    EXPECT_TRUE(find(doc, 0, QStringLiteral("23")));
    int thirty = 0;
    for (const PdfItem& t : textsOn(doc, 0))
        thirty += t.text == QStringLiteral("30");
    EXPECT_EQ(thirty, 2);
}

TEST(PdfPayslipFiles, NamedAfterTheMonthThroughTheSafeNameRule) {
    const PayrollRun two = runOf(twoEmployees());
    const PayrollRun single = runOf(runJson(Json::array({slipJson("A", "علی رضایی", "", Json::array())})));
    const PayrollRun awkward = runOf(runJson(Json::array({slipJson("A", "علی/رضا\nیی", "", Json::array())})));
    struct Case {
        const char* what;
        PayslipDocument document;
        std::vector<Payslip> printed;
        const PayrollRun* run;
        QString name;
    };
    const Case cases[] = {
        {"one employee",
         PayslipDocument::payslips,
         {two.payslips[0]},
         &two,
         QStringLiteral("فیش_حقوقی_علی رضایی-مهر-1403.pdf")},
        {"two employees", PayslipDocument::payslips, two.payslips, &two,
         QStringLiteral("فیش_حقوقی-مهر-1403.pdf")},
        {"a one-payslip run, all printed", PayslipDocument::payslips, single.payslips, &single,
         QStringLiteral("فیش_حقوقی_علی رضایی-مهر-1403.pdf")},
        {"the list", PayslipDocument::summary, two.payslips, &two, QStringLiteral("لیست_حقوق-مهر-1403.pdf")},
        {"a slash and a line break in the name", PayslipDocument::payslips, awkward.payslips, &awkward,
         QStringLiteral("فیش_حقوقی_علی_رضا یی-مهر-1403.pdf")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(payslipPdfFileName(c.document, *c.run, c.printed), c.name) << c.what;
}

// Names that try to leave the reports folder or break a file system stay
// one plain file name there, within the 255 bytes a name may take.
TEST(PdfPayslipFiles, HostileNamesStayOneFileName) {
    const std::vector<std::string> names = {"../a", "x\\y", "C:b", "a\nb", std::string(300, 'n'),
                                            "\u0628" + std::string(10, 'x')};
    for (const std::string& name : names) {
        const PayrollRun run = runOf(runJson(Json::array({slipJson("A", name.c_str(), "", Json::array())})));
        const QString file = payslipPdfFileName(PayslipDocument::payslips, run, run.payslips);
        EXPECT_FALSE(file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
                     file.contains(QLatin1Char(':')) || file.contains(QLatin1Char('\n')))
            << file.toStdString();
        EXPECT_FALSE(file.startsWith(QLatin1Char('.'))) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral("-مهر-1403.pdf"))) << file.toStdString();
        EXPECT_LE(file.toUtf8().size(), 255) << file.toStdString();
    }
}

// Saved in the reports folder, the month's name again stepping aside from a
// held copy; two font weights; black and white renders in greys only. With
// TOVINEL_SCREENS_DIR set, the renders of the documentation are written there.
TEST(PdfPayslipFiles, SavedReadBackAndRendered) {
    SlipClockAndFolders env;
    FaultyFileSystem fs;
    const Json stored = twoEmployees();
    const PayrollRun run = runOf(stored);
    const PayslipProfiles people = P::profilesOf(personsWithProfile(), run);
    const QString screens = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    for (const bool color : {true, false}) {
        SCOPED_TRACE(color);
        const PdfOutput out = P::generate(color, PayslipDocument::payslips, false, PdfPageFormat::a4(), run,
                                          people, std::vector<Payslip>{run.payslips[0]});
        EXPECT_EQ(out.path,
                  env.reports() + (color ? QStringLiteral("/فیش_حقوقی_علی رضایی-مهر-1403.pdf")
                                         : QStringLiteral("/فیش_حقوقی_علی رضایی-مهر-1403 (2).pdf")));
        EXPECT_EQ(out.format, PdfPageFormat::a4());
        EXPECT_EQ(pdftools::info(out.path).pages, 1);
        const QString text = pdftools::text(out.path);
        for (const QString& part :
             {QStringLiteral("فیش حقوقی"), QStringLiteral("علی رضایی"), QStringLiteral("1,125,000"),
              QStringLiteral("1403/07/20"), QStringLiteral("0012345678")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        QStringList names;
        for (const pdftools::FontRow& font : pdftools::fonts(out.path))
            names << font.name.section(QLatin1Char('+'), -1);
        names.removeDuplicates();
        names.sort();
        EXPECT_EQ(names, (QStringList{PdfFonts::postScriptName(PdfWeight::Bold),
                                      PdfFonts::postScriptName(PdfWeight::Regular)}));

        const QString stem = QFileInfo(out.path).absolutePath() +
                             (color ? QStringLiteral("/slip-color") : QStringLiteral("/slip-bw"));
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                         QStringLiteral("-singlefile"), out.path, stem});
        QImage image(stem + QStringLiteral(".png"));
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
            const QString target = screens + (color ? QStringLiteral("/pdf-payslip-color.png")
                                                    : QStringLiteral("/pdf-payslip-bw.png"));
            QFile::remove(target);
            EXPECT_TRUE(QFile::copy(stem + QStringLiteral(".png"), target));
        }
        if (color) fs.holdByAnotherProgram(out.path);
    }
    // The list: its own name, no date, and the fonts again.
    const PdfOutput list =
        P::generate(true, PayslipDocument::summary, true, PdfPageFormat::a4(), run, people);
    EXPECT_EQ(list.path, env.reports() + QStringLiteral("/لیست_حقوق-مهر-1403.pdf"));
    EXPECT_EQ(list.format, PdfPageFormat::a4().turned(true));
    EXPECT_TRUE(pdftools::text(list.path).contains(QStringLiteral("لیست حقوق")));
}

} // namespace
