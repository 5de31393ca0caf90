#include "widgets/LedgerHeader.h"

#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>

LedgerHeader::LedgerHeader(char32_t icon, const QString& title, const QString& subtitle, const QColor& colour,
                           QWidget* trailing, std::optional<int> subtitleMaxLines, QWidget* parent)
    : QWidget(parent), m_title(new TextBlock(title)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        new IconBox(icon, colour, {.box = 44, .glyphSize = 24, .tintAlpha = 36, .radius = 12, .weight = 400}),
        0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title->setTextFont(ElementStyle::font(16.5, QFont::Bold));
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new TextBlock(subtitle);
        m_subtitle->setTextFont(ElementStyle::font(12));
        m_subtitle->setPaint([](const QRectF&) { return QBrush(Database::mutedText()); });
        if (subtitleMaxLines) m_subtitle->setMaxLines(*subtitleMaxLines);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
}

#include "moc_LedgerHeader.cpp"
