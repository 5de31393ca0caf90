// The icon font's glyphs kept as pictures: a widget painted again draws no
// glyph afresh, another size or theme colour draws each once, and the kept
// picture shows the glyph where the text drawing put it.
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/GlyphPixmaps.h"
#include "widgets/Glyphs.h"

#include <QPainter>
#include <QtTest>

class GlyphPixmapsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { AppFonts::load(); }
    void cleanup() { AppTheme::setDarkMode(false); }

    // Counted over real paints of a glyph button, in both themes.
    void aRepaintDrawsNoGlyphAfresh() {
        GlyphButton button(Glyphs::add, 20, [] { return AppTheme::current().text(); });
        button.resize(button.sizeHint());
        button.grab();
        const int first = GlyphPixmaps::drawnAfresh();
        for (int paint = 0; paint < 5; ++paint) button.grab();
        QCOMPARE(GlyphPixmaps::drawnAfresh(), first);

        // The other theme's colour: drawn once more, then kept too.
        AppTheme::setDarkMode(true);
        button.grab();
        const int dark = GlyphPixmaps::drawnAfresh();
        QCOMPARE(dark, first + 1);
        button.grab();
        AppTheme::setDarkMode(false);
        button.grab();
        QCOMPARE(GlyphPixmaps::drawnAfresh(), dark);
    }

    // A table of sizes, colours and ratios: each new one drawn once.
    void eachSizeColourAndRatioIsItsOwnPicture() {
        struct Case {
            qreal size;
            QColor colour;
            qreal ratio;
            bool fresh;
        };
        const Case cases[] = {
            {17, QColor(0x12, 0x34, 0x56), 1, true}, {17, QColor(0x12, 0x34, 0x56), 1, false},
            {18, QColor(0x12, 0x34, 0x56), 1, true}, {17, QColor(0x65, 0x43, 0x21), 1, true},
            {17, QColor(0x12, 0x34, 0x56), 2, true}, {17, QColor(0x12, 0x34, 0x56), 2, false},
        };
        for (const Case& c : cases) {
            const int before = GlyphPixmaps::drawnAfresh();
            const QPixmap picture = GlyphPixmaps::pixmap(Glyphs::remove, c.size, c.colour, 400, c.ratio);
            QCOMPARE(GlyphPixmaps::drawnAfresh() - before, c.fresh ? 1 : 0);
            QCOMPARE(picture.devicePixelRatio(), c.ratio);
        }
    }

    // The picture lands where the text drawing puts the glyph: the inked
    // pixels of both ways cover nearly the same place.
    void thePictureStandsWhereTheTextStood() {
        const QRectF box(10, 6, 24, 24);
        const auto inked = [](const QImage& image) {
            QRect bounds;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 128) bounds |= QRect(x, y, 1, 1);
            return bounds;
        };
        QImage viaPicture(48, 40, QImage::Format_ARGB32_Premultiplied);
        viaPicture.fill(Qt::transparent);
        {
            QPainter painter(&viaPicture);
            ElementStyle::drawGlyph(painter, box, Glyphs::add, 24, Qt::black);
        }
        // Through a scaling painter the glyph is laid out as text.
        QImage viaText(96, 80, QImage::Format_ARGB32_Premultiplied);
        viaText.fill(Qt::transparent);
        {
            QPainter painter(&viaText);
            painter.scale(2, 2);
            ElementStyle::drawGlyph(painter, box, Glyphs::add, 24, Qt::black);
        }
        const QRect a = inked(viaPicture);
        const QRect b = inked(viaText.scaled(48, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QVERIFY(!a.isEmpty());
        QVERIFY2(std::abs(a.center().x() - b.center().x()) <= 1 && std::abs(a.center().y() - b.center().y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4").arg(a.center().x()).arg(a.center().y())
                                .arg(b.center().x()).arg(b.center().y())));
    }
};

QTEST_MAIN(GlyphPixmapsTest)
#include "GlyphPixmapsTest.moc"
