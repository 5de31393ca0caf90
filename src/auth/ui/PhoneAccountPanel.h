// The account panel of the settings page: the open account phone and, for
// administrators, signing that number out after a confirmation. The data
// stays on this computer; the phone page comes back.
#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QPushButton;
class TextBlock;

class PhoneAccountPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit PhoneAccountPanel(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QPushButton* signOutButton() const { return m_signOut; }

    // Asks, then signs the number out; nothing while busy.
    QCoro::Task<void> signOut();

  private:
    void refresh();
    void restyle();

    bool m_busy = false;
    TextBlock* m_phone;
    QHBoxLayout* m_row;
    QPushButton* m_signOut = nullptr;
};
