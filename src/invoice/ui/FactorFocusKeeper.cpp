#include "invoice/ui/FactorFocusKeeper.h"

#include "invoice/ui/SearchableInvoiceFields.h"

#include "widgets/Navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {
QPointer<FactorFocusKeeper> g_active;

// A group that may hold the focus with nothing inside it focused: a window,
// a page of the page stack or a keeper.
bool isScope(const QWidget* w) {
    return w->isWindow() || qobject_cast<const Navigator*>(w->parentWidget()) ||
           qobject_cast<const FactorFocusKeeper*>(w) || w->property("focusScope").toBool();
}
} // namespace

FactorFocusKeeper::FactorFocusKeeper(QWidget* child, QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { track(now); });
    qApp->installEventFilter(this);
}

FactorFocusKeeper::~FactorFocusKeeper() {
    // The children go after this destructor and move the focus as they go.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    if (g_active == this) g_active = nullptr;
}

FactorFocusKeeper* FactorFocusKeeper::active() {
    return g_active;
}

bool FactorFocusKeeper::isActive() const {
    return g_active == this;
}

void FactorFocusKeeper::track(QWidget* now) {
    if (!now || isScope(now)) return;
    if (isAncestorOf(now)) {
        m_last = now;
        g_active = this;
    }
}

bool FactorFocusKeeper::focusDropped() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return true;
    if (!isScope(focus)) return false;
    return focus == this || isAncestorOf(focus) || focus->isAncestorOf(this);
}

bool FactorFocusKeeper::pageOnTop() const {
    if (!isVisible()) return false;
    // A dialog over the editor handles its own Tab.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window()) return false;
    for (const QWidget* w = this; w && w->parentWidget(); w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(w->parentWidget())) return nav->top() == w;
    return true;
}

bool FactorFocusKeeper::onTab(bool forward) {
    if (!isActive() || !pageOnTop() || !focusDropped()) return false;
    QWidget* last = m_last;
    if (!last || !last->isVisible() || !last->isEnabled() || !(last->focusPolicy() & Qt::TabFocus)) return false;
    if (QWidget* next = SearchableInvoiceFields::nextInTabOrder(last, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    else
        last->setFocus(Qt::OtherFocusReason);
    return true;
}

bool FactorFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // A key is delivered to the focus widget or, without one, to the window;
    // act once, on the first delivery.
    if (watched != QApplication::focusWidget() && watched != static_cast<QWidget*>(watched)->window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) return onTab(true);
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        return onTab(false);
    return false;
}

// Draws the ring over the focused button; never takes a click.
class FactorFocusTheme::Ring final : public QWidget {
  public:
    explicit Ring(FactorFocusTheme* theme) : QWidget(theme), m_theme(theme) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    QPointer<QWidget> target;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!target) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(kRing));
        pen.setWidthF(kRingWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRect box(target->mapTo(m_theme, QPoint(0, 0)), target->size());
        painter.drawRoundedRect(QRectF(box).adjusted(1.25, 1.25, -1.25, -1.25), 8, 8);
    }

  private:
    FactorFocusTheme* m_theme;
};

FactorFocusTheme::FactorFocusTheme(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
    m_ring = new Ring(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        auto* button = qobject_cast<QAbstractButton*>(now);
        m_ring->target = button && isAncestorOf(button) ? button : nullptr;
        m_ring->setGeometry(rect());
        m_ring->raise();
        m_ring->update();
    });
}

FactorFocusTheme::~FactorFocusTheme() {
    disconnect(qApp, nullptr, this, nullptr);
}

QWidget* FactorFocusTheme::ringed() const {
    return m_ring->target;
}

#include "moc_FactorFocusKeeper.cpp"
