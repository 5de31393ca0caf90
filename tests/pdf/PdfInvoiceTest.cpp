// The invoice document on its drawn list and read back from disk: the texts
// and colours of each mode, the font scale of each paper, the totals and
// their conditions, the account status, black and white, the logo kept to
// this computer's own folder, and the saved file's name and folder.
#include "PdfTools.h"
#include "support/BooksFixture.h"

#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "pdf/PdfStatement.h"
#include "invoice/InvoiceController.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfInvoiceService.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ForwardingFileSystem.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using S = PdfInvoiceService;

// A small invoice of the mode: two rows (the second with a note), no
// vouchers, no expenses, VAT off.
std::unique_ptr<InvoiceController> invoiceOf(const QString& mode) {
    auto c = std::make_unique<InvoiceController>();
    c->mode = mode;
    c->number = 42;
    c->buyerNameText = QStringLiteral("علی رضایی");
    c->buyerPhoneText = QStringLiteral("09120000000");
    c->referenceIdText = QStringLiteral("R-7");
    InvoiceItem& a = c->addItem();
    a.product = QStringLiteral("پیچ");
    a.productTag = QStringLiteral("P1");
    a.quantity = 2;
    a.price = 1500;
    c->recalculate(0);
    InvoiceItem& b = c->addItem();
    b.product = QStringLiteral("مهره");
    b.productTag = QStringLiteral("P2");
    b.note = QStringLiteral("سفید");
    b.quantity = 1.5;
    b.price = 1000;
    b.discount = 100;
    c->recalculate(1);
    return c;
}

S::Inputs inputsOf(const InvoiceController& c, const Json& record = Json::object()) {
    S::Inputs in;
    in.content = PdfInvoiceContent::of(c, c.mode, record);
    in.business = Json{{"Title", "فروشگاه نمونه"}, {"Description", "لوازم ساختمانی"}, {"Manager", "مدیر"},
                       {"Mobiles", "0912"}, {"Phones", "021"}, {"Address", "تهران"}};
    return in;
}

std::vector<PdfItem> texts(const PdfDocument& doc) {
    std::vector<PdfItem> out;
    for (const PdfItem& i : doc.items())
        if (i.kind == PdfItemKind::Text) out.push_back(i);
    return out;
}

const PdfItem* textItem(const PdfDocument& doc, const QString& text) {
    for (const PdfItem& i : doc.items())
        if (i.kind == PdfItemKind::Text && i.text == text) return &i;
    return nullptr;
}

bool hasText(const PdfDocument& doc, const QString& text) { return textItem(doc, text) != nullptr; }

long countText(const PdfDocument& doc, const QString& text) {
    return std::count_if(doc.items().begin(), doc.items().end(),
                         [&](const PdfItem& i) { return i.kind == PdfItemKind::Text && i.text == text; });
}

// The filled box right behind a text (the table header's fill).
QColor fillBehind(const PdfDocument& doc, const PdfItem& text) {
    QColor fill;
    const QPointF centre = text.rect.center();
    for (const PdfItem& i : doc.items())
        if (i.kind == PdfItemKind::Box && i.fill.isValid() && i.page == text.page && i.rect.contains(centre)) fill = i.fill;
    return fill;
}

class PdfInvoiceTest : public BooksFixture {};

struct ModeCase {
    const char* mode;
    const char* title;
    const char* fileLabel;
    QRgb headerFill;
    const char* sumLabel;
    bool reference;
    const char* noVouchers; // nullptr: nothing in their place
};

