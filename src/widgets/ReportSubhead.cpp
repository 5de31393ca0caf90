#include "widgets/ReportSubhead.h"

#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"

#include <QBoxLayout>

ReportSubhead::ReportSubhead(const QString& text, char32_t icon, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_text(new TextBlock(text)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(
        new IconBox(icon, colour, {.box = 16, .glyphSize = 16, .tintAlpha = 0, .radius = 0, .weight = 400}),
        0, Qt::AlignVCenter);
    m_text->setTextFont(ElementStyle::font(12.5, QFont::Bold));
    m_text->setColor(colour);
    m_text->setMaxLines(1);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

#include "moc_ReportSubhead.cpp"
