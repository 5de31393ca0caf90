// Drawing helpers shared by the screen elements: fonts sized in logical
// pixels, glyphs of the icon font, runs of text in a chosen direction, tints,
// and repainting when the theme switches.
#pragma once

#include <QColor>
#include <QIcon>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;
class QWidget;

class ElementStyle {
public:
    // The page text family (the one the user chose) at a size in logical
    // pixels; `weight` when given, else the family's own.
    static QFont font(qreal pixelSize, std::optional<int> weight = std::nullopt);
    // A named design family ("IRANSansXBoldFaNum") at a size in logical pixels.
    static QFont designFont(const QString& designFamily, qreal pixelSize,
                            std::optional<int> weight = std::nullopt);
    // `base` for identifiers (addresses, ports, login names, file paths):
    // the same size and weight in a family that draws Latin digits as such.
    static QFont identifierFont(const QFont& base);
    // An identifier as one left-to-right run inside right-to-left text.
    static QString isolatedLtr(const QString& identifier) {
        return QChar(0x2066) + identifier + QChar(0x2069);
    }
    // A file path as one left-to-right run, as it is on disk: folders, the
    // name, its date, a "(2)" and ".pdf" in that order, a Persian phrase of
    // the name reading right to left inside it. Lines break only after a
    // folder separator, never inside a name.
    static QString pathText(const QString& path);
    // The icon font; its glyphs fill a square of `pixelSize`.
    static QFont iconFont(qreal pixelSize, int weight = 400);
    static QString glyph(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

    // Draws a glyph centred in a square box, as the icon font lays it out.
    // A glyph as a button or action icon, sharp on screens of ratio 1 and 2.
    static QIcon glyphIcon(char32_t codePoint, const QColor& colour, int side = 20);
    static void drawGlyph(QPainter& painter, const QRectF& box, char32_t codePoint, qreal pixelSize,
                          const QColor& colour, int weight = 400);

    // Draws one line of text whose left end stands at `left` on `baseline`,
    // ordered in `direction` (numbers and amounts always left to right).
    static void drawRun(QPainter& painter, qreal left, qreal baseline, const QString& text, const QFont& font,
                        const QColor& colour, Qt::LayoutDirection direction);
    static qreal advance(const QString& text, const QFont& font);

    static QColor withAlpha(QColor colour, int alpha);
    // The colour at `alpha` as #AARRGGBB, for style sheets.
    static QString hexWithAlpha(const QColor& colour, int alpha);
    // The colour as rgba(r,g,b,a), for style sheets.
    static QString cssRgba(const QColor& colour);

    // Repaints the widget whenever the theme switches.
    static void followTheme(QWidget* widget);
};
