// Guarding the closing of the window: with books open the user is asked
// whether to leave, to leave after a backup, or to stay; on leaving every
// section is saved and the storage flushed before the program ends.
#pragma once

#include "backup/BackupService.h"

#include <QColor>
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
    // request while a question of the guard is shown, unsaved work is being
    // saved or the leaving is under way is ignored.
    void closeRequested();
    // A question stands only as long as its dialog: when the flow behind it
    // never ends (the page or the books under it went), the next request
    // asks again.
    bool asking() const;

    // Before the question about leaving: the open pages and forms with
    // unsaved changes are named, and the user saves them, leaves them or
    // stays. True: go on (all stored, or left as they are); false: stay,
    // also when a save was refused.
    static QCoro::Task<bool> settleUnsavedWork(QWidget* window);
    // True: leave now (after any backup); false: stay.
    static QCoro::Task<bool> showExitPrompt(QWidget* context);
    // True: leave.
    static QCoro::Task<bool> _backupBeforeExit(QWidget* context);
    // Saves and flushes everything, hides the window and ends the program.
    // A backup, restore or reset under way is never cut: leaving waits for
    // its end under a dialog that says so and lets the user stay instead.
    // False: the user stayed, or that dialog went before the wait ended;
    // the work under way goes on either way.
    static QCoro::Task<bool> quitDesktop(QWidget* window);

    // The prompt's notes, as shown (Persian digits).
    static QString backupNote(int daysSinceLastBackup);
    static QString unsentNote(int unsent);
    // The changes that wait on this computer for the server.
    static int unsentCount();
    static QString busyNote(BackupService::Work work = BackupService::busyWith());
    // The text of the dialog shown while leaving waits for that work.
    static QString waitNote();
    // The unsaved question's text: one line per item.
    static QString unsavedNote(const QStringList& items);

  private:
    QCoro::Task<void> handle(int request);
    bool questionShown() const;

    QPointer<QWidget> m_window;
    int m_request = 0;      // the close request being asked about
    bool m_asking = false;  // its flow has not ended
    QPointer<QWidget> m_saving; // the page whose unsaved work is being stored
    bool m_leaving = false; // the program is ending
};
