// Every glyph the program draws must be in the bundled icon font: a code
// point the font lacks draws as an empty box, and the build's subset of the
// font keeps only the code points of Glyphs.h.
#include "widgets/Glyphs.h"
#include "support/Gallery.h"
#include "widgets/AppFonts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QtTest>

class GlyphsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void everyGlyphIsDrawnByTheIconFont();
    void galleryOfEveryGlyph();
};

void GlyphsTest::everyGlyphIsDrawnByTheIconFont() {
    QFont font(AppFonts::icons());
    font.setPixelSize(48);
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), AppFonts::icons());
    QSet<char32_t> seen;
    for (const char32_t glyph : Glyphs::all) {
        const QString hex = QString::number(glyph, 16).toUpper();
        QVERIFY2(!seen.contains(glyph), qPrintable("listed twice: " + hex));
        seen.insert(glyph);
        QVERIFY2(raw.supportsCharacter(glyph), qPrintable("not in the icon font: " + hex));
        // A code point mapped to a blank glyph draws nothing either.
        const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&glyph, 1));
        QVERIFY2(indexes.size() == 1 && indexes.first() != 0, qPrintable("no glyph for " + hex));
        QVERIFY2(!raw.pathForGlyph(indexes.first()).isEmpty(), qPrintable("blank glyph for " + hex));
    }
}

// Every glyph beside its code point, for a reviewer to look at.
void GlyphsTest::galleryOfEveryGlyph() {
    const QStringList warnings = Gallery::render(
        QStringLiteral("glyphs"),
        [] {
            auto page = std::make_unique<QWidget>();
            page->setAutoFillBackground(true);
            auto* grid = new QGridLayout(page.get());
            // No minimum size on the top-level sheet: the offscreen platform warns.
            grid->setSizeConstraint(QLayout::SetNoConstraint);
            constexpr int kColumns = 8;
            int cell = 0;
            for (const char32_t glyph : Glyphs::all) {
                auto* box = new QWidget;
                auto* column = new QVBoxLayout(box);
                auto* icon = new QLabel(QString::fromUcs4(&glyph, 1));
                QFont font(AppFonts::icons());
                font.setPixelSize(32);
                icon->setFont(font);
                icon->setAlignment(Qt::AlignCenter);
                auto* code = new QLabel(QString::number(glyph, 16).toUpper());
                code->setAlignment(Qt::AlignCenter);
                column->addWidget(icon);
                column->addWidget(code);
                grid->addWidget(box, cell / kColumns, cell % kColumns);
                ++cell;
            }
            return page;
        },
        QSize(8 * 72, 7 * 80));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

QTEST_MAIN(GlyphsTest)
#include "GlyphsTest.moc"
