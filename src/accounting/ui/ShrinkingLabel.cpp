#include "accounting/ui/ShrinkingLabel.h"
#include "widgets/ThemeRules.h"

#include <QFontMetrics>
#include <QPainter>

ShrinkingLabel::ShrinkingLabel(const QString& text, int largestPx, int smallestPx, QWidget* parent)
    : QLabel(text, parent), m_largest(largestPx), m_smallest(std::min(smallestPx, largestPx)) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
}

ShrinkingLabel::Fit ShrinkingLabel::fit(const QString& text, QFont font, int width, int largestPx,
                                        int smallestPx) {
    for (int size = largestPx; size >= smallestPx; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) return {size, text};
    }
    font.setPixelSize(smallestPx);
    return {smallestPx, QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width))};
}

ShrinkingLabel::Fit ShrinkingLabel::shown() const {
    return fit(text(), font(), contentsRect().width(), m_largest, m_smallest);
}

QSize ShrinkingLabel::sizeHint() const {
    QFont whole = font();
    whole.setPixelSize(m_largest);
    const QFontMetrics metrics(whole);
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 2,
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ShrinkingLabel::minimumSizeHint() const {
    // Small enough for an ellipsis: the cell decides the width.
    QFont least = font();
    least.setPixelSize(m_smallest);
    const QFontMetrics metrics(least);
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
            sizeHint().height()};
}

void ShrinkingLabel::paintEvent(QPaintEvent* event) {
    // The frame as a label draws it; the text at the size that fits.
    QFrame::paintEvent(event);
    const Fit now = shown();
    QFont drawn = font();
    drawn.setPixelSize(now.pixelSize);
    QPainter painter(this);
    painter.setFont(drawn);
    painter.setPen(Database::textInk(palette().color(foregroundRole())));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, now.text);
}

#include "moc_ShrinkingLabel.cpp"
