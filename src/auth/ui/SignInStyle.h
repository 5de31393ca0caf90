// Colours and small pieces of the sign-in pages (the phone page, the login
// page and the account panel). Colours are read from the theme in force each
// time they are asked for. What every page shares is in the page kit
// (widgets/PageKit.h, TextBuilders.h, ButtonBuilders.h, FailureText.h,
// Glyphs.h).
#pragma once

#include <QColor>
#include <QRgb>

class QLineEdit;
class QWidget;

namespace SignInStyle {

// The five colours of the phone page's backdrop and card frame, in order.
inline constexpr QRgb kRainbow[5] = {0xFFFF5F6D, 0xFFFFB347, 0xFF4BD37B, 0xFF2CC5E8, 0xFF7B6CF6};
inline constexpr QRgb kGlowCyan = 0xFF2CC5E8;
// A phone number's mark: the handset. The phones' outlines are hollow
// rectangles that read as a missing glyph at a badge's size.
inline constexpr char32_t kPhoneHandsetGlyph = 0xE0B0; // call

// Titles and the focused phone box: teal, lighter in the dark theme so it
// reads on the dark surface.
QColor teal();
// Tones of the ledger pages: errors, storage notices, borders.
QColor danger();
QColor warning();
QColor accent();
QColor line();
QColor muted();

// An outlined, rounded single-line field written left to right; `focus` edges
// it when it has the focus. Password fields hide their characters as "•".
void styleField(QLineEdit* field, const QColor& focus);

// The badge at the top of a card: the glyph in the primary colour on a
// rounded tint of it (the program has no icon image of its own yet).
QWidget* badge(char32_t glyph);

} // namespace SignInStyle
