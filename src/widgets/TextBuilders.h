// Blocks of text for pages: in the page's text font, muted, or in a colour
// read from the theme each time they paint.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

class TextBlock;

namespace TextBuilders {

// A paragraph in the page's text font; `maxLines` 0 keeps every line.
TextBlock* text(const QString& content, qreal pixelSize, std::optional<int> weight = std::nullopt,
                int maxLines = 0);
// The same in the theme's muted colour, following theme switches.
TextBlock* mutedText(const QString& content, qreal pixelSize, int maxLines = 0);
// The theme's text colour, for a block that follows theme switches.
QColor themeText();
// A block whose colour is read from `colour` whenever it paints.
TextBlock* themedText(const QString& content, qreal pixelSize, int weight, QColor (*colour)(),
                      Qt::Alignment alignment = Qt::AlignLeading);

// A Persian text for a window of its own (a tooltip, a popup list), which
// lays its lines out left to right: each line ends with a right-to-left mark,
// so that a closing period, bracket or guillemet stays at the line's end.
QString rightToLeftLines(const QStringList& lines);

} // namespace TextBuilders
