#include "widgets/AppDialogWindow.h"

#include "container/Completion.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h" // EscapeToBack.h needs the complete type

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

AppDialogWindow::AppDialogWindow(QWidget* context, QWidget* card)
    : QDialog(context ? context->window() : QApplication::activeWindow(),
              Qt::Dialog | Qt::FramelessWindowHint),
      m_card(card), m_outcome(std::make_shared<Outcome>()) {
    m_outcome->closed = std::make_shared<Completion>();
    m_owner = parentWidget();
    m_context = context;
    if (QWidget* focus = QApplication::focusWidget(); focus && m_owner && focus->window() == m_owner)
        m_returnFocus = focus;
    // Over a window the barrier is painted opaque (the window's picture,
    // dimmed): a display without a compositor shows see-through pixels black.
    if (!m_owner) setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    card->setParent(this);
    card->setAttribute(Qt::WA_NoMousePropagation);
    card->installEventFilter(this); // its content may grow or shrink
    if (m_owner) m_owner->installEventFilter(this);
    installEventFilter(this);
    cover();
}

AppDialogWindow::~AppDialogWindow() {
    announceClosed(); // also when it goes with its window before closing
}

AppDialogWindow* AppDialogWindow::around(const QWidget* inside) {
    return inside ? qobject_cast<AppDialogWindow*>(inside->window()) : nullptr;
}

void AppDialogWindow::finish(std::optional<QVariant> value) {
    if (m_closing) return;
    m_outcome->value = std::move(value);
    done(m_outcome->value ? QDialog::Accepted : QDialog::Rejected);
}

void AppDialogWindow::done(int result) {
    if (m_closing) return;
    m_closing = true;
    QDialog::done(result);
    announceClosed();
    giveFocusBack();
}

void AppDialogWindow::giveFocusBack() const {
    // Without this the keys typed next reach only the bare window (some
    // platforms hand the focus back, others leave none, and a window manager
    // may not be there to activate the covered window): the page's shortcuts
    // would stay dead until a click. Looked at once this dialog is gone, as
    // its going may still take the activation with it.
    if (!m_owner) return;
    auto restore = [owner = m_owner, back = m_returnFocus, context = m_context] {
        if (!owner || !owner->isVisible() || QApplication::activeModalWidget()) return; // another dialog took over
        if (!QApplication::activeWindow()) owner->activateWindow();
        auto usable = [](QWidget* widget) { return widget && widget->isVisible() && widget->isEnabled(); };
        // Placed already (by the caller, or kept while the window was inactive).
        if (QWidget* placed = owner->focusWidget(); usable(placed)) {
            if (!placed->hasFocus()) placed->setFocus(Qt::PopupFocusReason);
            return;
        }
        if (usable(back) && back->window() == owner) {
            back->setFocus(Qt::PopupFocusReason);
            return;
        }
        // It went with the dialog's work (a deleted row): the page on top.
        Navigator* nav = nullptr;
        for (QWidget* at = context; at && !nav; at = at->parentWidget()) nav = qobject_cast<Navigator*>(at);
        if (!nav)
            for (Navigator* any : owner->findChildren<Navigator*>())
                if (any->isVisible()) {
                    nav = any;
                    break;
                }
        if (nav) nav->focusTop();
    };
    connect(this, &QObject::destroyed, m_owner, [owner = m_owner, restore] {
        if (owner) QTimer::singleShot(0, owner, restore);
    });
}

void AppDialogWindow::announceClosed() {
    // The waiting caller resumes from the event loop, never inside a click
    // handler or a destructor of this window.
    std::shared_ptr<Completion> closed = m_outcome->closed;
    if (closed->done()) return;
    QTimer::singleShot(0, qApp, [closed] { closed->finish(); });
}

QCoro::Task<std::optional<QVariant>> AppDialogWindow::run(AppDialogWindow* dialog) {
    std::shared_ptr<Outcome> outcome = dialog->m_outcome;
    dialog->open();
    co_await Completion::wait(outcome->closed);
    std::optional<QVariant> value = outcome->value;
    co_return value;
}

QRect AppDialogWindow::cardGeometry() const {
    const int room = std::max(width() - 2 * kInsetX, 0);
    const int cardWidth = std::min(m_card->maximumWidth(), room);
    const int wanted =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    const int cardHeight = std::min(wanted, std::max(height() - 2 * kInsetY, 0));
    // A sheet stands on the window's bottom edge.
    const bool sheet = m_card->property(kSheetProperty).toBool();
    return {(width() - cardWidth) / 2, sheet ? height() - cardHeight : (height() - cardHeight) / 2, cardWidth, cardHeight};
}

void AppDialogWindow::cover() {
    if (m_owner) {
        setGeometry(m_owner->geometry());
        return;
    }
    // Alone: just room for the card.
    const int cardWidth = std::min(m_card->maximumWidth(), m_card->sizeHint().width());
    const int cardHeight =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    resize(cardWidth + 2 * kInsetX, cardHeight + 2 * kInsetY);
}

void AppDialogWindow::paintEvent(QPaintEvent* event) {
    // Alone (no window to cover) there is nothing to dim.
    if (!m_owner) return;
    QPainter painter(this);
    // The covered window lies exactly under this one (cover()).
    const QRect area = event->rect();
    painter.drawPixmap(area.topLeft(), m_owner->grab(area));
    painter.fillRect(area, QColor::fromRgba(kBarrier));
}

void AppDialogWindow::mousePressEvent(QMouseEvent* event) {
    if (!cardGeometry().contains(event->position().toPoint()) && EscapeToBack::isBarrierDismissible(this)) {
        event->accept();
        finish(std::nullopt);
        return;
    }
    QDialog::mousePressEvent(event);
}

void AppDialogWindow::keyPressEvent(QKeyEvent* event) {
    // Escape follows the barrier's rule also where no EscapeToBack watches.
    if (event->key() == Qt::Key_Escape && !EscapeToBack::isBarrierDismissible(this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AppDialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_card->setGeometry(cardGeometry());
}

void AppDialogWindow::showEvent(QShowEvent* event) {
    cover();
    m_card->setGeometry(cardGeometry());
    QDialog::showEvent(event);
}

bool AppDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // A dialog marked so only tells something: the window system's close
    // aimed at it (it covers the window, so the user closes what looks like
    // the window) dismisses it and goes on to the window.
    if (watched == this && event->type() == QEvent::Close && event->spontaneous() && m_owner &&
        property("appDialogClosesWithWindow").toBool()) {
        event->ignore();
        finish(std::nullopt);
        // Once this dialog no longer holds the window.
        QTimer::singleShot(0, m_owner, [owner = m_owner] {
            if (owner && owner->isVisible()) owner->close();
        });
        return true;
    }
    if (watched == m_owner && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) cover();
    if (watched == m_card && event->type() == QEvent::LayoutRequest) m_card->setGeometry(cardGeometry());
    return false;
}

#include "moc_AppDialogWindow.cpp"
