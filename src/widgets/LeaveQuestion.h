// Leaving a page that holds unsaved work asks first, by its back button and
// by Escape alike (the navigator's close event reaches the page): "ذخیره
// تغییرات؟", with saving and leaving, or leaving without saving; a tap beside
// the question (or Escape) stays with the edits. What is unsaved, and its
// save, are the page's own as UnsavedWork.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QCloseEvent;
class QWidget;

class LeaveQuestion final : public QObject {
    Q_OBJECT
  public:
    // `page` stands on the navigator, is an UnsavedWork and owns the
    // question; `message` says what leaving without saving loses.
    LeaveQuestion(QWidget* page, std::function<QColor()> accent, QString message);

    // The back button: leaves at once with nothing unsaved, else asks.
    // Saving first leaves only once the save is stored.
    QCoro::Task<void> leave();
    // From the page's closeEvent: lets the close through with nothing unsaved
    // (or once the page is leaving); otherwise holds it and asks.
    void onClose(QCloseEvent* event);
    // Takes the page off the navigator without asking.
    void closePage();

  Q_SIGNALS:
    // After each leave: the page has gone, or stays.
    void settled();

  private:
    bool unsaved() const;

    QWidget* m_page;
    std::function<QColor()> m_accent;
    QString m_message;
    bool m_asking = false;
    bool m_closing = false;
};
