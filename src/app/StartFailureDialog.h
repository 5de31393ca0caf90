// The window shown when the program could not start: why, in Persian, and
// what the user may do about it: start again, leave the remembered phone
// number for the phone page (no file is deleted), or close the program.
#pragma once

#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

class StartFailureDialog final : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { retry, signOut, close };

    explicit StartFailureDialog(QString reason, QWidget* parent = nullptr);

    const QString& reason() const { return m_reason; }
    // What was pressed; closing the window in any other way closes the program.
    Choice choice() const { return m_choice; }

    // Shows the dialog and completes with the user's choice.
    static QCoro::Task<Choice> ask(QString reason);

  private:
    void choose(Choice choice);

    QString m_reason;
    Choice m_choice = Choice::close;
};
