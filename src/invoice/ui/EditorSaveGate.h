// One save of an invoice editor at a time: a request made while a save runs
// waits for it and gets its answer.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class EditorSaveGate final : public QObject {
    Q_OBJECT
  public:
    // Runs `saveOnce`, or waits for the save held in `slot` when one runs.
    // `answered` hears every answer; it and `slot` are used only while
    // `owner` lives. A failure of the save reaches the caller that ran it.
    static QCoro::Task<bool> saveOneAtATime(QPointer<QObject> owner, std::shared_ptr<EditorSaveGate>* slot,
                                            std::function<QCoro::Task<bool>()> saveOnce,
                                            std::function<void(bool)> answered);

  Q_SIGNALS:
    void finished(bool stored);
};
