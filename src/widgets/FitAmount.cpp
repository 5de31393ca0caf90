#include "widgets/FitAmount.h"

#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"

#include <QStyle>
#include <algorithm>

FitAmount::FitAmount(double value, QFont font, QColor colour, bool atEnd, QWidget* parent)
    : QWidget(parent), m_base(std::move(font)), m_atEnd(atEnd) {
    m_amount = new SignedAmount(ReportUi::roundAmount(value), {.font = std::nullopt, .colour = colour}, false, this);
    m_amount->setFont(m_base);
    m_natural = m_amount->sizeHint();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FitAmount::minimumSizeHint() const { return {std::min(m_natural.width(), 28), m_natural.height()}; }

void FitAmount::resizeEvent(QResizeEvent*) {
    QFont font = m_base;
    if (m_natural.width() > width() && width() > 0)
        font.setPixelSize(std::max(7, int(m_base.pixelSize() * qreal(width()) / m_natural.width())));
    m_amount->setFont(font);
    const QSize size = m_amount->sizeHint().boundedTo(QSize(width(), height()));
    // The end of a right-to-left place is its physical left.
    const QRect logical(m_atEnd ? width() - size.width() : 0, (height() - size.height()) / 2, size.width(),
                        size.height());
    m_amount->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
}
