// A page or form that may hold changes not yet stored. Before the program
// ends, the exit question asks every open one what it holds and, when the
// user wants, has it stored; no page is listed by its class.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class UnsavedWork {
  public:
    virtual ~UnsavedWork() = default;

    // What is unsaved, one name per item as the user knows it (an invoice's
    // tab title, a form's title); empty when everything is stored.
    virtual QStringList unsavedItems() const = 0;
    // Stores every unsaved item; true when all are stored. A refusal has been
    // shown where it happened.
    virtual QCoro::Task<bool> saveUnsaved() = 0;

    // The pages inside `window` (its dialogs included) that hold unsaved
    // changes now, in the order of its widgets.
    static QList<QPointer<QWidget>> holdersIn(const QWidget* window) {
        QList<QPointer<QWidget>> holders;
        if (!window) return holders;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (auto* work = dynamic_cast<UnsavedWork*>(widget); work && !work->unsavedItems().isEmpty())
                holders.append(widget);
        return holders;
    }
    static UnsavedWork* of(QWidget* widget) { return dynamic_cast<UnsavedWork*>(widget); }
};
