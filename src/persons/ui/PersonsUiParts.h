// Pieces the persons pages share: their accent, the rounded section card and
// the section head (icon, bold title, muted subtitle).
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace PersonsUi {

inline constexpr QRgb kAccentLight = 0xFFB22E55;
inline constexpr QRgb kAccentDark = 0xFFFF8FA6;
// The filled buttons keep the light accent in both themes.
inline constexpr QRgb kFilled = 0xFFB22E55;

// The persons accent of the theme in force.
QColor _personsTone();

// A rounded card edged in the theme's line colour.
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

// A card with the head of a form section above its content.
Card* section(char32_t icon, const QString& title, const QString& subtitle);

} // namespace PersonsUi
