// What the invoice's person and product fields share: a person's phone
// numbers and addresses as choices, the chips that choose among them, and
// moving the focus on after a pick.
#pragma once

#include "container/Json.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QAbstractButton;

namespace SearchableInvoiceFields {

// The distinct trimmed texts under the keys, in first-seen order.
QStringList personContactOptions(const std::optional<Json>& person, const QStringList& keys);
// The parts of a contact text: whole options (even ones holding " - ")
// first, free text kept in place.
QStringList splitContactSelection(const QString& text, const QStringList& options);
// After the current event: gives `field` the focus, then moves it on to the
// next control in tab order.
void focusNextAfterPick(QWidget* field);
// After the current event: gives `field` the focus back.
void refocusField(QWidget* field);
// The next (or previous) control of `from`'s window that Tab can reach.
QWidget* nextInTabOrder(QWidget* from, bool forward);

} // namespace SearchableInvoiceFields

// Chips for choosing among a person's phones or addresses; the text field
// holds the choices joined with " - ".
class ContactChoiceChips final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kFocusRing = 0xFFFF8F00;
    ContactChoiceChips(QLineEdit* text, QStringList options, QColor colour, std::function<void()> onChanged,
                       QWidget* parent = nullptr);

    void setOptions(const QStringList& options);
    // One button per option (none below two options), in order.
    QList<QAbstractButton*> chips() const { return m_chips; }
    void toggle(const QString& option);

  private:
    void rebuild();
    void restyle();

    QPointer<QLineEdit> m_text;
    QStringList m_options;
    QColor m_colour;
    std::function<void()> m_onChanged;
    QList<QAbstractButton*> m_chips;
};
