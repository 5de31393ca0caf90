// The users page: the users panel for administrators, a short refusal for
// everyone else; and the dialog in which the signed-in user changes their
// own password.
#pragma once

#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class PageShortcuts;
class QAbstractButton;
class UsersPanel;

class UsersList final : public QWidget {
    Q_OBJECT
  public:
    explicit UsersList(QWidget* parent = nullptr);

    // Null while the refusal is shown.
    UsersPanel* panel() const;
    QAbstractButton* newUserButton() const { return m_newUser; }
    PageShortcuts* shortcuts() const { return m_shortcuts; }

    // Asks for the current password and a new one twice, and stores the new
    // one; completes when the dialog closes.
    static QCoro::Task<void> showChangePasswordDialog(QWidget* context, Json record);

  private:
    void follow();
    void openNewUser();

    QAbstractButton* m_newUser;
    PageShortcuts* m_shortcuts;
    QWidget* m_bodyHolder;
    QPointer<QWidget> m_body;
    int m_shownAdmin = -1; // -1 nothing yet, 0 refusal, 1 panel
};
