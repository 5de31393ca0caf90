// The inventory document on its drawn list and its table layout: columns and
// cells mirrored from the left with "ردیف" at the right edge, rows padded and
// cut, tones and fills in both modes, the header repeated over pages and the
// "n / m" numbers; and a saved list read back with poppler's tools.
#include "PdfTools.h"

#include "pdf/PdfFileWriter.h"
#include "pdf/PdfInventoryReportService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Inv = PdfInventoryReportService;
using Tone = PdfInventoryTone;

struct InvClockAndFolders {
    QTemporaryDir dir;
    FixedFolders folders{dir.path()};
    // 1404/01/05 at noon.
    FakeClock clock{QDateTime(QDate(2025, 3, 25), QTime(12, 0))};
    InvClockAndFolders() { Folders::install(&folders); }
    ~InvClockAndFolders() { Folders::install(nullptr); }
};

std::vector<PdfInventoryColumn> threeColumns() {
    return {{QStringLiteral("کالا"), 5}, {QStringLiteral("واحد"), 1.6}, {QStringLiteral("انبار مرکزی"), 2}};
}

PdfInventoryRow cells(std::initializer_list<QString> texts) {
    PdfInventoryRow row;
    for (const QString& t : texts)
        row.push_back({t});
    return row;
}

Inv service(std::vector<PdfInventoryRow> rows, std::optional<PdfInventoryRow> summary = std::nullopt,
            bool color = true, const QString& subtitle = QStringLiteral("انبار: همه انبارها"),
            std::vector<PdfInventoryColumn> columns = threeColumns()) {
    return Inv(color, std::move(columns), true, PdfPageFormat::a4(), std::move(rows),
               QStringLiteral("فروشگاه نمونه"), subtitle, std::move(summary), QStringLiteral("موجودی انبار"));
}

std::vector<QString> textsOf(const PdfTableRow& row) {
    std::vector<QString> out;
    for (const PdfTableCell& c : row.cells)
        out.push_back(c.text);
    return out;
}

std::vector<PdfItem> textsOn(const PdfDocument& doc, int page) {
    std::vector<PdfItem> out;
    for (const PdfItem& i : doc.itemsOn(page))
        if (i.kind == PdfItemKind::Text) out.push_back(i);
    return out;
}

int countOn(const PdfDocument& doc, int page, const QString& text) {
    int n = 0;
    for (const PdfItem& i : textsOn(doc, page))
        n += i.text == text;
    return n;
}

TEST(PdfInventoryTable, ColumnsRunFromTheLeftWithTheRowNumberAtTheRightEdge) {
    const PdfTableLayout table =
        service({cells({QStringLiteral("پیچ"), QStringLiteral("عدد"), QStringLiteral("4")})})._table();
    EXPECT_EQ(table.widths, (std::vector<double>{2, 1.6, 5, 0.9}));
    EXPECT_EQ(textsOf(table.header),
              (std::vector<QString>{QStringLiteral("انبار مرکزی"), QStringLiteral("واحد"),
                                    QStringLiteral("کالا"), QStringLiteral("ردیف")}));
    EXPECT_FALSE(table.rightToLeft);
    EXPECT_TRUE(table.repeatHeader);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(textsOf(table.rows[0]), (std::vector<QString>{QStringLiteral("4"), QStringLiteral("عدد"),
                                                            QStringLiteral("پیچ"), QStringLiteral("1")}));

    // Drawn: "ردیف" ends at the right margin, the last caller column at the left.
    const PdfDocument doc = service({cells({QStringLiteral("پیچ")})}).buildDocument();
    const double right = doc.format().width - doc.format().right;
    double numberX = 0, lastX = 1e9;
    for (const PdfItem& item : textsOn(doc, 0)) {
        if (item.text == QStringLiteral("ردیف")) numberX = item.rect.center().x();
        if (item.text == QStringLiteral("انبار مرکزی")) lastX = item.rect.center().x();
    }
    const double width = right - doc.format().left;
    EXPECT_GT(numberX, right - width * 0.9 / 9.5);
    EXPECT_LT(lastX, doc.format().left + width * 2 / 9.5);
}

