// The icon font's glyphs kept as pictures (see the header).
#include "widgets/GlyphPixmaps.h"

#include "widgets/ElementStyle.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <cmath>

namespace GlyphPixmaps {

namespace {
int afresh = 0;
// Room around the em square for the antialiased edges.
constexpr int kMargin = 2;
} // namespace

QPixmap pixmap(char32_t codePoint, qreal pixelSize, const QColor& colour, int weight, qreal ratio) {
    const QString key = QStringLiteral("glyph:%1:%2:%3:%4:%5")
                            .arg(uint(codePoint))
                            .arg(pixelSize)
                            .arg(colour.rgba())
                            .arg(weight)
                            .arg(ratio);
    QPixmap kept;
    if (QPixmapCache::find(key, &kept)) return kept;
    ++afresh;
    const int side = int(std::ceil(pixelSize)) + 2 * kMargin;
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // As ElementStyle lays a glyph out: centred on its advance, the em square
    // standing on the baseline, never mirrored.
    const QFont font = ElementStyle::iconFont(pixelSize, weight);
    const QString text = ElementStyle::glyph(codePoint);
    const QFontMetricsF metrics(font, &picture);
    const qreal centre = side / 2.0;
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(centre - metrics.horizontalAdvance(text) / 2, centre + pixelSize / 2), text);
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

bool draw(QPainter& painter, const QRectF& box, char32_t codePoint, qreal pixelSize, const QColor& colour,
          int weight) {
    QPaintDevice* device = painter.device();
    if (!device || painter.transform().type() > QTransform::TxTranslate) return false;
    const int type = device->devType();
    if (type != QInternal::Widget && type != QInternal::Pixmap && type != QInternal::Image) return false;
    const QPixmap picture = pixmap(codePoint, pixelSize, colour, weight, device->devicePixelRatioF());
    const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    painter.drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), picture);
    return true;
}

int drawnAfresh() { return afresh; }

} // namespace GlyphPixmaps
