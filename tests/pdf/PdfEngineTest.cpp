// The engine writes real PDFs: poppler reads back the fonts, the pages, the
// page sizes and the text as a reader would copy it.
#include "PdfTools.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

PdfTextStyle styled(PdfWeight weight, double size = 12, bool ltr = false, PdfAlign align = PdfAlign::Right) {
    PdfTextStyle s;
    s.weight = weight;
    s.size = size;
    s.ltr = ltr;
    s.align = align;
    return s;
}

struct Written {
    QTemporaryDir dir;
    QString path;
};

void write(Written& w, const PdfDocument& doc) {
    ASSERT_TRUE(w.dir.isValid());
    w.path = pdftools::save(PdfWriter::write(doc), w.dir.path(), QStringLiteral("out.pdf"));
}

PdfDocument wordsDocument(const std::vector<PdfWeight>& weights) {
    PdfDocument doc(PdfPageFormat::a4().withMargins(20, 20));
    const int page = doc.addPage();
    double y = 40;
    const QStringList words = {QStringLiteral("تاریخ"), QStringLiteral("کتاب"), QStringLiteral("پیش‌فاکتور"),
                               QStringLiteral("لاله")};
    for (PdfWeight weight : weights)
        for (const QString& word : words) {
            y += doc.addText(page, QPointF(20, y), 500, word, styled(weight)) + 4;
        }
    y += doc.addText(page, QPointF(20, y), 500, QStringLiteral("1,234,567"), styled(weights.front(), 12, true)) + 4;
    y += doc.addText(page, QPointF(20, y), 500, QStringLiteral("-1,000,200"), styled(weights.front(), 12, true)) + 4;
    doc.addText(page, QPointF(20, y), 500, QStringLiteral("تاریخ کتاب"), styled(weights.front()));
    return doc;
}

TEST(PdfEngine, EmbedsOnlyTheWeightsUsedWithUnicodeMaps) {
    struct Case {
        std::vector<PdfWeight> weights;
        QStringList names;
    };
    const Case cases[] = {
        {{PdfWeight::Regular}, {QStringLiteral("Vazirmatn-FD-Regular")}},
        {{PdfWeight::Regular, PdfWeight::Bold}, {QStringLiteral("Vazirmatn-FD-Bold"), QStringLiteral("Vazirmatn-FD-Regular")}},
        {{PdfWeight::Light, PdfWeight::Regular, PdfWeight::Bold},
         {QStringLiteral("Vazirmatn-FD-Bold"), QStringLiteral("Vazirmatn-FD-Light"), QStringLiteral("Vazirmatn-FD-Regular")}},
    };
    for (const Case& c : cases) {
        Written w;
        write(w, wordsDocument(c.weights));
        QStringList names;
        for (const auto& row : pdftools::fonts(w.path)) {
            names << row.name.section(QLatin1Char('+'), -1);
            EXPECT_TRUE(row.embedded) << row.name.toStdString();
            EXPECT_TRUE(row.unicode) << row.name.toStdString();
        }
        names.sort();
        EXPECT_EQ(names, c.names);
    }
}

TEST(PdfEngine, TextCopiesWithEveryLetterInReadingOrder) {
    Written w;
    write(w, wordsDocument({PdfWeight::Light, PdfWeight::Regular, PdfWeight::Bold}));
    const QStringList lines = pdftools::text(w.path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto count = [&](const QString& wanted) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.trimmed() == wanted; });
    };
    // Contextual forms ("تاریخ", "کتاب"), a ZWNJ word and a lam-alef ligature.
    for (const QString& word : {QStringLiteral("تاریخ"), QStringLiteral("کتاب"), QStringLiteral("پیشفاکتور"),
                                QStringLiteral("لاله")})
        EXPECT_EQ(count(word), 3) << word.toStdString() << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("1,234,567")), 1);
    EXPECT_EQ(count(QStringLiteral("-1,000,200")), 1); // repeated digits are glyphs of their own
    EXPECT_EQ(count(QStringLiteral("تاریخ کتاب")), 1);
}

