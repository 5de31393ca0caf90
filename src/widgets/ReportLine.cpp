#include "widgets/ReportLine.h"

#include "widgets/ElementStyle.h"
#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>

ReportLine::ReportLine(Options options, QWidget* parent)
    : QWidget(parent), m_label(new TextBlock(options.label)) {
    auto* row = new QHBoxLayout(this);
    // Layout margins are physical: the inset stays on the left in any direction.
    row->setContentsMargins(options.leftInset, 6, 0, 6);
    row->setSpacing(12);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label->setTextFont(options.emphasised ? ElementStyle::font(13.5, QFont::Bold)
                                            : ElementStyle::font(12.5));
    m_label->setColor(options.colour);
    texts->addWidget(m_label);
    if (!options.detail.isEmpty()) {
        m_detail = new TextBlock(options.detail);
        m_detail->setTextFont(ElementStyle::font(10.5));
        m_detail->setPaint([](const QRectF&) { return QBrush(Database::mutedText()); });
        texts->addWidget(m_detail);
    }
    row->addLayout(texts, 1);

    const QFont figureFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"),
                                                      options.emphasised ? 16 : 14, QFont::Bold);
    if (options.amount) {
        m_amount = new SignedAmount(ReportUi::roundAmount(*options.amount),
                                    {.font = figureFont, .colour = options.colour}, options.showPlus);
        row->addWidget(m_amount, 0, Qt::AlignVCenter);
    } else {
        m_value = new TextBlock(options.value);
        m_value->setTextFont(figureFont);
        m_value->setColor(options.colour);
        m_value->setMaxLines(1);
        m_value->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
    }
}

QWidget* ReportLine::figure() const {
    return m_amount ? static_cast<QWidget*>(m_amount) : m_value;
}

#include "moc_ReportLine.cpp"
