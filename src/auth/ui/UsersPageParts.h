// Small screen pieces shared by the users page, its panel and the user form:
// the page's title bar, switch rows, selectable and plain chips, and the
// colours of the roles. Private to these pages.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;
class SwitchToggle;
class TextBlock;

namespace UsersUi {

inline constexpr QRgb kAdminColour = 0xFF604E94;
inline constexpr QRgb kUserColour = 0xFF1699BA;
inline constexpr QRgb kSelfColour = 0xFF009688;
inline constexpr QRgb kInactiveColour = 0xFF757575;
inline constexpr QRgb kDangerColour = 0xFFD32F2F;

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