const ModeCase kModes[] = {
    {"AccSell", "فروش", "فروش", 0xFF00776B, "مبلغ دریافتی", false, nullptr},
    {"Sell", "فروش", "فروش بیسند", 0xFF00776B, "مبلغ دریافتی", false, "دریافتی ثبت نشده است"},
    {"AccBuy", "خرید", "خرید", 0xFF08748F, "مبلغ پرداختی", false, nullptr},
    {"Buy", "خرید", "خرید بیسند", 0xFF08748F, "مبلغ پرداختی", true, "پرداختی ثبت نشده است"},
    {"PreSell", "پیشفروش", "پیش فروش", 0xFF42702C, "مبلغ دریافتی", false, "دریافتی ثبت نشده است"},
    {"PreBuy", "پیشخرید", "پیش خرید", 0xFF20AACD, "مبلغ پرداختی", true, "پرداختی ثبت نشده است"},
    {"AccSellReturn", "برگشت از فروش", "برگشت از فروش", 0xFFA86034, "مبلغ پرداختی", false, nullptr},
    {"AccBuyReturn", "برگشت از خرید", "برگشت از خرید", 0xFF5C483C, "مبلغ دریافتی", false, nullptr},
    {"Other", "----", "----", 0xFF000000, "مبلغ پرداختی", false, nullptr},
};

TEST_F(PdfInvoiceTest, EachModeHasItsTitleColourLabelsAndLines) {
    FakeClock clock(QDateTime(QDate(2024, 8, 2), QTime(9, 30)));
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.mode);
        const auto c = invoiceOf(QString::fromLatin1(m.mode));
        const S service(inputsOf(*c));
        const PdfDocument doc = service.buildDocument();
        EXPECT_TRUE(hasText(doc, QStringLiteral("فاکتور ") + QString::fromUtf8(m.title)));
        EXPECT_EQ(service.fileName(), QStringLiteral("فاکتور_") + QString::fromUtf8(m.fileLabel) +
                                          QStringLiteral("_42_علی رضایی_1403-05-12.pdf"));
        const PdfItem* header = textItem(doc, QStringLiteral("کالا"));
        ASSERT_TRUE(header);
        EXPECT_EQ(fillBehind(doc, *header).rgba(), m.headerFill);
        EXPECT_EQ(header->color, QColor(Qt::white));
        EXPECT_TRUE(hasText(doc, QString::fromUtf8(m.sumLabel)));
        EXPECT_EQ(hasText(doc, QStringLiteral("مرجع :")), m.reference);
        EXPECT_EQ(hasText(doc, QStringLiteral("R-7")), m.reference);
        for (const char* line : {"دریافتی ثبت نشده است", "پرداختی ثبت نشده است"})
            EXPECT_EQ(hasText(doc, QString::fromUtf8(line)), m.noVouchers && QString::fromUtf8(line) == QString::fromUtf8(m.noVouchers))
                << line;
        // The row number takes the accent, every other cell stays black: the
        // second row's number and the first row's whole quantity both read "2".
        std::vector<QRgb> twos;
        for (const PdfItem& i : texts(doc))
            if (i.text == QLatin1String("2")) twos.push_back(i.color.rgba());
        ASSERT_EQ(twos.size(), 2u);
        EXPECT_NE(std::find(twos.begin(), twos.end(), m.headerFill), twos.end());
        EXPECT_NE(std::find(twos.begin(), twos.end(), QColor(Qt::black).rgba()), twos.end());
    }
}

TEST_F(PdfInvoiceTest, FontsFollowThePaperWidthWithinTheirBounds) {
    const auto c = invoiceOf(QStringLiteral("AccSell"));
    struct Paper {
        PdfPageFormat size;
        bool landscape;
        double scale;
    };
    for (const Paper& p : {Paper{PdfPageFormat::a5(), true, 1.0}, Paper{PdfPageFormat::a4(), false, 1.0},
                           Paper{PdfPageFormat::a5(), false, 0.6353}, Paper{PdfPageFormat::a4(), true, 1.35}}) {
        S::Inputs in = inputsOf(*c);
        in.size = p.size;
        in.landscape = p.landscape;
        const S service(in);
        EXPECT_NEAR(service.scale(), p.scale, 0.0001);
        const PdfDocument doc = service.buildDocument();
        EXPECT_EQ(doc.format().width, p.size.turned(p.landscape).width);
        const PdfItem* title = textItem(doc, QStringLiteral("فروشگاه نمونه"));
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->size, 15 * p.scale, 0.01);
        // Margins and boxes are not scaled: the business box keeps its 8 pt edge.
        EXPECT_EQ(doc.format().left, 8);
        EXPECT_EQ(doc.format().top, 4);
    }
}