TEST(PdfInventoryTable, RowsArePaddedCutAndMirrored) {
    struct Case {
        const char* what;
        PdfInventoryRow row;
        std::vector<QString> fromLeft;
    };
    const Case cases[] = {
        {"short row padded at its end (the left)",
         cells({QStringLiteral("پیچ")}),
         {"", "", QStringLiteral("پیچ"), "1"}},
        {"long row loses its extra cells", cells({"a", "b", "c", "d", "e"}), {"c", "b", "a", "1"}},
        {"a dash prints as a hyphen, empty stays empty",
         cells({QStringLiteral("—"), "", QStringLiteral("از — تا")}),
         {QStringLiteral("از - تا"), "", "-", "1"}},
        {"no cells at all", {}, {"", "", "", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTableLayout table = service({c.row})._table();
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(textsOf(table.rows[0]), c.fromLeft);
    }
    // Bold and start: the cell's own; padded and number cells plain and centred.
    const PdfInventoryRow styled = {{QStringLiteral("پیچ"), true, Tone::normal, true},
                                    {QStringLiteral("عدد")}};
    const PdfTableRow row = service({styled})._table().rows[0];
    EXPECT_EQ(row.cells[2].style.weight, PdfWeight::Bold);
    EXPECT_EQ(row.cells[2].style.align, PdfAlign::Right);
    EXPECT_EQ(row.cells[1].style.weight, PdfWeight::Regular);
    EXPECT_EQ(row.cells[1].style.align, PdfAlign::Center);
    for (int c : {0, 3}) {
        EXPECT_EQ(row.cells[c].style.weight, PdfWeight::Regular);
        EXPECT_EQ(row.cells[c].style.align, PdfAlign::Center);
        EXPECT_EQ(row.cells[c].style.color, QColor(Qt::black));
    }
    EXPECT_DOUBLE_EQ(row.cells[2].style.size, 8);
}

TEST(PdfInventoryTable, TheSummaryRowFollowsOnlyWhenGivenWithAnEmptyNumber) {
    const std::vector<PdfInventoryRow> body = {cells({"a"}), cells({"b"})};
    EXPECT_EQ(service(body)._table().rows.size(), 2u);
    const PdfTableLayout table = service(body, cells({QStringLiteral("جمع: 2 کالا"), "", "7"}))._table();
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(textsOf(table.rows[2]), (std::vector<QString>{"7", "", QStringLiteral("جمع: 2 کالا"), ""}));
}

TEST(PdfInventoryTable, TonesAndFillsInBothModes) {
    struct Case {
        Tone tone;
        QRgb color;
        QRgb blackAndWhite;
    };
    const Case cases[] = {
        {Tone::normal, 0xFF000000, 0xFF000000}, {Tone::accent, 0xFF6A4A36, 0xFF000000},
        {Tone::inflow, 0xFF2E7D32, 0xFF000000}, {Tone::outflow, 0xFFC62828, 0xFF000000},
        {Tone::danger, 0xFFD32F2F, 0xFF000000}, {Tone::muted, 0xFF616161, 0xFF616161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tone));
        for (const bool color : {true, false}) {
            const PdfTableRow row =
                service({{{QStringLiteral("x"), false, c.tone, false}}}, std::nullopt, color)
                    ._table()
                    .rows[0];
            EXPECT_EQ(row.cells[2].style.color, QColor::fromRgba(color ? c.color : c.blackAndWhite));
        }
    }
    struct Fills {
        bool color;
        QRgb header, headerText, second, summary;
    };
    for (const Fills& f : {Fills{true, 0xFF6A4A36, 0xFFFFFFFF, 0xFFF5EBE1, 0xFFE8D9CB},
                           Fills{false, 0xFF757575, 0xFF212121, 0, 0xFFEEEEEE}}) {
        SCOPED_TRACE(f.color);
        const PdfTableLayout table =
            service({cells({"a"}), cells({"b"}), cells({"c"})}, cells({"s"}), f.color)._table();
        EXPECT_EQ(table.header.fill, QColor::fromRgba(f.header));
        EXPECT_EQ(table.header.cells[0].style.color, QColor::fromRgba(f.headerText));
        EXPECT_EQ(table.header.cells[0].style.weight, PdfWeight::Bold);
        EXPECT_FALSE(table.rows[0].fill.isValid());
        EXPECT_EQ(table.rows[1].fill.isValid() ? table.rows[1].fill.rgba() : 0u, f.second);
        EXPECT_FALSE(table.rows[2].fill.isValid());
        EXPECT_EQ(table.rows[3].fill, QColor::fromRgba(f.summary));
        EXPECT_EQ(table.grid, QColor::fromRgba(0xFFBDBDBD));
        EXPECT_DOUBLE_EQ(table.gridWidth, 0.5);
    }
}

TEST(PdfInventoryDocument, ThreePagesRepeatTheHeaderAndNumberThePages) {
    InvClockAndFolders env;
    std::vector<PdfInventoryRow> rows;
    // Landscape A4 takes some thirty rows a page.
    for (int i = 0; i < 75; ++i)
        rows.push_back(cells({QStringLiteral("کالای %1").arg(i + 1), QStringLiteral("عدد"), "3"}));
    const PdfDocument doc = service(rows, cells({QStringLiteral("جمع"), "", "225"})).buildDocument();
    ASSERT_EQ(doc.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(countOn(doc, page, QStringLiteral("ردیف")), 1);
        EXPECT_EQ(countOn(doc, page, QStringLiteral("موجودی انبار")), page == 0 ? 1 : 0);
        EXPECT_EQ(countOn(doc, page, QStringLiteral("فروشگاه نمونه")), page == 0 ? 1 : 0);
        EXPECT_EQ(countOn(doc, page, QStringLiteral("تاریخ: 1404/01/05")), page == 0 ? 1 : 0);
        const QString number = QStringLiteral("%1 / 3").arg(page + 1);
        ASSERT_EQ(countOn(doc, page, number), 1);
        for (const PdfItem& item : textsOn(doc, page)) {
            if (item.text != number) continue;
            EXPECT_EQ(item.color, QColor::fromRgba(0xFF616161));
            EXPECT_DOUBLE_EQ(item.size, 8);
            // Centred under the table, below every other text.
            EXPECT_NEAR(item.rect.center().x(), doc.format().width / 2, 1);
            for (const PdfItem& other : textsOn(doc, page))
                if (other.text != number) {
                    EXPECT_LT(other.rect.bottom(), item.rect.top() + 0.01);
                }
        }
    }
    // Every row once, in order, the summary last.
    EXPECT_EQ(countOn(doc, 2, QStringLiteral("75")), 1);
    EXPECT_EQ(countOn(doc, 2, QStringLiteral("225")), 1);
    EXPECT_EQ(doc.format(), PdfPageFormat::a4().turned(true).withMargins(18, 18));
}

TEST(PdfInventoryDocument, TheTitleRowAndAnEmptySubtitle) {
    InvClockAndFolders env;
    auto headerTop = [](const PdfDocument& doc) {
        for (const PdfItem& item : doc.itemsOn(0))
            if (item.kind == PdfItemKind::Text && item.text == QStringLiteral("ردیف")) return item.rect.top();
        return -1.0;
    };
    const PdfDocument with = service({cells({"a"})}).buildDocument();
    const PdfDocument without = service({cells({"a"})}, std::nullopt, true, QString()).buildDocument();
    const PdfItem* subtitle = nullptr;
    const PdfItem* title = nullptr;
    const PdfItem* date = nullptr;
    const PdfItem* shop = nullptr;
    for (const PdfItem& item : with.items()) {
        if (item.text == QStringLiteral("انبار: همه انبارها")) subtitle = &item;
        if (item.text == QStringLiteral("موجودی انبار")) title = &item;
        if (item.text == QStringLiteral("تاریخ: 1404/01/05")) date = &item;
        if (item.text == QStringLiteral("فروشگاه نمونه")) shop = &item;
    }
    ASSERT_TRUE(subtitle && title && date && shop);
    EXPECT_EQ(subtitle->color, QColor::fromRgba(0xFF424242));
    EXPECT_EQ(title->color, QColor::fromRgba(0xFF6A4A36));
    EXPECT_EQ(title->weight, PdfWeight::Bold);
    EXPECT_DOUBLE_EQ(title->size, 14);
    // Date at the left, shop at the right, title between; the subtitle under them.
    EXPECT_NEAR(date->rect.left(), with.format().left, 0.5);
    EXPECT_NEAR(shop->rect.right(), with.format().width - with.format().right, 0.5);
    EXPECT_LT(date->rect.right(), title->rect.left());
    EXPECT_LT(title->rect.right(), shop->rect.left());
    EXPECT_GT(subtitle->rect.top(), title->rect.bottom());
    // No subtitle: no empty line, the table moves up by the subtitle's room.
    EXPECT_NEAR(headerTop(with) - headerTop(without), subtitle->rect.height() + 3, 0.5);
    for (const PdfItem& item : without.items())
        EXPECT_NE(item.color, QColor::fromRgba(0xFF424242));
    // Black and white: the heading in grey.
    const PdfDocument bw = service({cells({"a"})}, std::nullopt, false).buildDocument();
    for (const PdfItem& item : bw.items())
        if (item.text == QStringLiteral("موجودی انبار")) {
            EXPECT_EQ(item.color, QColor::fromRgba(0xFF757575));
        }
}

// Saved under the list's name and today's date, stepping aside from a held
// copy; read back, the fonts are the two weights and black and white
// renders in greys only. With TOVINEL_SCREENS_DIR set, the renders of the
// documentation are written there.
TEST(PdfInventoryDocument, SavedReadBackAndRendered) {
    InvClockAndFolders env;
    EXPECT_EQ(Inv::documentName(QStringLiteral("موجودی_انبار")),
              QStringLiteral("موجودی_انبار_1404-01-05.pdf"));
    const std::vector<PdfInventoryColumn> columns = {
        {QStringLiteral("کالا"), 5}, {QStringLiteral("واحد"), 1.6}, {QStringLiteral("انبار مرکزی"), 2},
        {QStringLiteral("شعبه"), 2}, {QStringLiteral("جمع"), 2},    {QStringLiteral("ارزش تقریبی"), 2.6}};
    const std::vector<PdfInventoryRow> rows = {
        {{QStringLiteral("پیچ"), true, Tone::normal, true},
         {QStringLiteral("عدد")},
         {"120"},
         {"30"},
         {"150", true},
         {"1,500,000", false, Tone::accent}},
        {{QStringLiteral("مهره"), true, Tone::normal, true},
         {QStringLiteral("عدد")},
         {"-2", false, Tone::danger},
         {"0", false, Tone::muted},
         {"-2", true, Tone::danger},
         {"-", false, Tone::accent}},
        {{QStringLiteral("سیم"), true, Tone::normal, true},
         {QStringLiteral("متر")},
         {"45"},
         {"5", false, Tone::inflow},
         {"50", true},
         {"2,250,000", false, Tone::accent}},
    };
    const PdfInventoryRow summary = {{QStringLiteral("جمع: 3 کالا"), true, Tone::normal, true},
                                     {},
                                     {"163", true},
                                     {"35", true},
                                     {"198", true},
                                     {"3,750,000", true, Tone::accent}};
    const QString folder = Folders::current().documents() + QStringLiteral("/Accounting/Reports");
    const QString screens = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    FaultyFileSystem fs;
    for (const bool color : {true, false}) {
        SCOPED_TRACE(color);
        const PdfOutput out = Inv::generate(color, columns, QStringLiteral("موجودی_انبار"), true,
                                            PdfPageFormat::a4(), rows, QStringLiteral("فروشگاه نمونه"),
                                            QStringLiteral("انبار: همه انبارها   •   ارزش به قیمت خرید "
                                                           "پیش‌فرض (تومان)"),
                                            summary, QStringLiteral("موجودی انبار"));
        EXPECT_EQ(out.path, folder + (color ? QStringLiteral("/موجودی_انبار_1404-01-05.pdf")
                                            : QStringLiteral("/موجودی_انبار_1404-01-05 (2).pdf")))
            << out.path.toStdString();
        EXPECT_EQ(out.format, PdfPageFormat::a4().turned(true));
        EXPECT_EQ(pdftools::info(out.path).pages, 1);
        const QString text = pdftools::text(out.path);
        for (const QString& part :
             {QStringLiteral("موجودی انبار"), QStringLiteral("فروشگاه نمونه"), QStringLiteral("ردیف"),
              QStringLiteral("1,500,000"), QStringLiteral("1404/01/05"), QStringLiteral("1/1")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        QStringList names;
        for (const pdftools::FontRow& font : pdftools::fonts(out.path)) {
            names << font.name.section(QLatin1Char('+'), -1);
            EXPECT_TRUE(font.embedded);
        }
        names.removeDuplicates();
        names.sort();
        EXPECT_EQ(names, (QStringList{PdfFonts::postScriptName(PdfWeight::Bold),
                                      PdfFonts::postScriptName(PdfWeight::Regular)}));

        const QString stem = QFileInfo(out.path).absolutePath() +
                             (color ? QStringLiteral("/inv-color") : QStringLiteral("/inv-bw"));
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
            const QString target = screens + (color ? QStringLiteral("/pdf-inventory-color.png")
                                                    : QStringLiteral("/pdf-inventory-bw.png"));
            QFile::remove(target);
            EXPECT_TRUE(QFile::copy(stem + QStringLiteral(".png"), target));
        }
        // The first file stays open in "another program" for the second.
        if (color) fs.holdByAnotherProgram(out.path);
    }
}

} // namespace
