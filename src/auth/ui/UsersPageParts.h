// Small screen pieces shared by the users page, its panel and the user form:
// the page's title bar, rounded cards, on/off switches, selectable and plain
// chips, buttons drawn from icon-font glyphs, and the way to the window's
// page stack. Private to these pages.
#pragma once

#include "container/Json.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class Navigator;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TextBlock;

namespace UsersUi {

// A text field of a user record; empty when absent or not a text.
QString textOf(const Json& record, const char* key);

inline constexpr char32_t kGroupIcon = 0xE7EF;     // group
inline constexpr char32_t kPersonIcon = 0xE7FD;    // person
inline constexpr char32_t kAdminIcon = 0xEF3D;     // admin_panel_settings
inline constexpr char32_t kPersonAddIcon = 0xE7FE; // person_add
inline constexpr char32_t kEditIcon = 0xE3C9;      // edit
inline constexpr char32_t kDeleteIcon = 0xE872;    // delete
inline constexpr char32_t kLoginIcon = 0xEA77;     // login
inline constexpr char32_t kLockIcon = 0xE897;      // lock
inline constexpr char32_t kKeyIcon = 0xE73C;       // key
inline constexpr char32_t kBadgeIcon = 0xEA67;     // badge
inline constexpr char32_t kShieldIcon = 0xE8E8;    // verified_user
inline constexpr char32_t kChecklistIcon = 0xE6B1; // checklist
inline constexpr char32_t kErrorIcon = 0xE000;     // error
inline constexpr char32_t kCheckIcon = 0xE5CA;     // check
inline constexpr char32_t kVisibleIcon = 0xE8F4;   // visibility
inline constexpr char32_t kHiddenIcon = 0xE8F5;    // visibility_off

inline constexpr QRgb kAdminColour = 0xFF604E94;
inline constexpr QRgb kUserColour = 0xFF1699BA;
inline constexpr QRgb kSelfColour = 0xFF009688;
inline constexpr QRgb kInactiveColour = 0xFF757575;
inline constexpr QRgb kDangerColour = 0xFFD32F2F;
inline constexpr int kColumnWidth = 560;

// The page stack that `widget` stands on, or null.
Navigator* navigatorOf(const QWidget* widget);
// Pushes the page on the stack of `from`; without one the page is deleted.
void openPage(const QWidget* from, QWidget* page);

// A glyph of the icon font as a button icon.
QIcon glyphIcon(char32_t glyph, const QColor& colour, int side = 20);

// A paragraph in the page's text font.
TextBlock* text(const QString& content, qreal pixelSize, std::optional<int> weight = std::nullopt,
                int maxLines = 0);

// A filled button in the colour labelled by a ShortcutLabel with its key.
QPushButton* filledShortcutButton(const QString& label, const QString& key, const QColor& colour);
// A round icon button with a tooltip, its glyph in the colour asked for
// whenever it paints.
QAbstractButton* iconButton(char32_t glyph, const QString& tooltip, std::function<QColor()> colour);

// A scrolling area holding a centred column at most 560 wide.
struct Column {
    QScrollArea* scroll;
    QWidget* column;
    QVBoxLayout* layout;
};
Column centredColumn();

// The bar over a page: the back button at the start, the title in the
// middle and the actions at the end.
class PageTitleBar final : public QWidget {
    Q_OBJECT
  public:
    PageTitleBar(const QString& title, const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);
    TextBlock* titleText() const { return m_title; }

  private:
    TextBlock* m_title;
};

// A rounded card on the page, edged in the theme's line colour.
class Card final : public QWidget {
    Q_OBJECT
  public:
    explicit Card(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* m_body;
};

// An on/off switch. Pressing it reports the flip; what it shows is the value
// its owner sets.
class SwitchToggle final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit SwitchToggle(bool on, QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override;

  Q_SIGNALS:
    void flipped(bool wanted);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_on;
};

// A row of an optional icon, a title with a text under it, and a switch at
// the end; a press anywhere on the row flips the switch.
class SwitchRow final : public QWidget {
    Q_OBJECT
  public:
    SwitchRow(char32_t icon, const QString& title, const QString& text, bool on, QWidget* parent = nullptr);
    SwitchToggle* toggle() const { return m_toggle; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    SwitchToggle* m_toggle;
};

// A small pill of bold text in its colour on a light tint of it.
class Chip final : public QWidget {
    Q_OBJECT
  public:
    Chip(const QString& text, const QColor& colour, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont chipFont() const;
    QString m_text;
    QColor m_colour;
};

// A selectable chip: its label, with a check mark while selected.
class ChoiceChip final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ChoiceChip(const QString& label, QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont chipFont() const;
    bool m_selected = false;
};

} // namespace UsersUi
