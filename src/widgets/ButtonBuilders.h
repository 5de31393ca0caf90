// Buttons for pages, notices and panels in a colour of the caller's choice:
// filled, tinted, outlined and bare text (each with a faded disabled look), a
// filled button labelled with its shortcut key, and a round glyph button.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QAbstractButton;
class QPushButton;

namespace ButtonBuilders {

QPushButton* filledButton(const QString& label, const QColor& colour);
QPushButton* tonalButton(const QString& label, const QColor& colour);
QPushButton* outlinedButton(const QString& label, const QColor& colour);
// The outlined button's style sheet, for a button whose colour follows the theme.
QString outlinedStyle(const QColor& colour);
QPushButton* textButton(const QString& label, const QColor& colour);

// A filled button in the colour labelled by a ShortcutLabel with its key.
QPushButton* filledShortcutButton(const QString& label, const QString& key, const QColor& colour);
// A round icon button with a tooltip, its glyph in the colour asked for
// whenever it paints.
QAbstractButton* iconButton(char32_t glyph, const QString& tooltip, std::function<QColor()> colour);

} // namespace ButtonBuilders
