#include "widgets/ReportCard.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>
#include <QPainter>

ReportCard::ReportCard(const QString& title, const QString& subtitle, char32_t icon, QWidget* body,
                       const QList<QWidget*>& trailing, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_body(body), m_title(new TextBlock(title)) {
    ElementStyle::followTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding + ReportUi::kGapAfter);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(
        new IconBox(icon, colour, {.box = 38, .glyphSize = 21, .tintAlpha = 36, .radius = 11, .weight = 400}),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title->setTextFont(ElementStyle::font(15, QFont::Bold));
    m_title->setPaint([](const QRectF&) { return QBrush(AppTheme::current().onSurface()); });
    titles->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new TextBlock(subtitle);
        m_subtitle->setTextFont(ElementStyle::font(11.5));
        m_subtitle->setPaint([](const QRectF&) { return QBrush(Database::mutedText()); });
        titles->addWidget(m_subtitle);
    }
    header->addLayout(titles, 1);
    for (QWidget* element : trailing)
        header->addWidget(element, 0, Qt::AlignVCenter);
    column->addLayout(header);
    if (m_body) column->addWidget(m_body);
}

QRectF ReportCard::frame() const {
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - ReportUi::kGapAfter);
}

void ReportCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
    painter.setBrush(ReportUi::panelColour());
    painter.drawRoundedRect(frame(), kRadius, kRadius);
}

#include "moc_ReportCard.cpp"
