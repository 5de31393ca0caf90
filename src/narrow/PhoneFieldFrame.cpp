#include "narrow/PhoneFieldFrame.h"

#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PhoneFieldFrame::PhoneFieldFrame(const QColor& accent, QWidget* child, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_child(child) {
    setObjectName(QStringLiteral("phoneFieldFrame"));
    // Listens to the focus without taking it.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    if (child) layout->addWidget(child);
    // The frame is the field's only outline: text fields inside draw no
    // border and no fill of their own.
    setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit{border:none;background:transparent;}"));
    if (child) {
        QList<QLineEdit*> edits = child->findChildren<QLineEdit*>();
        edits << qobject_cast<QLineEdit*>(child);
        for (QLineEdit* edit : edits)
            if (edit) edit->setFrame(false);
    }
    m_blend.setDuration(150);
    m_blend.setStartValue(0.0);
    m_blend.setEndValue(1.0);
    connect(&m_blend, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
}

// Before the children go: their going moves the focus, which must not reach
// a frame already half destroyed.
PhoneFieldFrame::~PhoneFieldFrame() { disconnect(m_focusWatch); }

void PhoneFieldFrame::followFocus(QWidget* now) {
    const bool inside = now && isAncestorOf(now);
    if (inside == m_focused) return;
    m_focused = inside;
    m_blend.stop();
    m_blend.setDirection(inside ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_blend.start();
    update();
}

QColor PhoneFieldFrame::borderColour() const { return m_focused ? m_accent : LedgerTones::line(AppTheme::current()); }

void PhoneFieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_blend.state() == QAbstractAnimation::Running ? m_blend.currentValue().toReal()
                                                                     : (m_focused ? 1.0 : 0.0);
    const QColor rest = LedgerTones::line(AppTheme::current());
    const QColor colour = QColor::fromRgbF(rest.redF() + (m_accent.redF() - rest.redF()) * t,
                                           rest.greenF() + (m_accent.greenF() - rest.greenF()) * t,
                                           rest.blueF() + (m_accent.blueF() - rest.blueF()) * t);
    const qreal width = 1.0 + 0.6 * t;
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12, 12);
}

#include "moc_PhoneFieldFrame.cpp"
