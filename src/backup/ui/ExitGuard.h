// Guarding the closing of the window: with books open the user is asked
// whether to leave, to leave after a backup, or to stay; on leaving every
// section is saved and the storage flushed before the program ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

class ExitGuard final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPromptWidth = 420;
    static constexpr QRgb kBackupButton = 0xFF2A416A;

    // Guards the window's close requests (its closeEvent hands them here);
    // lives as long as the window.
    explicit ExitGuard(QWidget* window);
    // The guard of a window, or null.
    static ExitGuard* of(const QWidget* window);

    // A close request: refused at once, then asked about. One at a time: a
    // request while the prompt or the leaving is under way is ignored.
    void closeRequested();
    bool asking() const { return m_asking; }

    // True: leave now (after any backup); false: stay.
    static QCoro::Task<bool> showExitPrompt(QWidget* context);
    // True: leave.
    static QCoro::Task<bool> _backupBeforeExit(QWidget* context);
    // Saves and flushes everything, hides the window and ends the program.
    static QCoro::Task<void> quitDesktop(QWidget* window);

    // The prompt's notes, as shown (Persian digits).
    static QString backupNote(int daysSinceLastBackup);
    static QString unsentNote(int unsent);
    static QString busyNote();

  private:
    QCoro::Task<void> handle();

    QPointer<QWidget> m_window;
    bool m_asking = false;
};
