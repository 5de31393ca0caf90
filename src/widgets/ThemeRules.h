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

// The first colour while the dark theme is shown, else the second.
QColor themedAccent(const QColor& dark, const QColor& light);

// Secondary text: grey 400 in the dark theme, grey 700 in the light one.
QColor mutedText();

// An outline colour for input fields.
QColor fieldOutline();

} // namespace Database