TEST(PdfEngine, ACharacterTheFontLacksEmbedsNoOtherFontAndKeepsTheRestCopyable) {
    PdfDocument doc(PdfPageFormat::a5());
    const int page = doc.addPage();
    doc.addText(page, QPointF(20, 20), 300, QStringLiteral("中 تاریخ"), styled(PdfWeight::Regular));
    doc.addText(page, QPointF(20, 60), 300, QStringLiteral("کتاب"), styled(PdfWeight::Regular));
    Written w;
    write(w, doc);
    const auto fonts = pdftools::fonts(w.path);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_TRUE(fonts.front().name.endsWith(QStringLiteral("Vazirmatn-FD-Regular")));
    const QString text = pdftools::text(w.path);
    EXPECT_TRUE(text.contains(QStringLiteral("تاریخ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("کتاب"))) << text.toStdString();
}

TEST(PdfEngine, PagesAndSizesFollowTheFormat) {
    struct Case {
        PdfPageFormat format;
        bool landscape;
        int pages;
    };
    const Case cases[] = {
        {PdfPageFormat::a4(), false, 1},
        {PdfPageFormat::a4(), true, 2},
        {PdfPageFormat::a5(), false, 3},
        {PdfPageFormat::a5(), true, 2},
    };
    for (const Case& c : cases) {
        const PdfPageFormat format = c.format.turned(c.landscape);
        PdfDocument doc(format);
        for (int i = 0; i < c.pages; ++i)
            doc.addText(doc.addPage(), QPointF(20, 20), 100, QString::number(i + 1), styled(PdfWeight::Regular));
        Written w;
        write(w, doc);
        const pdftools::Info info = pdftools::info(w.path);
        EXPECT_EQ(info.pages, c.pages);
        // Qt writes whole points.
        EXPECT_NEAR(info.width, format.width, 1.0);
        EXPECT_NEAR(info.height, format.height, 1.0);
        EXPECT_EQ(info.width > info.height, c.landscape);
    }
}

TEST(PdfEngine, TextRunsAlignCutShrinkAndStrike) {
    PdfDocument doc(PdfPageFormat::a4());
    const int page = doc.addPage();
    struct Case {
        QString text;
        PdfTextStyle style;
        double width;
    };
    PdfTextStyle cut = styled(PdfWeight::Regular, 10);
    cut.maxLines = 2;
    PdfTextStyle shrink = styled(PdfWeight::Bold, 20);
    shrink.shrinkToFit = true;
    PdfTextStyle strike = styled(PdfWeight::Regular, 10);
    strike.strike = true;
    const QString longText = QStringLiteral("سطر یک\nسطر دو\nسطر سه");
    doc.addText(page, QPointF(100, 100), 200, QStringLiteral("راست"), styled(PdfWeight::Regular));
    doc.addText(page, QPointF(100, 130), 200, QStringLiteral("-1,234"), styled(PdfWeight::Regular, 12, true, PdfAlign::Left));
    doc.addText(page, QPointF(100, 160), 200, QStringLiteral("وسط"), styled(PdfWeight::Regular, 12, false, PdfAlign::Center));
    doc.addText(page, QPointF(100, 190), 200, longText, cut);
    doc.addText(page, QPointF(100, 250), 60, QStringLiteral("جمع کل فاکتور"), shrink);
    doc.addText(page, QPointF(100, 300), 200, QStringLiteral("خط خورده"), strike);
    const auto items = doc.itemsOn(page);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_NEAR(items[0].rect.right(), 300, 0.5); // right-aligned
    EXPECT_NEAR(items[1].rect.left(), 100, 0.5);  // left-aligned number
    EXPECT_NEAR(items[2].rect.center().x(), 200, 0.5);
    EXPECT_EQ(items[3].text, QStringLiteral("سطر یک\nسطر دو"));
    EXPECT_LE(items[4].rect.width(), 60.01);
    EXPECT_LT(items[4].size, 20);
    EXPECT_EQ(items[4].shaped->lines.size(), 1u);
    EXPECT_TRUE(items[5].strike);
    // The minus of a left-to-right number is its leftmost glyph.
    const auto& run = items[1].shaped->lines.front().runs.front();
    const auto minus = run.rawFont().glyphIndexesForString(QStringLiteral("-"));
    ASSERT_EQ(minus.size(), 1);
    qsizetype leftmost = 0;
    for (qsizetype i = 1; i < run.positions().size(); ++i)
        if (run.positions()[i].x() < run.positions()[leftmost].x()) leftmost = i;
    EXPECT_EQ(run.glyphIndexes()[leftmost], minus[0]);

    Written w;
    write(w, doc);
    const QString text = pdftools::text(w.path);
    EXPECT_TRUE(text.contains(QStringLiteral("-1,234"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("سطر سه")));
}

TEST(PdfEngine, TablesRepeatTheirHeaderAndNeverSplitRows) {
    for (bool repeat : {true, false}) {
        PdfDocument doc(PdfPageFormat::a5().withMargins(20, 20));
        PdfFlow flow(doc, 0, 0);
        PdfTableLayout table;
        table.widths = {2, 1};
        table.repeatHeader = repeat;
        table.header.cells = {{QStringLiteral("شرح"), styled(PdfWeight::Bold, 9), {}}, {QStringLiteral("مبلغ"), styled(PdfWeight::Bold, 9), {}}};
        for (int i = 0; i < 80; ++i)
            table.rows.push_back({{{QStringLiteral("ردیف %1").arg(i + 1), styled(PdfWeight::Regular, 9), {}},
                                   {QString::number(i * 1000), styled(PdfWeight::Regular, 9, true, PdfAlign::Left), {}}},
                                  {}});
        table.layout(flow);
        ASSERT_GE(doc.pageCount(), 2);
        for (int page = 0; page < doc.pageCount(); ++page) {
            const auto items = doc.itemsOn(page);
            const bool hasHeader = std::any_of(items.begin(), items.end(),
                                               [](const PdfItem& i) { return i.text == QStringLiteral("شرح"); });
            EXPECT_EQ(hasHeader, page == 0 || repeat) << page;
            for (const PdfItem& item : items) {
                EXPECT_GE(item.rect.top(), doc.format().top - 1);
                EXPECT_LE(item.rect.bottom(), doc.format().height - doc.format().bottom + 1) << item.text.toStdString();
            }
        }
    }
}

TEST(PdfEngine, DrawsBoxesRulesAndSvg) {
    PdfDocument doc(PdfPageFormat::a5());
    const int page = doc.addPage();
    doc.addBox(page, QRectF(20, 20, 100, 40), QColor(Qt::yellow), QColor(Qt::black), 1, 6);
    doc.addRule(page, QRectF(20, 70, 100, 0.5), QColor(Qt::gray));
    doc.addSvg(page, QRectF(20, 80, 40, 40),
               QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='red'/></svg>"));
    const auto items = doc.itemsOn(page);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, PdfItemKind::Box);
    EXPECT_EQ(items[1].kind, PdfItemKind::Rule);
    EXPECT_EQ(items[2].kind, PdfItemKind::Svg);
    Written w;
    write(w, doc);
    EXPECT_EQ(pdftools::info(w.path).pages, 1);
}

} // namespace
