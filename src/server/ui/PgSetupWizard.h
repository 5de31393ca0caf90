// The PostgreSQL setup wizard: a modal dialog around one PgSetupJob that
// shows its six steps as they run, the note of a server already running here,
// the failure with its hint and the technical log, and offers the actions
// that fit the job's state. It stays editable in read-only mode.
#pragma once

#include "server/PgSetupJob.h"
#include "storage/PgSettings.h"

#include <QMetaType>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyRing;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TextBlock;

// What the wizard hands back to the server card.
struct PgSetupResult {
    // The server on this computer: stored settings, 127.0.0.1, its port, no SSL.
    PgSettings settings;
    // PostgreSQL was installed and the books' login prepared on it; false:
    // an existing server is to be used and the books still have to be made.
    bool installed = false;
};
Q_DECLARE_METATYPE(PgSetupResult)

// One step's row: its mark, numbered title, detail and progress bar.
class _StepTile final : public QWidget {
    Q_OBJECT
  public:
    explicit _StepTile(PgSetupStep step, QWidget* parent = nullptr);
    void setState(const StepState& state);

    PgSetupStep step() const { return m_step; }
    const StepState& state() const { return m_state; }
    QString titleText() const;
    QString detailText() const;
    bool barShown() const;

  private:
    void paintState();

    PgSetupStep m_step;
    StepState m_state;
    QLabel* m_mark;
    BusyRing* m_ring;
    TextBlock* m_title;
    TextBlock* m_detail;
    QProgressBar* m_bar;
};

class PgSetupWizard final : public QWidget {
    Q_OBJECT
  public:
    explicit PgSetupWizard(std::shared_ptr<PgSetupJob> job, QWidget* parent = nullptr);
    // Marks the job cancelled and lets it go; a run still going ends quietly.
    ~PgSetupWizard() override;

    PgSetupJob& job() const { return *m_job; }
    // The action buttons (not inside this widget: the dialog's frame holds them).
    QWidget* actionBox() const { return m_actions; }
    // Starts the first two steps.
    void initState();

    // The actions as the buttons run them.
    QCoro::Task<void> _retry();
    void _pickLocal();
    void _close();

  private:
    void refresh();
    void finish(std::optional<PgSetupResult> result);
    void onPrimary();

    std::shared_ptr<PgSetupJob> m_job;
    QList<_StepTile*> m_tiles;
    TextBlock* m_existingText = nullptr;
    QWidget* m_existingNote;
    // Only where nothing can be installed: how to install it by hand.
    QWidget* m_manualNote = nullptr;
    TextBlock* m_manualText = nullptr;
    QWidget* m_errorBox;
    QLabel* m_errorIcon;
    TextBlock* m_errorText;
    TextBlock* m_errorHint;
    QWidget* m_logSection;
    QPushButton* m_logToggle;
    QPlainTextEdit* m_logBox;
    QWidget* m_actions;
    QPushButton* m_pick;
    QPushButton* m_cancelDownload;
    QPushButton* m_close;
    QPushButton* m_primary;
};

// Opens the wizard over the window of `context`; the result, or nothing when
// it was closed without one. A click beside it does not close it. mayManage:
// the user may make books on a server (an administrator).
QCoro::Task<std::optional<PgSetupResult>> showPgSetupWizard(QWidget* context, PgSetupJob::AskLogin askLogin,
                                                            QString database, QString phone, bool mayManage = true);
