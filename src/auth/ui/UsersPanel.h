// The panel on which administrators manage the program's users: the login
// switch, their own account, and one card per user with edit and delete. It
// stands on the users page and, embedded, on the settings page.
#pragma once

#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class SwitchToggle;
class TextBlock;

// The login switch; turning it off asks first.
class LoginSwitchCard final : public QWidget {
    Q_OBJECT
  public:
    explicit LoginSwitchCard(QWidget* parent = nullptr);
    SwitchToggle* toggle() const { return m_toggle; }

    // What a flip of the switch does; completes when it is done.
    QCoro::Task<void> confirmToggle(bool on);

  private:
    SwitchToggle* m_toggle;
    bool m_busy = false;
};

// The signed-in user's own card with the way to change the password; empty
// while nobody is signed in.
class MyAccountCard final : public QWidget {
    Q_OBJECT
  public:
    explicit MyAccountCard(QWidget* parent = nullptr);

  private:
    void rebuild();
    QPointer<QWidget> m_card;
};

// One user record: badge, name and chips, user name and access, last login,
// and its edit and delete buttons.
class UserCard final : public QWidget {
    Q_OBJECT
  public:
    explicit UserCard(Json record, QWidget* parent = nullptr);
    const Json& record() const { return m_record; }
    QStringList chipTexts() const;

    // "دسترسی کامل", "بدون دسترسی" or how many sections of the table the
    // record may use, in Persian digits.
    static QString accessSummary(const Json& record);
    // When the record last signed in, as a Jalali date in Persian digits.
    static QString lastSeen(const Json& record);
    // Deletes the record after asking; refuses the last active administrator.
    static QCoro::Task<void> deleteRecord(QWidget* context, Json record);

  private:
    Json m_record;
};

class UsersPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit UsersPanel(bool embedded = false, QWidget* parent = nullptr);
    bool embedded() const { return m_embedded; }
    QList<UserCard*> cards() const;

  private:
    void rebuildCards();

    bool m_embedded;
    TextBlock* m_header;
    QWidget* m_cards;
    QVBoxLayout* m_cardList;
};