TEST_F(PdfInvoiceTest, TotalsShowTheRowsTheInvoiceNeeds) {
    struct Case {
        double invoiceDiscount;
        bool vat;
        double expense;
    };
    for (const Case& k : {Case{0, false, 0}, Case{500, false, 0}, Case{0, true, 0}, Case{0, false, 2000},
                          Case{300, true, 700}}) {
        SCOPED_TRACE(testing::Message() << k.invoiceDiscount << " " << k.vat << " " << k.expense);
        auto c = invoiceOf(QStringLiteral("AccSell"));
        c->lastTimeDiscount = k.invoiceDiscount;
        c->setVat(k.vat, 9);
        if (k.expense != 0) c->addExpence(QStringLiteral("حمل"), QStringLiteral("E1"), k.expense);
        const PdfDocument doc = S(inputsOf(*c)).buildDocument();
        EXPECT_TRUE(hasText(doc, QStringLiteral("جمع کل")));
        EXPECT_TRUE(hasText(doc, QStringLiteral("4,500"))); // 2 × 1,500 + 1.5 × 1,000
        // The table's column and, without an invoice discount, the totals' row.
        EXPECT_EQ(countText(doc, QStringLiteral("تخفیف")), k.invoiceDiscount == 0 ? 2 : 1);
        EXPECT_EQ(hasText(doc, QStringLiteral("تخفیف کالاها")), k.invoiceDiscount != 0);
        EXPECT_EQ(hasText(doc, QStringLiteral("تخفیف فاکتور")), k.invoiceDiscount != 0);
        EXPECT_EQ(hasText(doc, QStringLiteral("مالیات ارزش افزوده ") + InvoiceController::vatRateLabel(9)), k.vat);
        // The expenses' row, and their heading with one line each.
        EXPECT_EQ(countText(doc, QStringLiteral("هزینه‌ها")), k.expense != 0 ? 2 : 0);
        EXPECT_EQ(hasText(doc, QStringLiteral("حمل: ") + PdfStatementReportService::fmt(k.expense) + QStringLiteral(" ") +
                                   Database::factorMoneyUnitLabel(Json("IRT"))),
                  k.expense != 0);
        for (const char* label : {"قیمت نهایی", "مبلغ دریافتی", "مبلغ باقیمانده"}) EXPECT_TRUE(hasText(doc, QString::fromUtf8(label)));
        EXPECT_TRUE(hasText(doc, PdfStatementReportService::fmt(c->remainingAmount())));
    }
}

TEST_F(PdfInvoiceTest, TheRemainingAmountInWords) {
    const QString unit = Database::factorMoneyUnitLabel(Json("IRT"));
    // Settled: "zero" and the unit.
    auto settled = invoiceOf(QStringLiteral("AccSell"));
    ReceiptEntry cash;
    cash.voucherType = QStringLiteral("Cash");
    cash.price = QString::number(settled->factorFinalAmount(), 'f', 0);
    cash.date = QStringLiteral("1403/05/12");
    settled->addVoucher(cash);
    ASSERT_EQ(settled->remainingAmount(), 0);
    PdfDocument doc = S(inputsOf(*settled)).buildDocument();
    const PdfItem* words = textItem(doc, QStringLiteral("صفر ") + unit);
    ASSERT_TRUE(words);
    EXPECT_FALSE(words->strike);
    // The voucher's line as typed.
    EXPECT_TRUE(hasText(doc, cash.toDisplayLine(1, unit, QStringLiteral("AccSell"))));

    // Paid too much: the words of the amount, struck through.
    cash.price = QString::number(settled->factorFinalAmount() + 1000, 'f', 0);
    settled->updateVoucher(0, cash);
    ASSERT_EQ(settled->remainingAmount(), -1000);
    doc = S(inputsOf(*settled)).buildDocument();
    words = textItem(doc, numberToPersianWords(1000) + QStringLiteral(" ") + unit);
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->strike);
}

