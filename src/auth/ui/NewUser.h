// The user form: makes a user or edits one (user name, display name,
// password, administrator and active flags, and the permission keys picked
// on a matrix of the permission table). It works on its own state; the
// record is copied only when saved.
#pragma once

#include "container/Json.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QAction;
class QLineEdit;
class QPushButton;
class TextBlock;

namespace UsersUi {
class ChoiceChip;
class SwitchToggle;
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

    // The first refusal of the input, in a fixed order; none when it can be saved.
    std::optional<QString> validate() const;
    // Validates, writes and closes the form; completes when done.
    QCoro::Task<void> save();

  private:
    QWidget* section(char32_t icon, const QString& title, TextBlock* subtitle, QWidget* content);
    QWidget* identityFields();
    QWidget* passwordFields();
    QWidget* accountFlags();
    QWidget* permissionMatrix();
    void toggleGroup(int group);
    void toggleKey(const QString& key);
    // The edited record as the list holds it now (it may have changed since
    // the form opened), else as it was given.
    Json storedRecord() const;
    void setError(const QString& message);
    void refresh();

    std::optional<Json> m_record;
    bool m_isAdmin;
    bool m_isActive;
    QStringList m_granted;
    bool m_passwordHidden = true;
    QString m_error;
    bool m_saving = false;

    QLineEdit* m_displayName = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QAction* m_reveal = nullptr;
    UsersUi::SwitchToggle* m_adminSwitch = nullptr;
    UsersUi::SwitchToggle* m_activeSwitch = nullptr;
    TextBlock* m_permissionsSubtitle = nullptr;
    QList<QPushButton*> m_groupButtons;
    QHash<QString, UsersUi::ChoiceChip*> m_chips;
    QWidget* m_errorRow = nullptr;
    TextBlock* m_errorLabel = nullptr;
};
