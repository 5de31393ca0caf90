#include "widgets/PrimaryButton.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kButtonRadius = 16;
constexpr qreal kIcon = 22;
constexpr qreal kGap = 10;
constexpr qreal kLabelSize = 16;
constexpr int kTurnMs = 900;

QFont labelFont() {
    return ElementStyle::font(kLabelSize, QFont::Bold);
}
} // namespace

PrimaryButton::PrimaryButton(const QString& label, char32_t icon, const QString& busyLabel, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_busyLabel(busyLabel), m_icon(icon),
      m_spin(new QVariantAnimation(this)) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(kTurnMs);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    ElementStyle::followTheme(this);
}

void PrimaryButton::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    setText(busy ? m_busyLabel : m_label);
    setCursor(busy ? Qt::BusyCursor : Qt::PointingHandCursor);
    runSpinner();
    update();
}

void PrimaryButton::runSpinner() {
    // The ring turns only while it can be seen.
    if (m_busy && isVisible())
        m_spin->start();
    else
        m_spin->stop();
}

QSize PrimaryButton::sizeHint() const {
    const qreal label = std::max(ElementStyle::advance(m_label, labelFont()),
                                 ElementStyle::advance(m_busyLabel, labelFont()));
    return {int(std::ceil(label + kIcon + kGap + 48)), kHeight};
}

QSize PrimaryButton::minimumSizeHint() const {
    return {int(kIcon + 48), kHeight};
}

bool PrimaryButton::hitButton(const QPoint& pos) const {
    return !m_busy && QAbstractButton::hitButton(pos);
}

void PrimaryButton::keyPressEvent(QKeyEvent* event) {
    if (m_busy) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PrimaryButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    runSpinner();
}

void PrimaryButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    runSpinner();
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const QColor primary = theme.primary();
    // Busy keeps the full colour: the page is working, not refusing.
    const bool live = isEnabled() || m_busy;
    QColor fill = primary;
    if (!live)
        fill.setAlpha(97);
    else if (isDown())
        fill = primary.darker(112);
    else if (underMouse() && !m_busy)
        fill = primary.lighter(110);
    QColor ink = Database::onColor(primary);
    if (!live) ink.setAlpha(160);

    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, kButtonRadius, kButtonRadius);
    if (hasFocus() && !m_busy) {
        painter.setPen(QPen(ElementStyle::withAlpha(ink, 150), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), kButtonRadius - 3, kButtonRadius - 3);
    }

    const QFont font = labelFont();
    const QString label = text();
    const qreal labelWidth = ElementStyle::advance(label, font);
    const qreal total = kIcon + kGap + labelWidth;
    const qreal start = frame.center().x() - total / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon comes first in reading order: at the right on a right-to-left page.
    const QRectF iconBox(rtl ? start + total - kIcon : start, frame.center().y() - kIcon / 2, kIcon, kIcon);
    const qreal labelLeft = rtl ? start : start + kIcon + kGap;

    if (m_busy) {
        const qreal angle = m_spin->currentValue().toReal();
        QPen ring(ink, 2.6);
        ring.setCapStyle(Qt::RoundCap);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        const QRectF circle = iconBox.adjusted(3, 3, -3, -3);
        painter.drawArc(circle, int(-angle * 16), 270 * 16);
    } else {
        ElementStyle::drawGlyph(painter, iconBox, m_icon, kIcon, ink);
    }
    const QFontMetricsF metrics(font);
    const qreal baseline = frame.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    ElementStyle::drawRun(painter, labelLeft, baseline, label, font, ink, layoutDirection());
}

#include "moc_PrimaryButton.cpp"
