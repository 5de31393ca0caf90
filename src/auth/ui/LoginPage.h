// The sign-in page: a user name and a password for the program's own users
// of the open books. While the default administrator still has its initial
// password the page shows that sign-in, so the first start can get in.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class PrimaryButton;
class QAction;
class QLineEdit;
class QVBoxLayout;
class SignInNotice;
class TextBlock;

class LoginPage final : public QWidget {
    Q_OBJECT
  public:
    explicit LoginPage(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    // The box with the default administrator's sign-in, while it is shown.
    SignInNotice* defaultAdminBox() const { return m_defaultBox; }

    // Signs in with the name and password as typed; nothing while busy.
    QCoro::Task<void> _submit();

    // The business title, "توینل" while the books have none.
    static QString businessTitle();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    void refreshTitle();
    void refreshPhone();
    // Shows or hides the default administrator's box; asked on every redraw
    // of the page, it costs no hash while that password is unchanged.
    void refreshDefaultBox();
    void restyle();

    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_hidden = true;

    TextBlock* m_title = nullptr;
    QVBoxLayout* m_phoneSlot = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QAction* m_toggle = nullptr;
    QWidget* m_errorRow = nullptr;
    TextBlock* m_errorText = nullptr;
    PrimaryButton* m_button = nullptr;
    QVBoxLayout* m_defaultSlot = nullptr;
    SignInNotice* m_defaultBox = nullptr;
};