TEST_F(PdfInvoiceTest, AccountStatusTiles) {
    const auto c = invoiceOf(QStringLiteral("AccSell"));
    struct Case {
        double balance;
        const char* amount;
        const char* word; // nullptr: none
        QRgb colour;
    };
    for (const bool colorMode : {true, false})
        for (const Case& k : {Case{0, "تسویه", nullptr, 0xFF1E88E5}, Case{12500, "12,500", "بدهکار", 0xFFD32F2F},
                              Case{-800, "800", "بستانکار", 0xFF388E3C}}) {
            SCOPED_TRACE(testing::Message() << k.balance << (colorMode ? " colour" : " grey"));
            S::Inputs in = inputsOf(*c);
            in.includeAccountStatus = true;
            in.balanceBefore = k.balance;
            in.balanceAfter = k.balance;
            in.colorMode = colorMode;
            const PdfDocument doc = S(in).buildDocument();
            const QRgb colour = colorMode ? k.colour : 0xFF616161;
            int amounts = 0, words = 0;
            for (const PdfItem& i : texts(doc)) {
                if (i.text == QString::fromUtf8(k.amount) && i.weight == PdfWeight::Bold && i.color.rgba() == colour) ++amounts;
                if (k.word && i.text == QString::fromUtf8(k.word)) {
                    ++words;
                    EXPECT_EQ(i.color.rgba(), colour);
                }
            }
            EXPECT_EQ(amounts, 2);
            EXPECT_EQ(words, k.word ? 2 : 0);
            EXPECT_TRUE(hasText(doc, QStringLiteral("مانده حساب تا قبل از تاریخ این فاکتور")));
        }
    // Without the switch: no tiles.
    const PdfDocument plain = S(inputsOf(*c)).buildDocument();
    EXPECT_FALSE(hasText(plain, QStringLiteral("مانده حساب نهایی با احتساب این فاکتور")));
}

TEST_F(PdfInvoiceTest, DateFromTheRecordElseTheClockAndTheRowNote) {
    FakeClock clock(QDateTime(QDate(2024, 8, 2), QTime(9, 30, 5)));
    const auto c = invoiceOf(QStringLiteral("AccSell"));
    PdfDocument doc = S(inputsOf(*c)).buildDocument();
    EXPECT_TRUE(hasText(doc, QStringLiteral("تاریخ: 1403/05/12")));
    EXPECT_TRUE(hasText(doc, QStringLiteral("ساعت: 09:30:05")));
    EXPECT_TRUE(hasText(doc, QStringLiteral("مهره - سفید")));
    EXPECT_TRUE(hasText(doc, QStringLiteral("1.5")));
    // The whole quantity prints whole, beside the second row's number.
    EXPECT_EQ(countText(doc, QStringLiteral("2")), 2);
    EXPECT_FALSE(hasText(doc, QStringLiteral("2.0")));

    const qint64 created = QDateTime(QDate(2024, 3, 20), QTime(17, 4, 0)).toMSecsSinceEpoch();
    doc = S(inputsOf(*c, Json{{"CreateDate", created}})).buildDocument();
    EXPECT_TRUE(hasText(doc, QStringLiteral("تاریخ: 1403/01/01")));
    EXPECT_TRUE(hasText(doc, QStringLiteral("ساعت: 17:04:00")));
}

