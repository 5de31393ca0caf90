// The backup page: how long ago the last backup was made, making a backup,
// restoring from a picked or dropped zip, and the stored backups of the open
// phone with their restore and delete buttons. Making, listing, deleting and
// restoring are BackupService's; the page only shows and asks. Restoring and
// deleting need the "tool.backup" right: the settings and the storage panel
// open the page unchecked, so without it the page shows a refusal only.
#pragma once

#include "backup/BackupService.h"
#include "storage/StorageController.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QAbstractButton;
class QProgressBar;
class QPushButton;
class QScrollArea;

class QVBoxLayout;
class FileDragBox;
class TextBlock;

// The zone files are dropped on; it hands enter, leave and drop to the page.
class BackupDropZone final : public QWidget {
    Q_OBJECT
  public:
    explicit BackupDropZone(QWidget* parent = nullptr);

  Q_SIGNALS:
    void entered();
    void left();
    void dropped(const QList<QUrl>& urls);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class BackupPage final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kBackupAccentDark = 0xFF8AB4E8;
    static constexpr QRgb kBackupAccentLight = 0xFF2A416A;
    static constexpr QRgb kRestoreAccentDark = 0xFFE8A87C;
    static constexpr QRgb kRestoreAccentLight = 0xFFA86034;
    static constexpr QRgb kBackupButtonDark = 0xFF3D6AA8;
    static constexpr QRgb kBackupButtonLight = 0xFF2A416A;
    static constexpr QRgb kRestoreConfirmFill = 0xFFA86034;

    static QColor backupAccent();
    static QColor restoreAccent();
    static QColor backupButtonColor();
    // "PostgreSQL" or "فایل‌های محلی".
    static QString storageLabel(StorageKind kind);

    // The status card's texts for a last backup time (0: never), whether one
    // is due and the whole days since it.
    struct Status {
        QString headline;
        QString line;
        bool warning = false;
    };
    static Status statusOf(std::int64_t lastBackupAt, bool due, int days);

    // The system's file dialog for one zip; "" when cancelled. Tests replace it.
    using ZipChooser = std::function<QCoro::Task<QString>(QWidget* context)>;
    static ZipChooser& chooseZipFile();

    explicit BackupPage(QWidget* parent = nullptr);
    ~BackupPage() override;

    bool allowed() const { return m_allowed; }
    const std::vector<BackupEntry>& entries() const { return m_entries; }
    std::vector<BackupEntry> shown() const;
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool dragging() const { return m_dragging; }
    const std::optional<BackupProgress>& progress() const { return m_progress; }
    const QString& lastBackup() const { return m_lastBackup; }
    std::optional<StorageKind> filter() const { return m_filter; }
    // Whether the storage-kind selector is offered.
    bool selectorShown() const;
    BackupDropZone* dropZone() const { return m_dropZone; }
    QWidget* overlay() const { return m_overlay; }

    void setFilter(std::optional<StorageKind> filter);
    // The first dropped file whose name ends in ".zip" (any case), restored
    // after the confirmation; none: the invalid-file toast. Ignored while busy.
    void dropFiles(const QList<QUrl>& urls);

    // Lists the backups again (also after every backup, restore and deletion):
    // at once when every file's storage kind is known, else on a worker, as
    // reading a kind means reading an archive; loading() until then.
    void reload();
    QCoro::Task<void> _createBackup();
    QCoro::Task<void> _pickAndRestore();
    QCoro::Task<void> _confirmAndRestore(QString file);
    QCoro::Task<void> _delete(BackupEntry entry);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QCoro::Task<void> listInBackground(int turn);
    void showListed(std::vector<BackupEntry> listed);
    void build();
    void rebuildList();
    void refreshStatus();
    void refreshBusy();
    void refreshDrop();
    void setBusy(bool busy);
    void setProgress(std::optional<BackupProgress> progress);
    void toast(const QString& title, const QString& text);
    QWidget* statusCard();
    QWidget* backupPanel();
    QWidget* restorePanel();
    QWidget* listPanel();
    QWidget* panel(const QString& name, char32_t icon, const QColor& tone, const QString& title,
                   const QString& subtitle, QVBoxLayout** body, QWidget* side = nullptr);

    bool m_allowed = true;
    std::vector<BackupEntry> m_entries;
    bool m_loading = true;
    int m_listTurn = 0; // a listing answered after a later one started is dropped
    bool m_busy = false;
    bool m_dragging = false;
    std::optional<BackupProgress> m_progress;
    QString m_lastBackup;
    std::optional<StorageKind> m_filter;
    bool m_narrow = false;
    bool m_started = false;

    QVBoxLayout* m_column = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_status = nullptr;
    QVBoxLayout* m_statusBody = nullptr;
    QWidget* m_backupPanel = nullptr;
    QWidget* m_restorePanel = nullptr;
    QWidget* m_listPanel = nullptr;
    QVBoxLayout* m_listBody = nullptr;
    QPushButton* m_backupButton = nullptr;
    QList<QPushButton*> m_pickButtons;
    BackupDropZone* m_dropZone = nullptr;
    TextBlock* m_dropText = nullptr;
    QWidget* m_dropIcon = nullptr;
    QWidget* m_overlay = nullptr;
    QProgressBar* m_overlayBar = nullptr;
    TextBlock* m_overlayText = nullptr;
    TextBlock* m_overlayPercent = nullptr;
    std::shared_ptr<bool> m_alive;
};
