// The user form: makes a user or edits one (user name, display name,
// password, administrator and active flags, and the permission keys picked
// on a matrix of the permission table). It works on its own state; the
// record is copied only when saved; its rules and the writing are the
// users service's.
#pragma once

#include "container/Json.h"
#include "auth/UserService.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QAction;
class QLineEdit;
class QPushButton;
class SwitchToggle;
class TextBlock;

namespace UsersUi {
class ChoiceChip;
} // namespace UsersUi

class NewUser final : public QWidget {
    Q_OBJECT
  public:
    // Without a record the form makes a new user.
    explicit NewUser(std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

    bool isEditing() const { return m_record.has_value(); }
    // The chosen keys in the order they were chosen.
    const QStringList& granted() const { return m_granted; }
    // The error shown under the form; empty when none.
    QString errorText() const { return m_error; }

    // Validates and writes; closes the form once stored, and keeps it with
    // what was typed otherwise. Completes when done.
    QCoro::Task<void> save();

  private:
    QWidget* section(char32_t icon, const QString& title, TextBlock* subtitle, QWidget* content);
    QWidget* identityFields();
    QWidget* passwordFields();
    QWidget* accountFlags();
    QWidget* permissionMatrix();
    void toggleGroup(int group);
    void toggleKey(const QString& key);
    // What the form holds, as changes to a record.
    UserService::UserEdits edits() const;
    void setError(const QString& message);
    void refresh();

    std::optional<Json> m_record;
    bool m_isAdmin;
    bool m_isActive;
    QStringList m_granted;
    bool m_passwordHidden = true;
    QString m_error;
    bool m_saving = false;
    // The record was made by this form but is not stored yet: a second
    // press saves it again instead of adding another.
    bool m_madeHere = false;

    QLineEdit* m_displayName = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QAction* m_reveal = nullptr;
    SwitchToggle* m_adminSwitch = nullptr;
    SwitchToggle* m_activeSwitch = nullptr;
    TextBlock* m_permissionsSubtitle = nullptr;
    QList<QPushButton*> m_groupButtons;
    QHash<QString, UsersUi::ChoiceChip*> m_chips;
    QWidget* m_errorRow = nullptr;
    TextBlock* m_errorLabel = nullptr;
};
