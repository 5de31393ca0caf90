// The phone page: shown while no account phone is open. The user types a
// mobile number with its country, and confirming a valid number makes it the
// account phone and opens its books. When the books of the stored number
// could not be opened the page says why: a notice about the storage, or, for
// books on the server that wait for their password, a step that asks for it.
#pragma once

#include "auth/PhoneNumbers.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BooksOpeningView;
class PrimaryButton;
class QAction;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;
class SignInCard;
class TextBlock;

class PhoneLoginPage final : public QWidget {
    Q_OBJECT
  public:
    explicit PhoneLoginPage(QWidget* parent = nullptr);

    const PhoneCountry& selectedCountry() const { return *m_country; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    // The step for books that wait for their password is shown instead of
    // the phone entry.
    bool showsUnlockStep() const;
    // The books opening, shown while an action waits for their sections.
    BooksOpeningView* openingProgress() const { return m_opening; }

    // The page's actions. Each does nothing while another one runs.
    QCoro::Task<void> confirm();
    QCoro::Task<void> retry();
    QCoro::Task<void> connectionSettings();
    QCoro::Task<void> unlockByDialog();
    QCoro::Task<void> openWithPassword();
    QCoro::Task<void> chooseCountry();

    // The message for a national number of the wrong length.
    static QString lengthMessage(const PhoneCountry& country);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildPhoneStep();
    QWidget* buildUnlockStep();
    void selectCountry(const PhoneCountry& country);
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    // Re-decides everything shown from the account and storage state.
    void refresh();
    void rebuildLockArea();
    QWidget* storageNotice();
    void restyle();
    void focusStep();

    const PhoneCountry* m_country;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_lockShown; // what the lock area was last built from
    QPointer<QWidget> m_focusBeforeBusy;

    SignInCard* m_card = nullptr;
    QWidget* m_phoneStep = nullptr;
    QWidget* m_unlockStep = nullptr;
    QWidget* m_lockArea = nullptr;
    QVBoxLayout* m_lockLayout = nullptr;
    QWidget* m_phoneBox = nullptr;
    QWidget* m_countryButton = nullptr;
    QLineEdit* m_phoneField = nullptr;
    QWidget* m_connectionNotice = nullptr;
    PrimaryButton* m_confirmButton = nullptr;
    QVBoxLayout* m_phoneErrorSlot = nullptr;
    TextBlock* m_storedPhone = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QCheckBox* m_remember = nullptr;
    QVBoxLayout* m_unlockErrorSlot = nullptr;
    PrimaryButton* m_openButton = nullptr;
    QWidget* m_unlockSettings = nullptr;
    QAction* m_showPassword = nullptr;
    bool m_passwordShown = false;
    BooksOpeningView* m_opening = nullptr;
};
