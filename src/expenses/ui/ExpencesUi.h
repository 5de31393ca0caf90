// What the expense pages share: the accent in the current theme, the ledger
// tones, the icon glyphs, the title bar and a section frame.
#pragma once

#include <QColor>
#include <QString>

class QWidget;
class TextBlock;

namespace ExpencesUi {

bool dark();
// The accent of the expense pages in the current theme.
QColor tone();
// The buttons that create or confirm an expense.
QColor actionFill();
QColor outflow();
QColor muted();
QColor warning();
// The Persian name of a money unit ("IRT" when empty is not assumed here).
QString unitName(const QString& code);

// Glyphs of the icon font.
inline constexpr char32_t kExpense = 0xEF63;  // payments
inline constexpr char32_t kCategory = 0xE574; // category
inline constexpr char32_t kItem = 0xE892;     // label
inline constexpr char32_t kBank = 0xE84F;     // account_balance
inline constexpr char32_t kCash = 0xE2EB;     // point_of_sale
inline constexpr char32_t kDate = 0xE935;     // calendar_today
inline constexpr char32_t kNote = 0xE26C;     // notes
inline constexpr char32_t kDelete = 0xE872;   // delete
inline constexpr char32_t kAdd = 0xE145;      // add
inline constexpr char32_t kEdit = 0xE3C9;     // edit
inline constexpr char32_t kWarning = 0xE002;  // warning
inline constexpr char32_t kError = 0xE000;    // error
inline constexpr char32_t kSearch = 0xE8B6;   // search
inline constexpr char32_t kClose = 0xE5CD;    // close
inline constexpr char32_t kReport = 0xE26B;   // bar_chart
inline constexpr char32_t kFactory = 0xEBBC;  // factory
inline constexpr char32_t kPayroll = 0xEA67;  // badge
inline constexpr char32_t kSave = 0xE161;     // save
inline constexpr char32_t kCheck = 0xE5CA;    // check

// A title bar: the back button, then the centred icon and title, on the
// accent at `alpha`; `onBack` leaves the page. Its colours are read anew when
// the theme changes.
QWidget* titleBar(QWidget* page, const QString& title, char32_t icon, QColor (*titleColour)(), int alpha);
// A note in the warning tone, which follows the theme.
QWidget* hintNote(const QString& text);

} // namespace ExpencesUi