TEST_F(PdfInvoiceTest, QuantityTexts) {
    const std::pair<double, const char*> cases[] = {{2, "2"}, {1.5, "1.5"}, {0, "0"}, {0.1, "0.1"}, {1250, "1250"}, {3, "3"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(S::quantityText(value), QString::fromLatin1(text));
}

TEST_F(PdfInvoiceTest, SavedFileReadsInOrderAndSitsInTheInvoicesFolder) {
    FakeClock clock(QDateTime(QDate(2024, 8, 2), QTime(9, 30)));
    auto c = invoiceOf(QStringLiteral("Sell"));
    c->buyerNameText = QStringLiteral("شرکت/الف:ب");
    const S service(inputsOf(*c));
    const QString path = service.saveBytes(service.buildBytes());
    EXPECT_EQ(path, PdfFileWriter::invoicesFolder() + QStringLiteral("/فاکتور_فروش بیسند_42_شرکت_الف_ب_1403-05-12.pdf"));
    EXPECT_TRUE(path.startsWith(Folders::current().documents() + QStringLiteral("/Accounting/PDF/")));
    const QString text = pdftools::text(path);
    // The buyer, the number and the totals' labels, in the order they are read.
    qsizetype at = 0;
    for (const char* part : {"42", "شرکت/الف:ب", "جمع کل", "تخفیف", "قیمت نهایی", "مبلغ دریافتی", "باقیمانده"}) {
        const qsizetype found = text.indexOf(QString::fromUtf8(part), at);
        EXPECT_GE(found, 0) << part << "\n" << text.toStdString();
        if (found >= 0) at = found;
    }
    EXPECT_EQ(pdftools::info(path).pages, 1);
}

TEST_F(PdfInvoiceTest, BlackAndWhiteIsOnlyGrey) {
    auto c = invoiceOf(QStringLiteral("AccSellReturn"));
    c->description = true;
    c->descriptionText = QStringLiteral("تحویل فوری");
    for (const bool colorMode : {true, false}) {
        S::Inputs in = inputsOf(*c);
        in.colorMode = colorMode;
        in.includeAccountStatus = true;
        in.balanceBefore = 1000;
        in.balanceAfter = -500;
        const S service(in);
        const QString path = pdftools::save(service.buildBytes(), tmp.path(), QStringLiteral("bw.pdf"));
        QByteArray ppm;
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-r"), QStringLiteral("60"), path}, &ppm);
        QImage image;
        ASSERT_TRUE(image.loadFromData(ppm, "PPM"));
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
            }
        if (colorMode)
            EXPECT_GT(coloured, 500);
        else
            EXPECT_EQ(coloured, 0);
    }
}

class RecordingFiles final : public ForwardingFileSystem {
public:
    std::optional<QByteArray> readAll(const QString& path) const override {
        reads << path;
        return ForwardingFileSystem::readAll(path);
    }
    mutable QStringList reads;
};

TEST_F(PdfInvoiceTest, TheLogoComesOnlyFromThisComputersOwnFolder) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10' fill='red'/></svg>";
    FileSystem::current().makeFolders(BusinessLogo::folder());
    FileSystem::current().writeAtomic(BusinessLogo::target(), svg);
    const QString elsewhere = tmp.path() + QStringLiteral("/other/Logo.svg");
    FileSystem::current().makeFolders(tmp.path() + QStringLiteral("/other"));
    FileSystem::current().writeAtomic(elsewhere, svg);

    RecordingFiles files;
    FileSystem::install(&files);
    const auto c = invoiceOf(QStringLiteral("AccSell"));
    auto svgItems = [](const PdfDocument& doc) {
        return std::count_if(doc.items().begin(), doc.items().end(), [](const PdfItem& i) { return i.kind == PdfItemKind::Svg; });
    };

    Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
    S::Inputs in = inputsOf(*c);
    in.logo = S::readLogo();
    ASSERT_TRUE(in.logo);
    PdfDocument doc = S(in).buildDocument();
    ASSERT_EQ(svgItems(doc), 1);
    // Fitted into 48 × 48 with its proportions: 48 wide, 24 high.
    const PdfItem& logo = *std::find_if(doc.items().begin(), doc.items().end(), [](const PdfItem& i) { return i.kind == PdfItemKind::Svg; });
    EXPECT_NEAR(logo.rect.width(), 48, 0.01);
    EXPECT_NEAR(logo.rect.height(), 24, 0.01);

    for (const QString& path : {elsewhere, QStringLiteral("//server/share/Logo.svg"), QStringLiteral("\\\\server\\share\\Logo.svg")}) {
        SCOPED_TRACE(path.toStdString());
        files.reads.clear();
        Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(path.toStdString()));
        in.logo = S::readLogo();
        EXPECT_FALSE(in.logo);
        EXPECT_TRUE(files.reads.isEmpty()) << files.reads.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(svgItems(S(in).buildDocument()), 0);
    }

    // A logo that is not an SVG document fails the export.
    FileSystem::install(nullptr);
    FileSystem::current().writeAtomic(BusinessLogo::target(), "not an svg");
    Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
    in.logo = S::readLogo();
    ASSERT_TRUE(in.logo);
    EXPECT_THROW(S(in).buildDocument(), std::runtime_error);
}

