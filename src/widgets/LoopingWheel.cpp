#include "widgets/LoopingWheel.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

namespace {
int wrap(qint64 index, qint64 count) {
    return count > 0 ? int((index % count + count) % count) : 0;
}
} // namespace

LoopingWheel::LoopingWheel(QStringList rows, int current, Look look, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_look(std::move(look)),
      m_animation(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toReal()); });
    setCurrentIndex(current);
}

int LoopingWheel::currentIndex() const {
    return wrap(std::llround(m_position), m_rows.size());
}

void LoopingWheel::setCurrentIndex(int index) {
    m_animation->stop();
    m_position = wrap(index, m_rows.size());
    m_target = m_position;
    m_reported = currentIndex();
    update();
}

void LoopingWheel::setRowHeight(qreal height) {
    m_look.rowHeight = height;
    updateGeometry();
    update();
}

void LoopingWheel::setTextFont(const QFont& font) {
    m_look.font = font;
    update();
}

void LoopingWheel::turn(int rows) {
    // Turns add up while the wheel is still moving.
    const qreal from =
        m_animation->state() == QAbstractAnimation::Running ? m_target : std::round(m_position);
    settleAt(from + rows);
}

void LoopingWheel::settleAt(qreal target) {
    m_animation->stop();
    m_target = target;
    if (std::abs(target - m_position) < 1e-9) return setPosition(target);
    m_animation->setDuration(kSettleMs);
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(target);
    m_animation->start();
}

void LoopingWheel::setPosition(qreal position) {
    // Keeps the number small over long use; whole turns change nothing.
    const qreal count = m_rows.size();
    if (count > 0 && std::abs(position) > 1000 * count &&
        m_animation->state() != QAbstractAnimation::Running) {
        const qreal shift = std::floor(position / count) * count;
        position -= shift;
        m_target -= shift;
    }
    m_position = position;
    update();
    const int centre = currentIndex();
    if (centre != m_reported) {
        m_reported = centre;
        Q_EMIT currentIndexChanged(centre);
    }
}

qreal LoopingWheel::radius() const {
    return std::max(m_look.diameterRatio * height() / 2, 1.0);
}

qreal LoopingWheel::rowAngle() const {
    return m_look.rowHeight / (radius() * std::max(m_look.squeeze, 0.1));
}

qreal LoopingWheel::dragPerRow() const {
    return std::max(radius() * std::sin(std::min(rowAngle(), std::numbers::pi / 2)), 1.0);
}

QSize LoopingWheel::sizeHint() const {
    return {int(std::ceil(m_look.rowHeight * 2)), int(std::ceil(m_look.rowHeight * 4))};
}

QSize LoopingWheel::minimumSizeHint() const {
    return {24, int(std::ceil(m_look.rowHeight))};
}

void LoopingWheel::paintEvent(QPaintEvent*) {
    if (m_rows.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_look.font);
    const QColor colour = m_look.colour ? m_look.colour() : palette().color(QPalette::Text);
    const qreal r = radius();
    const qreal step = rowAngle();
    const qreal centreY = height() / 2.0;
    const int reach = int(std::ceil(std::numbers::pi / 2 / step)) + 1;
    const qint64 centre = std::llround(m_position);
    for (qint64 k = centre - reach; k <= centre + reach; ++k) {
        const qreal angle = (qreal(k) - m_position) * step;
        if (std::abs(angle) >= std::numbers::pi / 2) continue;
        const qreal lean = std::cos(angle);
        const qreal y = centreY + r * std::sin(angle);
        painter.save();
        // A row on the drum is seen foreshortened and dimmer as it turns away.
        painter.translate(width() / 2.0, y);
        painter.scale(1.0, lean);
        QColor ink = colour;
        // Never so faint that a row still shown stops reading.
        ink.setAlphaF(float(colour.alphaF() * (0.75 + 0.25 * lean * lean)));
        painter.setPen(ink);
        const QRectF row(-width() / 2.0, -m_look.rowHeight / 2, width(), m_look.rowHeight);
        painter.drawText(row, Qt::AlignCenter, m_rows[wrap(k, m_rows.size())]);
        painter.restore();
    }
}

void LoopingWheel::wheelEvent(QWheelEvent* event) {
    m_wheelAngle += event->angleDelta().y();
    const int notches = m_wheelAngle / 120;
    if (notches != 0) {
        m_wheelAngle -= notches * 120;
        // Rolling down brings the next rows up.
        turn(-notches);
    }
    event->accept();
}

void LoopingWheel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_animation->stop();
    m_dragging = true;
    m_pressY = event->position().y();
    m_pressPosition = m_position;
    setCursor(Qt::ClosedHandCursor);
    setFocus(Qt::MouseFocusReason);
}

void LoopingWheel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    // Dragging up brings the next rows to the centre.
    setPosition(m_pressPosition - (event->position().y() - m_pressY) / dragPerRow());
}

void LoopingWheel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    settleAt(std::round(m_position));
}

void LoopingWheel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        turn(-1);
        break;
    case Qt::Key_Down:
        turn(1);
        break;
    case Qt::Key_PageUp:
        turn(-5);
        break;
    case Qt::Key_PageDown:
        turn(5);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

#include "moc_LoopingWheel.cpp"
