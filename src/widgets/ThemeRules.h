// Colour rules that keep text readable in both themes: the text colour that
// contrasts with a background, accents that differ between the themes, and
// the greys of secondary text and field outlines.
#pragma once

#include <QColor>
#include <QRgb>

namespace Database {

// The toolkit's standard grey shades.
inline constexpr QRgb grey400 = 0xFFBDBDBD;
inline constexpr QRgb grey500 = 0xFF9E9E9E;
inline constexpr QRgb grey600 = 0xFF757575;
inline constexpr QRgb grey700 = 0xFF616161;
// The dark text colour of the contrast rule.
inline constexpr QRgb darkText = 0xFF1A1A1A;

// Relative luminance of a colour (WCAG 2.0); alpha plays no part.
double relativeLuminance(const QColor& colour);

// White or darkText, whichever contrasts more with the background; a tie
// goes to white.
QColor onColor(const QColor& background);

// The contrast of two colours (WCAG 2.0), from 1 to 21; alpha plays no part.
double contrastRatio(const QColor& a, const QColor& b);

// The ink as it is where it reads on the background at `least` : 1; else
// the ink mixed towards white (on a dark background) or the dark text colour
// (on a light one) just far enough to read, so it keeps its hue.
QColor readableOn(const QColor& ink, const QColor& background, double least = 4.5);

// Text drawn on a tint (or nothing) laid over the page of the theme in
// force: the ink as it is where it reads there, with a little room for the
// card the element may stand on; else its readable form.
QColor readableOnPage(const QColor& ink, const QColor& tint = QColor(), double least = 4.5);

// A text's ink as the theme in force shows it: an ink meant for the theme's
// own surfaces (dark on light, light on dark) that would not read at 4.5 : 1
// on the most tinted of them takes its readable form, keeping its hue; an
// ink meant for a fill (white on a colour, dark on a light accent) is kept.
QColor textInk(const QColor& ink);

// A fill under `ink` (white unless given): as it is where the ink reads on
// it at `least` : 1, else deepened towards black just far enough.
QColor fillUnder(const QColor& fill, const QColor& ink = QColor(0xFF, 0xFF, 0xFF), double least = 4.5);

// A colour laid at its alpha over an opaque background.
QColor blendedOver(const QColor& top, const QColor& background);

// The first colour while the dark theme is shown, else the second.
QColor themedAccent(const QColor& dark, const QColor& light);

// Secondary text: grey 400 in the dark theme, grey 700 in the light one.
QColor mutedText();

// An outline colour for input fields.
QColor fieldOutline();

} // namespace Database
