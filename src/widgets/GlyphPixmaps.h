// The icon font's glyphs kept as pictures, one per code point, size, weight,
// colour and pixel ratio: a paint draws the kept picture instead of laying the
// glyph out again. A theme switch changes the colour and so the picture.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace GlyphPixmaps {

// The glyph on a transparent square a little larger than its em square
// (`pixelSize` logical pixels), drawn once and then taken from the cache.
QPixmap pixmap(char32_t codePoint, qreal pixelSize, const QColor& colour, int weight, qreal ratio);

// Draws the kept picture centred in `box`; false, drawing nothing, where a
// picture would not do: a painter that is not on a screen, a pixmap or an
// image, or one that scales or turns.
bool draw(QPainter& painter, const QRectF& box, char32_t codePoint, qreal pixelSize, const QColor& colour,
          int weight);

// How many glyph pictures were drawn afresh since the start: what tests count.
int drawnAfresh();

} // namespace GlyphPixmaps
