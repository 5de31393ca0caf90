#include "widgets/ElementStyle.h"

#include <QPixmap>

#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/GlyphPixmaps.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
// Sizes are logical pixels; a QFont takes fractional sizes only in points.
qreal pointsFor(qreal pixelSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return pixelSize * 72.0 / (dpi > 0 ? dpi : 96.0);
}
} // namespace

QFont ElementStyle::font(qreal pixelSize, std::optional<int> weight) {
    AppFonts::load();
    QFont font = AppFonts::textFont(AppTheme::textFamily());
    font.setPointSizeF(pointsFor(pixelSize));
    if (weight) font.setWeight(QFont::Weight(*weight));
    return font;
}

QString ElementStyle::pathText(const QString& path) {
    QString out;
    out.reserve(path.size() * 5 / 4 + 2);
    out += QChar(0x2066);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // A left-to-right mark before each run of digits: after a Persian
        // word the digits would otherwise join its right-to-left run, and a
        // date would read backwards.
        if (c.isDigit() && (i == 0 || !path[i - 1].isDigit())) out += QChar(0x200E);
        // No break inside a name: its spaces do not break; after a
        // separator a line may.
        out += c == QLatin1Char(' ') ? QChar(0x00A0) : c;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) out += QChar(0x200B);
    }
    out += QChar(0x2069);
    return out;
}

QFont ElementStyle::identifierFont(const QFont& base) {
    AppFonts::load();
    QFont font = base;
    font.setFamilies({AppFonts::persian(), AppFonts::latin()});
    return font;
}

QFont ElementStyle::designFont(const QString& designFamily, qreal pixelSize, std::optional<int> weight) {
    AppFonts::load();
    QFont font = AppFonts::textFont(designFamily);
    font.setPointSizeF(pointsFor(pixelSize));
    if (weight) font.setWeight(QFont::Weight(*weight));
    return font;
}

QFont ElementStyle::iconFont(qreal pixelSize, int weight) {
    AppFonts::load();
    QFont font(AppFonts::icons());
    font.setPointSizeF(pointsFor(pixelSize));
    font.setWeight(QFont::Weight(weight));
    // Ligatures and kerning have no part in single code points.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon ElementStyle::glyphIcon(char32_t codePoint, const QColor& colour, int side) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawGlyph(painter, QRectF(0, 0, side, side), codePoint, side, colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void ElementStyle::drawGlyph(QPainter& painter, const QRectF& box, char32_t codePoint, qreal pixelSize,
                             const QColor& colour, int weight) {
    // On screen a kept picture: paints come often, glyphs change seldom.
    if (GlyphPixmaps::draw(painter, box, codePoint, pixelSize, colour, weight)) return;
    const QFont font = iconFont(pixelSize, weight);
    const QString text = glyph(codePoint);
    const QFontMetricsF metrics(font, painter.device());
    // The glyphs are drawn on an em square standing on the baseline.
    const qreal em = pixelSize;
    const qreal x = box.center().x() - metrics.horizontalAdvance(text) / 2;
    const qreal baseline = box.center().y() + em / 2;
    painter.save();
    // A glyph is drawn as its code point says: the icon font would mirror
    // its directional glyphs in right-to-left text.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

void ElementStyle::drawRun(QPainter& painter, qreal left, qreal baseline, const QString& text,
                           const QFont& font, const QColor& colour, Qt::LayoutDirection direction) {
    painter.save();
    painter.setLayoutDirection(direction);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(left, baseline), text);
    painter.restore();
}

qreal ElementStyle::advance(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

QColor ElementStyle::withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

QString ElementStyle::cssRgba(const QColor& colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

QString ElementStyle::hexWithAlpha(const QColor& colour, int alpha) {
    return QColor(colour.red(), colour.green(), colour.blue(), alpha).name(QColor::HexArgb);
}

void ElementStyle::followTheme(QWidget* widget) {
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, widget, [widget] {
        widget->updateGeometry();
        widget->update();
    });
}
