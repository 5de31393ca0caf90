// Colours and small pieces shared by the voucher form, the receipts and
// payments list and the cheque book.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace VouchersUi {

bool dark();
// Receipts take the inflow green, payments orange (deep orange when light).
QColor directionTone(const QString& direction);
// Cheque blue, transfer the ledger accent, cash teal, card terminal amber;
// any other kind the muted colour.
QColor typeTone(const QString& type);
char32_t typeIcon(const QString& type);
QColor muted();
QColor danger();
// The cheque book's accent and colour.
QColor checksTone();
// Shows the toast over the page when it is still shown.
void toast(QWidget* page, const QString& text, bool error, const QString& caption = QString());
// Whether the signed-in user may use the page of the key.
bool allowed(const QString& permission);
QString deniedText();
// The new-item button that floats over a list on narrow windows.
QPushButton* floatingButton(QWidget* page, const QString& text, const QColor& tone);
// Shows it in the page's lower left corner, or hides it.
void placeFloating(QPushButton* button, QWidget* page, bool show);

// What a list page draws into again.
struct ListFrame {
    QWidget* bar = nullptr;
    QHBoxLayout* barRow = nullptr;
    QVBoxLayout* body = nullptr;
    // Waits hidden on the page while the bar does not show it; stays
    // editable in read-only books.
    QLineEdit* search = nullptr;
};
// Lays a list page out: the bar above a centred column, inside the page's
// shortcuts (Ctrl+N runs `onNew`).
ListFrame mountListFrame(QWidget* page, const QString& placeholder, std::function<void()> onNew);

} // namespace VouchersUi
