#include "widgets/ScrollEdgeArrows.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kButton = 30;
constexpr int kButtonInset = 4;
constexpr qreal kChevron = 20;
constexpr char32_t kChevronLeft = Glyphs::chevronLeft;
constexpr char32_t kChevronRight = Glyphs::chevronRight;

// The fade over one end of the scroller, from the page background at the
// outer edge to transparent towards the middle.
class EdgeStrip final : public QWidget {
public:
    EdgeStrip(bool outerIsLeft, QWidget* parent) : QWidget(parent), m_outerIsLeft(outerIsLeft) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor page = AppTheme::current().pageBackground();
        QLinearGradient fade(m_outerIsLeft ? rect().topLeft() : rect().topRight(),
                             m_outerIsLeft ? rect().topRight() : rect().topLeft());
        fade.setColorAt(0, page);
        fade.setColorAt(1, ElementStyle::withAlpha(page, 0));
        painter.fillRect(rect(), fade);
    }

private:
    bool m_outerIsLeft;
};

// A round button with a chevron pointing out of its own edge; never mirrored.
class EdgeButton final : public QAbstractButton {
public:
    EdgeButton(bool pointsLeft, QWidget* parent) : QAbstractButton(parent), m_pointsLeft(pointsLeft) {
        setFixedSize(kButton, kButton);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        painter.setPen(QPen(theme.outlineVariant(), 1));
        painter.setBrush(theme.surfaceContainerHighest());
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawEllipse(circle);
        ElementStyle::drawGlyph(painter, circle, m_pointsLeft ? kChevronLeft : kChevronRight, kChevron,
                                theme.onSurface());
    }
    bool hitButton(const QPoint& pos) const override {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= width() / 2.0;
    }

private:
    bool m_pointsLeft;
};

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1, 1));
    return curve;
}
} // namespace

ScrollEdgeArrows::ScrollEdgeArrows(const Builder& builder, QWidget* parent)
    : QWidget(parent), m_controller(new QScrollBar(Qt::Horizontal, this)),
      m_animation(new QVariantAnimation(this)) {
    setLayoutDirection(Qt::RightToLeft);
    m_controller->hide(); // until a scroller takes it
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroller = builder(m_controller);
    if (m_scroller) {
        layout->addWidget(m_scroller);
        m_scroller->installEventFilter(this);
        m_scroller->viewport()->installEventFilter(this);
    }

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_startStrip = new EdgeStrip(!rtl, this);
    m_endStrip = new EdgeStrip(rtl, this);
    m_startButton = new EdgeButton(!rtl, this);
    m_endButton = new EdgeButton(rtl, this);
    connect(m_startButton, &QAbstractButton::clicked, this, &ScrollEdgeArrows::scrollBack);
    connect(m_endButton, &QAbstractButton::clicked, this, &ScrollEdgeArrows::scrollForward);

    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_controller->setValue(int(std::lround(value.toDouble()))); });

    connect(m_controller, &QScrollBar::valueChanged, this, &ScrollEdgeArrows::measure);
    connect(m_controller, &QScrollBar::rangeChanged, this, &ScrollEdgeArrows::measure);
}

void ScrollEdgeArrows::measure() {
    bool before = false;
    bool after = false;
    if (m_scroller && m_scroller->horizontalScrollBar() == m_controller) {
        before = m_controller->value() - m_controller->minimum() > kSlack;
        after = m_controller->maximum() - m_controller->value() > kSlack;
    }
    if (before == m_before && after == m_after) return;
    m_before = before;
    m_after = after;
    m_startStrip->setVisible(before);
    m_startButton->setVisible(before);
    m_endStrip->setVisible(after);
    m_endButton->setVisible(after);
    placeStrips();
}

void ScrollEdgeArrows::placeStrips() {
    if (!m_scroller) return;
    const QRect area = m_scroller->geometry();
    const int width = std::min(kStripWidth, area.width() / 2);
    auto strip = [&](bool atStart) {
        const QRect logical(atStart ? area.left() : area.right() + 1 - width, area.top(), width,
                            area.height());
        return QStyle::visualRect(layoutDirection(), area, logical);
    };
    auto button = [&](const QRect& stripRect, bool outerIsLeft) {
        const int x =
            outerIsLeft ? stripRect.left() + kButtonInset : stripRect.right() + 1 - kButtonInset - kButton;
        return QRect(x, stripRect.center().y() - kButton / 2, kButton, kButton);
    };
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect start = strip(true);
    const QRect end = strip(false);
    m_startStrip->setGeometry(start);
    m_endStrip->setGeometry(end);
    m_startButton->setGeometry(button(start, !rtl));
    m_endButton->setGeometry(button(end, rtl));
    for (QWidget* w :
         {m_startStrip, m_endStrip, static_cast<QWidget*>(m_startButton), static_cast<QWidget*>(m_endButton)})
        w->raise();
}

void ScrollEdgeArrows::scrollBy(double pixels) {
    if (!m_scroller) return;
    const double from = m_animation->state() == QAbstractAnimation::Running
                            ? m_animation->endValue().toDouble()
                            : double(m_controller->value());
    const double target =
        std::clamp(from + pixels, double(m_controller->minimum()), double(m_controller->maximum()));
    m_animation->stop();
    m_animation->setStartValue(double(m_controller->value()));
    m_animation->setEndValue(target);
    m_animation->start();
}

void ScrollEdgeArrows::scrollBack() {
    if (m_scroller) scrollBy(-kStepFraction * m_scroller->viewport()->width());
}

void ScrollEdgeArrows::scrollForward() {
    if (m_scroller) scrollBy(kStepFraction * m_scroller->viewport()->width());
}

void ScrollEdgeArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStrips();
    measure();
}

bool ScrollEdgeArrows::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        placeStrips();
        measure();
    }
    return false;
}

void ScrollEdgeArrows::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeStrips();
}

#include "moc_ScrollEdgeArrows.cpp"
