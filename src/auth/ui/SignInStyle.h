// Colours, glyphs and small builders shared by the sign-in pages (the phone
// page, the login page and the account panel). Colours are read from the
// theme in force each time they are asked for.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRgb>
#include <QString>
#include <exception>

class QLineEdit;
class QPushButton;
class QWidget;
class TextBlock;

class QLayout;

namespace SignInStyle {

// Glyphs of the icon font.
namespace Glyph {
inline constexpr char32_t wallet = 0xE850; // account_balance_wallet
inline constexpr char32_t lockPerson = 0xF8F3;
inline constexpr char32_t lock = 0xE897;
inline constexpr char32_t cloudOff = 0xE2C1;
inline constexpr char32_t dns = 0xE875;
inline constexpr char32_t warning = 0xE002;
inline constexpr char32_t error = 0xE000;
inline constexpr char32_t login = 0xEA77;
inline constexpr char32_t lockOpen = 0xE898;
inline constexpr char32_t key = 0xE73C;
inline constexpr char32_t smartphone = 0xE32C;
inline constexpr char32_t arrowDropDown = 0xE5C5;
inline constexpr char32_t search = 0xE8B6;
inline constexpr char32_t visibility = 0xE8F4;
inline constexpr char32_t visibilityOff = 0xE8F5;
inline constexpr char32_t admin = 0xEF3D; // admin_panel_settings
inline constexpr char32_t logout = 0xE9BA;
inline constexpr char32_t settings = 0xE8B8;
} // namespace Glyph

// The five colours of the phone page's backdrop and card frame, in order.
inline constexpr QRgb kRainbow[5] = {0xFFFF5F6D, 0xFFFFB347, 0xFF4BD37B, 0xFF2CC5E8, 0xFF7B6CF6};
inline constexpr QRgb kGlowCyan = 0xFF2CC5E8;

// Titles and the focused phone box: teal, lighter in the dark theme so it
// reads on the dark surface.
QColor teal();
// Tones of the ledger pages: errors, storage notices, borders.
QColor danger();
QColor warning();
QColor accent();
QColor line();
QColor muted();

// Notice and panel buttons in a colour: filled, tinted, outlined, bare text.
QPushButton* filledButton(const QString& label, const QColor& colour);
QPushButton* tonalButton(const QString& label, const QColor& colour);
QPushButton* outlinedButton(const QString& label, const QColor& colour);
QPushButton* textButton(const QString& label, const QColor& colour);

// A glyph of the icon font as an icon, for actions inside text fields.
QIcon glyphIcon(char32_t glyph, const QColor& colour, int pixelSize = 20);

// An outlined, rounded single-line field written left to right; `focus` edges
// it when it has the focus. Password fields hide their characters as "•".
void styleField(QLineEdit* field, const QColor& focus);

// A block of text whose colour is read from `colour` whenever it paints.
TextBlock* text(const QString& content, qreal pixelSize, int weight, QColor (*colour)(),
                Qt::Alignment alignment = Qt::AlignLeading);

// The badge at the top of a card: the glyph in the primary colour on a
// rounded tint of it (the program has no icon image of its own yet).
QWidget* badge(char32_t glyph);

// The Persian text of a failure, as the storage describes it.
QString failureText(std::exception_ptr failure);

// Empties a layout; its widgets go later, since one may be the button whose
// press is being handled.
void clearLayout(QLayout* layout);

} // namespace SignInStyle
