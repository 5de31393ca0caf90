#include "auth/ui/SignInNotice.h"

#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kNoticeRadius = 14;
} // namespace

SignInNotice::SignInNotice(const Content& content, QWidget* parent)
    : QWidget(parent), m_tone(content.tone), m_heading(content.heading), m_lines(content.lines) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto* icon = new IconBox(content.icon, m_tone, IconBox::Look{.box = 22, .glyphSize = 22});
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    if (!m_heading.isEmpty()) {
        auto* heading = new TextBlock(m_heading);
        heading->setObjectName(QStringLiteral("noticeHeading"));
        heading->setTextFont(ElementStyle::font(15, QFont::Bold));
        heading->setColor(m_tone);
        column->addWidget(heading);
    }
    for (const QString& line : m_lines) {
        auto* text = new TextBlock(line);
        text->setObjectName(QStringLiteral("noticeText"));
        text->setTextFont(ElementStyle::font(14, QFont::Medium));
        text->setColor(m_tone);
        text->setLineHeight(1.5);
        column->addWidget(text);
    }
    for (QWidget* extra : content.extras)
        column->addWidget(extra);
    row->addLayout(column, 1);

    const bool actionInLine = m_heading.isEmpty() && content.actions.size() == 1;
    if (actionInLine) {
        row->addWidget(content.actions.front(), 0, Qt::AlignVCenter);
    } else if (!content.actions.isEmpty()) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->setContentsMargins(0, 4, 0, 0);
        for (QWidget* action : content.actions)
            actions->addWidget(action);
        actions->addStretch();
        column->addLayout(actions);
    }
}

void SignInNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ElementStyle::withAlpha(m_tone, kBorderAlpha), 1));
    painter.setBrush(ElementStyle::withAlpha(m_tone, kTintAlpha));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNoticeRadius, kNoticeRadius);
}

#include "moc_SignInNotice.cpp"
