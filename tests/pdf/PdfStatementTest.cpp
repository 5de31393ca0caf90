// Statement documents on their drawn lists: the page frame, each block's
// colours in both modes, tables across pages, the number texts; and a saved
// statement read back from disk.
#include "PdfTools.h"

#include "pdf/PdfFileWriter.h"
#include "pdf/PdfStatement.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QColor kAccent(0x2A, 0x41, 0x6A);
using S = PdfStatementReportService;

template <typename T, typename... Args>
std::shared_ptr<const PdfBlock> block(Args&&... args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

std::shared_ptr<const PdfBlock> line(QString label, std::optional<double> amount, PdfTone tone = PdfTone::normal,
                                     bool indent = false) {
    auto l = std::make_shared<PdfLine>();
    l->label = std::move(label);
    l->amount = amount;
    l->tone = tone;
    l->indent = indent;
    return l;
}

std::shared_ptr<const PdfBlock> table(int rows, bool withTotal = false) {
    auto t = std::make_shared<PdfTable>();
    t->header = {QStringLiteral("شرح"), QStringLiteral("تاریخ"), QStringLiteral("مبلغ")};
    t->widths = {3, 1.5, 1.5};
    for (int i = 0; i < rows; ++i)
        t->rows.push_back({{QStringLiteral("ردیف %1").arg(i + 1)},
                           {QStringLiteral("1403/05/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                           {S::fmt(i * 1000.5), i % 3 == 0 ? PdfTone::positive : PdfTone::normal, false, true}});
    if (withTotal) t->total = std::vector<PdfCell>{{QStringLiteral("جمع")}, {}, {QStringLiteral("-1,234"), PdfTone::negative, false, true}};
    return t;
}

PdfDocument build(const PdfBlocks& blocks, bool color = true, const QString& subtitle = QStringLiteral("فروردین تا تیر"),
                  bool landscape = false) {
    return S::build(kAccent, blocks, color, landscape, PdfPageFormat::a4(), subtitle, QStringLiteral("گزارش مالی کل"));
}

std::vector<PdfItem> textsOn(const PdfDocument& doc, int page) {
    std::vector<PdfItem> out;
    for (const PdfItem& i : doc.itemsOn(page))
        if (i.kind == PdfItemKind::Text) out.push_back(i);
    return out;
}

const PdfItem* findText(const std::vector<PdfItem>& items, const QString& text) {
    for (const PdfItem& i : items)
        if (i.text == text) return &i;
    return nullptr;
}

struct ClockAndFolders {
    QTemporaryDir dir;
    FixedFolders folders{dir.path()};
    // 1403/05/12 at noon.
    FakeClock clock{QDateTime(QDate(2024, 8, 2), QTime(12, 0))};
    ClockAndFolders() { Folders::install(&folders); }
    ~ClockAndFolders() { Folders::install(nullptr); }
};

TEST(PdfStatementNumbers, FmtAndSignedTexts) {
    struct Case {
        double value;
        QString fmt;
    };
    const Case fmtCases[] = {
        {1234.5, QStringLiteral("1,234.5")}, {1000000, QStringLiteral("1,000,000")}, {0.001, QStringLiteral("0")},
        {-1234, QStringLiteral("-1,234")},   {12.30, QStringLiteral("12.3")},       {1000, QStringLiteral("1,000")},
        {0.126, QStringLiteral("0.13")},     {2.999, QStringLiteral("3")},          {-0.001, QStringLiteral("0")},
        {1234567.5, QStringLiteral("1,234,567.5")}, {std::nan(""), QStringLiteral("0")},
        {1.5 * 1.45, QStringLiteral("2.18")},
    };
    for (const Case& c : fmtCases) EXPECT_EQ(S::fmt(c.value), c.fmt) << c.value;
    struct Signed {
        double value;
        bool plus;
        QString text;
    };
    const Signed signedCases[] = {
        {12, true, QStringLiteral("+12")},   {0.2, true, QStringLiteral("0")},     {-0.5, false, QStringLiteral("-1")},
        {0.4, false, QStringLiteral("0")},   {1234.5, false, QStringLiteral("1,235")}, {-1234.4, true, QStringLiteral("-1,234")},
        {12, false, QStringLiteral("12")},   {-0.4, false, QStringLiteral("0")},
    };
    for (const Signed& c : signedCases) EXPECT_EQ(S::signedText(c.value, c.plus), c.text) << c.value;
}

TEST(PdfStatement, LinesShowTheirRoundedAmountOrNothing) {
    struct Case {
        std::optional<double> amount;
        QString shown; // empty: no value drawn
    };
    const Case cases[] = {{std::nullopt, QString()}, {-0.5, QStringLiteral("-1")}, {0.4, QStringLiteral("0")},
                          {1234.5, QStringLiteral("1,235")}};
    for (const Case& c : cases) {
        const PdfDocument doc = build({line(QStringLiteral("فروش"), c.amount)});
        const auto texts = textsOn(doc, 0);
        const PdfItem* label = findText(texts, QStringLiteral("فروش"));
        ASSERT_TRUE(label);
        // Header (title, subtitle, date), footer, label, and the value if any.
        EXPECT_EQ(texts.size(), std::size_t(c.shown.isEmpty() ? 5 : 6));
        if (!c.shown.isEmpty()) {
            const PdfItem* value = findText(texts, c.shown);
            ASSERT_TRUE(value) << c.shown.toStdString();
            EXPECT_TRUE(value->ltr);
            EXPECT_EQ(value->weight, PdfWeight::Bold);
            EXPECT_LT(value->rect.right(), label->rect.left());
        }
    }
}

TEST(PdfStatement, AThreePageTableRepeatsItsHeaderAndNumbersItsPages) {
    PdfDocument doc = build({block<PdfSectionTitle>(QStringLiteral("فهرست اسناد")), table(75, true)});
    ASSERT_EQ(doc.pageCount(), 3);
    const double contentLeft = doc.format().left;
    const double contentRight = doc.format().width - doc.format().right;
    for (int page = 0; page < 3; ++page) {
        const auto texts = textsOn(doc, page);
        EXPECT_TRUE(findText(texts, QStringLiteral("صفحه %1 از 3").arg(page + 1))) << page;
        const PdfItem* header = findText(texts, QStringLiteral("شرح"));
        ASSERT_TRUE(header) << page;
        EXPECT_EQ(header->color, QColor(Qt::white));
        EXPECT_TRUE(findText(texts, QStringLiteral("گزارش مالی کل")));
        // The first column stands at the right edge, numbers at the left.
        const PdfItem* date = findText(texts, QStringLiteral("تاریخ"));
        ASSERT_TRUE(date);
        EXPECT_GT(header->rect.left(), date->rect.right());
        for (const PdfItem& item : texts) {
            if (item.text.startsWith(QStringLiteral("ردیف"))) {
                EXPECT_NEAR(item.rect.right(), contentRight - 3, 0.6) << item.text.toStdString();
            }
            if (item.ltr && item.size == 8) {
                EXPECT_NEAR(item.rect.left(), contentLeft + 3, 0.6) << item.text.toStdString();
            }
        }
    }
    const auto last = textsOn(doc, 2);
    const PdfItem* total = findText(last, QStringLiteral("-1,234"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->weight, PdfWeight::Bold);
    EXPECT_EQ(total->color, QColor(0xC6, 0x28, 0x28));
}

// However full the page above them, a section title and a subhead stand on
// the page of the first two rows they head, never alone at its foot.
TEST(PdfStatement, AHeadingKeepsWithTheFirstRowsOfItsBlock) {
    const auto pageOf = [](const PdfDocument& doc, const QString& text) {
        for (const PdfItem& item : doc.items())
            if (item.kind == PdfItemKind::Text && item.text == text) return item.page;
        return -1;
    };
    for (int filled = 20; filled <= 70; ++filled) {
        SCOPED_TRACE(filled);
        PdfBlocks blocks;
        for (int i = 0; i < filled; ++i) blocks.push_back(line(QStringLiteral("پر %1").arg(i), 1000));
        blocks.push_back(block<PdfSectionTitle>(QStringLiteral("بخش دوم")));
        for (const char* label : {"الف", "ب", "پ"}) blocks.push_back(line(QString::fromUtf8(label), 10));
        blocks.push_back(block<PdfSectionTitle>(QStringLiteral("بخش سوم")));
        blocks.push_back(block<PdfSubhead>(QStringLiteral("زیربخش")));
        blocks.push_back(table(5));
        const PdfDocument doc = build(blocks);
        const int second = pageOf(doc, QStringLiteral("بخش دوم"));
        EXPECT_EQ(pageOf(doc, QStringLiteral("الف")), second);
        EXPECT_EQ(pageOf(doc, QStringLiteral("ب")), second);
        const int third = pageOf(doc, QStringLiteral("بخش سوم"));
        for (const char* text : {"زیربخش", "شرح", "ردیف 1", "ردیف 2"})
            EXPECT_EQ(pageOf(doc, QString::fromUtf8(text)), third) << text;
    }
}

TEST(PdfStatement, TonesInColourAndInBlackAndWhite) {
    const auto stats = block<PdfStats>(std::vector<PdfStatItem>{{QStringLiteral("سود"), PdfTone::positive, QStringLiteral("1,000")},
                                                              {QStringLiteral("یادداشت"), PdfTone::muted, QStringLiteral("7")}});
    for (bool color : {true, false}) {
        const PdfDocument doc = build({stats, line(QStringLiteral("زیان"), -5, PdfTone::negative), table(4, true)}, color);
        const auto texts = textsOn(doc, 0);
        EXPECT_EQ(findText(texts, QStringLiteral("1,000"))->color, color ? QColor(0x2E, 0x7D, 0x32) : QColor(Qt::black));
        EXPECT_EQ(findText(texts, QStringLiteral("7"))->color, QColor(0x61, 0x61, 0x61));
        EXPECT_EQ(findText(texts, QStringLiteral("-5"))->color, color ? QColor(0xC6, 0x28, 0x28) : QColor(Qt::black));
        EXPECT_EQ(findText(texts, QStringLiteral("گزارش مالی کل"))->color, color ? kAccent : QColor(Qt::black));
        EXPECT_EQ(findText(texts, QStringLiteral("شرح"))->color, color ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21));
        QList<QColor> fills;
        for (const PdfItem& i : doc.itemsOn(0))
            if (i.kind == PdfItemKind::Box && i.fill.isValid() && !fills.contains(i.fill)) fills << i.fill;
        const QColor headerFill = color ? kAccent : QColor(0xE0, 0xE0, 0xE0);
        EXPECT_TRUE(fills.contains(headerFill));
        EXPECT_EQ(fills.contains(S::tint(kAccent, 0.06, true)), color); // striped rows only in colour
        if (!color) {
            for (const QColor& fill : fills)
                EXPECT_TRUE(fill == headerFill || fill == QColor(0xEE, 0xEE, 0xEE)) << fill.name().toStdString();
        }
    }
}

TEST(PdfStatement, TableEdgeCases) {
    // A cell of three lines shows two; a table without rows shows its header
    // and total.
    auto t = std::make_shared<PdfTable>();
    t->header = {QStringLiteral("شرح"), QStringLiteral("مبلغ")};
    t->widths = {2, 1};
    t->rows.push_back({{QStringLiteral("یک\nدو\nسه")}, {QStringLiteral("5"), PdfTone::normal, false, true}});
    const auto texts = textsOn(build({t}), 0);
    EXPECT_TRUE(findText(texts, QStringLiteral("یک\nدو")));

    auto empty = std::make_shared<PdfTable>();
    empty->header = {QStringLiteral("شرح"), QStringLiteral("مبلغ")};
    empty->widths = {2, 1};
    empty->total = std::vector<PdfCell>{{QStringLiteral("جمع")}, {QStringLiteral("0"), PdfTone::normal, false, true}};
    const auto emptyTexts = textsOn(build({empty}), 0);
    EXPECT_TRUE(findText(emptyTexts, QStringLiteral("شرح")));
    EXPECT_TRUE(findText(emptyTexts, QStringLiteral("جمع")));
    EXPECT_EQ(findText(emptyTexts, QStringLiteral("جمع"))->weight, PdfWeight::Bold);
}

TEST(PdfStatement, HeaderWithoutSubtitleShowsOnlyTheTitle) {
    const auto withSub = textsOn(build({block<PdfRule>()}), 0);
    const auto without = textsOn(build({block<PdfRule>()}, true, QString()), 0);
    EXPECT_EQ(withSub.size(), without.size() + 1);
    EXPECT_TRUE(findText(without, QStringLiteral("گزارش مالی کل")));
}

TEST(PdfStatement, RefusedBlocksFailTheExportAndSaveNothing) {
    ClockAndFolders env;
    auto badTable = std::make_shared<PdfTable>();
    badTable->header = {QStringLiteral("a"), QStringLiteral("b")};
    badTable->widths = {1};
    const PdfBlocks refused[] = {{block<PdfStats>(std::vector<PdfStatItem>{})}, {badTable}};
    for (const PdfBlocks& blocks : refused) {
        EXPECT_THROW(S::generate(kAccent, blocks, true, QStringLiteral("گزارش_مالی_کل"), false, PdfPageFormat::a4(),
                                 QString(), QStringLiteral("گزارش مالی کل")),
                     std::exception);
    }
    EXPECT_FALSE(QDir(env.dir.path() + QStringLiteral("/Accounting/Reports")).exists() &&
                 !QDir(env.dir.path() + QStringLiteral("/Accounting/Reports")).isEmpty());
}

TEST(PdfStatement, SavedUnderTodaysNameSteppingAsideFromAHeldCopy) {
    ClockAndFolders env;
    FaultyFileSystem fs;
    const QString folder = Folders::current().documents() + QStringLiteral("/Accounting/Reports");
    fs.holdByAnotherProgram(folder + QStringLiteral("/سود_و_زیان_1403-05-12.pdf"));
    const PdfOutput out = S::generate(kAccent, {line(QStringLiteral("فروش"), 1000)}, true, QStringLiteral("سود_و_زیان"),
                                      true, PdfPageFormat::a4(), QString(), QStringLiteral("صورت سود و زیان"));
    EXPECT_EQ(out.path, folder + QStringLiteral("/سود_و_زیان_1403-05-12 (2).pdf"));
    EXPECT_EQ(out.fileName(), QStringLiteral("سود_و_زیان_1403-05-12 (2).pdf"));
    EXPECT_EQ(out.format, PdfPageFormat::a4().turned(true));
    QFile saved(out.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), out.bytes);
    const QString text = pdftools::text(out.path);
    // Mixed-direction lines come back in the reader's own order; their parts do.
    for (const QString& part : {QStringLiteral("صورت سود و زیان"), QStringLiteral("تاریخ چاپ"), QStringLiteral("1403/05/12"),
                                QStringLiteral("فروش"), QStringLiteral("1,000\n"), QStringLiteral("صفحه")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
}

TEST(PdfStatement, BlackAndWhiteRendersOnlyGreysAndColourKeepsItsTones) {
    ClockAndFolders env;
    const auto stats = block<PdfStats>(std::vector<PdfStatItem>{{QStringLiteral("سود"), PdfTone::positive, QStringLiteral("1,000")},
                                                              {QStringLiteral("هشدار"), PdfTone::warning, QStringLiteral("3")},
                                                              {QStringLiteral("یادداشت"), PdfTone::muted, QStringLiteral("12")}});
    auto headline = std::make_shared<PdfHeadline>();
    headline->label = QStringLiteral("سود خالص");
    headline->value = 12345678;
    headline->unit = QStringLiteral("ریال");
    headline->tone = PdfTone::positive;
    headline->note = QStringLiteral("پس از کسر مالیات");
    auto emphasis = std::make_shared<PdfLine>();
    emphasis->label = QStringLiteral("جمع درآمدها");
    emphasis->amount = 4800;
    emphasis->emphasis = true;
    emphasis->note = QStringLiteral("بدون احتساب برگشتی‌ها");
    const PdfBlocks blocks = {block<PdfSectionTitle>(QStringLiteral("خلاصه"), QStringLiteral("سه ماه")), headline, stats,
                              block<PdfSubhead>(QStringLiteral("درآمدها"), PdfTone::accent),
                              line(QStringLiteral("فروش"), 5000, PdfTone::positive),
                              line(QStringLiteral("برگشت"), -200, PdfTone::negative, true), emphasis, block<PdfRule>(),
                              block<PdfNote>(QStringLiteral("ارقام به ریال است"), true), table(12, true)};
    for (bool color : {false, true}) {
        const PdfOutput out = S::generate(kAccent, blocks, color, QStringLiteral("گزارش_مالی_کل"), false,
                                          PdfPageFormat::a4(), QStringLiteral("فروردین"), QStringLiteral("گزارش مالی کل"));
        QByteArray ppm;
        pdftools::run(TOVINEL_PDFTOPPM, {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), out.path},
                      &ppm);
        QImage image;
        ASSERT_TRUE(image.loadFromData(ppm, "PPM"));
        int coloured = 0, dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
                if (qRed(p) < 128) ++dark;
            }
        EXPECT_GT(dark, 100); // something was drawn
        if (color) {
            EXPECT_GT(coloured, 1000);
        } else {
            EXPECT_EQ(coloured, 0);
        }
        // Kept for a reviewer to look at, beside the widget pictures.
        const QString gallery = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
        QDir().mkpath(gallery);
        image.save(gallery + (color ? QStringLiteral("/statement-colour.png") : QStringLiteral("/statement-black-and-white.png")));
    }
}

} // namespace
