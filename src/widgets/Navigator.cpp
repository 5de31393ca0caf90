#include "widgets/Navigator.h"

#include "widgets/FocusStarter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStackedLayout>
#include <QTimer>

namespace {
void focusInside(QWidget* page, QWidget* preferred) {
    QWidget* target = preferred && (preferred == page || page->isAncestorOf(preferred)) ? preferred : page;
    // A page that takes no focus still gets it, so that the keys its controls
    // leave unhandled rise through the frames around the stack.
    target->setFocus(Qt::OtherFocusReason);
}
// Sizes the stack by the page on top: a stacked layout's own minimum is the
// largest of all its pages, so a wide page underneath would keep the window
// from becoming narrow enough for the narrow layout of the page shown.
class TopPageLayout final : public QStackedLayout {
  public:
    explicit TopPageLayout(QWidget* parent) : QStackedLayout(parent) {
        connect(this, &QStackedLayout::currentChanged, this, [this] { invalidate(); });
    }
    QSize minimumSize() const override {
        const QLayoutItem* item = itemAt(currentIndex());
        return item ? item->minimumSize() : QSize(0, 0);
    }
    QSize sizeHint() const override {
        const QLayoutItem* item = itemAt(currentIndex());
        return item ? item->sizeHint().expandedTo(item->minimumSize()) : QSize(0, 0);
    }
};
} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent), stack_(new TopPageLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    // A page deleted by someone else leaves the stack; the one under it shows.
    connect(stack_, &QStackedLayout::widgetRemoved, this, [this] {
        if (QWidget* page = top()) stack_->setCurrentWidget(page);
    });
    // A control deleted while it holds the focus leaves none behind, and keys
    // then reach only the bare window: neither the page's shortcuts nor the
    // frames around the stack see them. Looked at once the deletion is over.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now || !old || !isAncestorOf(old)) return;
        QTimer::singleShot(0, this, [this] {
            if (!QApplication::focusWidget() && QApplication::activeWindow() == window()) focusTop();
        });
    });
}

Navigator::~Navigator() {
    // The pages' controls go after this; their focus is nobody's business then.
    disconnect(focusWatch_);
}

void Navigator::focusTop() {
    QWidget* page = top();
    if (!page) return;
    QWidget* target = page;
    if (!page->focusProxy())
        for (FocusStarter* starter : page->findChildren<FocusStarter*>())
            if (starter->isVisibleTo(page)) {
                target = starter;
                break;
            }
    target->setFocus(Qt::OtherFocusReason);
}

int Navigator::count() const {
    return stack_->count();
}

QWidget* Navigator::pageAt(int index) const {
    return stack_->widget(index);
}

QWidget* Navigator::top() const {
    return count() > 0 ? stack_->widget(count() - 1) : nullptr;
}

void Navigator::push(QWidget* page) {
    Q_ASSERT(page && stack_->indexOf(page) < 0);
    if (QWidget* below = top()) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !(focus == below || below->isAncestorOf(focus))) focus = below->focusWidget();
        // Pages deleted by someone else leave empty entries behind.
        returnFocus_.removeIf([](const ReturnFocus& entry) { return entry.page.isNull(); });
        returnFocus_.append(ReturnFocus{page, focus});
    }
    // Taken before the page joins the stack, which resets its focus chain.
    const QPointer<QWidget> chosen = page->focusWidget();
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    focusInside(page, chosen);
}

bool Navigator::pop() {
    if (!canPop()) return false;
    QWidget* page = top();
    QPointer<QWidget> focus;
    for (qsizetype i = returnFocus_.size() - 1; i >= 0; --i)
        if (returnFocus_[i].page == page) focus = returnFocus_.takeAt(i).focus;
    stack_->removeWidget(page);
    page->hide();
    page->deleteLater();
    focusInside(top(), focus);
    return true;
}

void Navigator::popToFirst() {
    while (pop()) {
    }
}

bool Navigator::maybePop() {
    if (!canPop()) return false;
    const QPointer<QWidget> page = top();
    QCloseEvent event;
    QCoreApplication::sendEvent(page, &event);
    // The page may have popped itself while handling the event.
    if (!event.isAccepted() || !page || top() != page) return false;
    return pop();
}

#include "moc_Navigator.cpp"
