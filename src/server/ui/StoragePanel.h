// The storage panel: where the books of the current phone are kept and
// whether saving works, the server connection form with its login dialogs,
// and, for administrators, books encryption, moving the books between local
// files and the server, and the way to backups. Shown as the settings tab
// "دیتابیس", on the storage page and, in dialog mode (the server form alone),
// in the connection dialog. Every entry in it stays editable while the books
// are open read-only.
#pragma once

#include "server/PgDiscovery.h"
#include "storage/PgSettings.h"
#include "storage/StorageController.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SwitchToggle;
class TextBlock;

class StoragePanel final : public QWidget {
    Q_OBJECT
  public:
    explicit StoragePanel(bool inDialog = false, QWidget* parent = nullptr);
    ~StoragePanel() override;

    // Opens the backup page from the backups card; the program installs it
    // (the home pages link this library, not the other way round).
    static std::function<QWidget*()>& backupPage();

    bool inDialog() const { return m_inDialog; }
    bool busy() const { return m_busy; }
    const QString& busyText() const { return m_busyText; }
    const std::optional<QString>& status() const { return m_status; }
    bool statusOk() const { return m_statusOk; }
    bool ssl() const { return m_ssl; }
    const QString& certSha256() const { return m_certSha256; }

    // The server as typed: the stored settings with the form's address,
    // port, SSL and (when it belongs to that address) fingerprint.
    PgSettings typedSettings() const;
    // This phone's own login to the typed server.
    PgSettings connection() const;
    // The account's stored phone, else the phone of the open books.
    QString phone() const;

    // The actions; each checks after every wait that the panel still stands.
    // Moving the books to the other kind of storage (administrators only).
    QCoro::Task<void> switchStorage(StorageKind target);
    QCoro::Task<void> prepareWith(PgSettings admin);
    QCoro::Task<void> offerSms(QString password, bool connection = false);
    QCoro::Task<void> protect();
    QCoro::Task<void> changePassword();
    QCoro::Task<void> unprotect();
    // The server form.
    QCoro::Task<bool> serverTrusted();
    QCoro::Task<bool> verifyCert();
    QCoro::Task<void> testConnection();
    QCoro::Task<void> useLogin(QString password);
    QCoro::Task<void> loginDialog();
    QCoro::Task<std::optional<QString>> askNewLogin();
    QCoro::Task<void> createUser();

    // Looking for servers here and on the local network; a found one put
    // into the form; installing PostgreSQL on this computer.
    QCoro::Task<void> scan();
    void useServer(const FoundPgServer& server);
    QCoro::Task<void> install();
    bool scanning() const { return m_scanning; }
    double scanProgress() const { return m_scanProgress; }
    const QList<FoundPgServer>& found() const { return m_found; }
    // The probe the scan uses; empty: probePostgres (tests probe loopback only).
    static PgProber& scanProber();

    // The texts the panel's own dialogs and cards show.
    static QString savedAllText();
    static QString saveErrorText(const QString& error);

  private:
    QWidget* card(char32_t icon, const QString& title, const QString& subtitle, QVBoxLayout** rows,
                  QWidget** header = nullptr);
    void buildCurrent(QVBoxLayout* column);
    void buildServer(QVBoxLayout* column);
    void buildEncryption(QVBoxLayout* column);
    void buildMove(QVBoxLayout* column);
    void buildBackup(QVBoxLayout* column);
    // Shows the state: every card's variable part, the buttons' enabled
    // state and the overlay.
    void refresh();
    void refreshCurrent();
    void refreshServer();
    void refreshScan();
    void onHostChanged();
    void setBusy(bool busy, std::optional<QString> text = std::nullopt);
    void toast(const QString& caption, const QString& text, bool error = false);
    bool mayManage() const;
    QCoro::Task<std::optional<bool>> askHow(StorageKind target, bool holdsBooks);
    QCoro::Task<bool> confirmReplaceServer();
    QCoro::Task<bool> askUseServer();
    QCoro::Task<bool> run(QString busyText, std::function<QCoro::Task<void>()> action, QString successText);
    // Whether `current` is the books' password; says why not when it is not
    // or when the check could not be made.
    QCoro::Task<bool> currentPasswordRight(QString current);
    // Encrypts everything with `password`, then offers to text it.
    QCoro::Task<void> encryptWith(QString busyText, QString password, bool remember, QString successText);

    QColor accent() const;

    bool m_inDialog;
    // The form.
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_password = nullptr;
    SwitchToggle* m_sslSwitch = nullptr;
    bool m_ssl = false;
    bool m_remote = false;
    QString m_certSha256;
    QString m_certFor;
    bool m_busy = false;
    QString m_busyText;
    std::optional<QString> m_status;
    bool m_statusOk = false;
    bool m_scanning = false;
    double m_scanProgress = 0;
    QList<FoundPgServer> m_found;

    // The current-storage card.
    QWidget* m_currentCard = nullptr;
    QVBoxLayout* m_currentHeaderSlot = nullptr;
    QWidget* m_currentHeader = nullptr;
    QPushButton* m_kindFiles = nullptr;
    QPushButton* m_kindServer = nullptr;
    QWidget* m_saveErrorBox = nullptr;
    TextBlock* m_saveErrorText = nullptr;
    QWidget* m_savedRow = nullptr;
    // The server card.
    QPushButton* m_scanButton = nullptr;
    QProgressBar* m_scanBar = nullptr;
    QWidget* m_chips = nullptr;
    TextBlock* m_notFound = nullptr;
    QPushButton* m_installButton = nullptr;
    QWidget* m_certRow = nullptr;
    QLabel* m_certIcon = nullptr;
    TextBlock* m_certText = nullptr;
    QPushButton* m_certButton = nullptr;
    TextBlock* m_sslWarning = nullptr;
    QWidget* m_loginNone = nullptr;
    QLineEdit* m_user = nullptr;
    QPushButton* m_connectNone = nullptr;
    QWidget* m_loginSaved = nullptr;
    QPushButton* m_connectSaved = nullptr;
    QPushButton* m_loginButton = nullptr;
    TextBlock* m_statusText = nullptr;
    QWidget* m_useServerBox = nullptr;
    QPushButton* m_useServerButton = nullptr;
    QWidget* m_createBlock = nullptr;
    QPushButton* m_createButton = nullptr;
    // The administrators' cards.
    QWidget* m_encryptionOff = nullptr;
    QWidget* m_encryptionOn = nullptr;
    QPushButton* m_protectButton = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_unprotectButton = nullptr;
    QWidget* m_moveCard = nullptr;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_backupButton = nullptr;
    // The busy overlay.
    QWidget* m_overlay = nullptr;
    TextBlock* m_overlayText = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};