TEST_F(PdfInvoiceTest, LongInvoicesFlowOnWithoutRepeatingTheHeader) {
    auto c = invoiceOf(QStringLiteral("AccBuy"));
    for (int i = 0; i < 60; ++i) {
        InvoiceItem& row = c->addItem();
        row.product = QStringLiteral("کالا %1").arg(i);
        row.productTag = QStringLiteral("P%1").arg(i + 10);
        row.quantity = 1;
        row.price = 100;
        c->recalculate(int(c->items.size()) - 1);
    }
    const PdfDocument doc = S(inputsOf(*c)).buildDocument();
    EXPECT_GT(doc.pageCount(), 1);
    EXPECT_EQ(std::count_if(doc.items().begin(), doc.items().end(),
                            [](const PdfItem& i) { return i.kind == PdfItemKind::Text && i.text == QStringLiteral("کالا") && i.color == Qt::white; }),
              1);
    // Nothing is drawn below the bottom margin.
    for (const PdfItem& i : doc.items()) EXPECT_LE(i.rect.bottom(), doc.format().height - doc.format().bottom + 0.6);
}

} // namespace

namespace {

// Pictures of a full invoice for the docs: A5 landscape and A4 portrait, in
// colour and in black and white; beside the binary, and in
// TOVINEL_SCREENS_DIR when set.
TEST_F(PdfInvoiceTest, Screens) {
    FakeClock clock(QDateTime(QDate(2024, 8, 2), QTime(9, 30)));
    auto c = invoiceOf(QStringLiteral("AccSell"));
    c->buyerAddressText = QStringLiteral("تهران، خیابان انقلاب، پلاک ۱۲");
    c->description = true;
    c->descriptionText = QStringLiteral("تحویل در محل مشتری");
    c->setVat(true, 9);
    c->addExpence(QStringLiteral("حمل"), QStringLiteral("E1"), 50000);
    ReceiptEntry cash;
    cash.voucherType = QStringLiteral("Cash");
    cash.price = QStringLiteral("2,000");
    cash.date = QStringLiteral("1403/05/12");
    c->addVoucher(cash);
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 40'><circle cx='20' cy='20' r='18' "
                           "fill='#009688'/><path d='M10 21 l7 7 l13 -15' stroke='white' stroke-width='4' fill='none'/></svg>";
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    struct Shot {
        const char* name;
        PdfPageFormat size;
        bool landscape;
        bool colour;
    };
    for (const Shot& shot : {Shot{"pdf-invoice-a5-colour", PdfPageFormat::a5(), true, true},
                             Shot{"pdf-invoice-a5-bw", PdfPageFormat::a5(), true, false},
                             Shot{"pdf-invoice-a4-colour", PdfPageFormat::a4(), false, true},
                             Shot{"pdf-invoice-a4-bw", PdfPageFormat::a4(), false, false}}) {
        S::Inputs in = inputsOf(*c);
        in.logo = svg;
        in.size = shot.size;
        in.landscape = shot.landscape;
        in.colorMode = shot.colour;
        in.includeAccountStatus = true;
        in.balanceBefore = 150000;
        in.balanceAfter = 150000 + c->remainingAmount();
        const QString path = pdftools::save(S(in).buildBytes(), tmp.path(), QStringLiteral("shot.pdf"));
        QByteArray ppm;
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path},
                      &ppm);
        QImage image;
        ASSERT_TRUE(image.loadFromData(ppm, "PPM"));
        for (const QString& folder : folders) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
    }
}

} // namespace
