// Pieces the persons pages share: their accent and the section card with its
// head (icon, bold title, muted subtitle).
#pragma once

#include "widgets/AppDialog.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class RoundedCard;
class LedgerTones;

namespace PersonsUi {

inline constexpr QRgb kAccentLight = 0xFFB22E55;
inline constexpr QRgb kAccentDark = 0xFFFF8FA6;
// The filled buttons keep the light accent in both themes.
inline constexpr QRgb kFilled = 0xFFB22E55;

// The persons accent of the theme in force, and the ledger tones around it.
QColor _personsTone();
LedgerTones personsTones();

// What deleting persons asks, or why it is refused: one person by `name`
// (empty: «این شخص»), or the selection's `tags` when `selection`.
AppDialog::DeleteQuestion deleteQuestion(const QStringList& tags, const QString& name, bool selection = false);

// A card with the head of a form section above its content.
RoundedCard* section(char32_t icon, const QString& title, const QString& subtitle);

// A person's avatar: a filled circle with the initials in white.
class Avatar final : public QWidget {
  public:
    Avatar(int diameter, qreal textSize, QColor colour = {}, QString initials = {});
    void set(QColor colour, QString initials);
    QString initials() const { return m_initials; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor m_colour;
    QString m_initials;
    qreal m_textSize;
};

} // namespace PersonsUi
