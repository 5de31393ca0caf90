#include "widgets/PageOrderTraversalPolicy.h"

#include <QEvent>
#include <QLayout>
#include <QSet>
#include <QTimer>

namespace {

class PageOrderWalk {
public:
    QList<QWidget*> order;

    void children(const QWidget* parent) {
        if (QLayout* layout = parent->layout()) items(layout);
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Dialogs and popups are windows of their own, with their own order.
            if (widget && !widget->isWindow()) visit(widget);
        }
    }

private:
    QSet<const QWidget*> seen_;

    void items(QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* widget = item->widget())
                visit(widget);
            else if (QLayout* inner = item->layout())
                items(inner);
        }
    }

    void visit(QWidget* widget) {
        if (seen_.contains(widget)) return;
        seen_.insert(widget);
        // A widget that hands its focus to a proxy is reached through the proxy.
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy()) order << widget;
        children(widget);
    }
};

} // namespace

PageOrderTraversalPolicy* PageOrderTraversalPolicy::install(QWidget* group) {
    if (auto* existing = group->findChild<PageOrderTraversalPolicy*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PageOrderTraversalPolicy(group);
}

PageOrderTraversalPolicy::PageOrderTraversalPolicy(QWidget* group) : QObject(group), group_(group) {
    group->installEventFilter(this);
    apply();
}

QList<QWidget*> PageOrderTraversalPolicy::sortedControls(const QWidget* group) {
    PageOrderWalk walk;
    walk.children(group);
    return walk.order;
}

void PageOrderTraversalPolicy::apply() {
    pending_ = false;
    if (!group_) return;
    const QList<QWidget*> controls = sortedControls(group_);
    if (controls.isEmpty()) return;
    // The chain is a ring: the controls must also follow the group itself,
    // or Tab coming from outside enters the group half way. setTabOrder
    // neither takes nor counts widgets without focus, so the group may take
    // it while the chain is rebuilt (a focus policy passes to a focus proxy:
    // a group with one keeps the ring as it is).
    const Qt::FocusPolicy policy = group_->focusPolicy();
    const bool anchor = !group_->focusProxy();
    if (anchor) {
        group_->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(group_, controls.first());
    }
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    if (anchor) group_->setFocusPolicy(policy);
}

void PageOrderTraversalPolicy::schedule() {
    if (pending_) return;
    pending_ = true;
    // Once the changes of this turn are all made.
    QTimer::singleShot(0, this, &PageOrderTraversalPolicy::apply);
}

bool PageOrderTraversalPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == group_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::LayoutRequest: // posted, once for a run of layout changes
            apply();
            break;
        case QEvent::ChildAdded: // the child joins its layout only afterwards
            schedule();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_PageOrderTraversalPolicy.cpp"
