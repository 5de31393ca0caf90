#include "auth/ui/UsersPageParts.h"

#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace UsersUi {

namespace {
constexpr qreal kChipHeight = 32, kChipPadX = 12, kCheck = 16, kCheckGap = 4;
constexpr qreal kPillPadX = 8, kPillPadY = 2;
} // namespace

PageTitleBar::PageTitleBar(const QString& title, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent), m_title(TextBuilders::text(title, 18, QFont::Bold, 1)) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton;
    m_title->setHorizontalAlignment(Qt::AlignHCenter);
    auto* end = new QWidget;
    auto* endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(4);
    endRow->addStretch();
    for (QWidget* action : actions)
        endRow->addWidget(action);
    // The title stays in the middle of the bar: both sides take the same room.
    const int side = std::max(back->sizeHint().width(), end->sizeHint().width());
    auto* start = new QWidget;
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->addWidget(back);
    startRow->addStretch();
    start->setFixedWidth(side);
    end->setFixedWidth(side);
    row->addWidget(start);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(end);
}

SwitchRow::SwitchRow(char32_t icon, const QString& title, const QString& content, bool on, QWidget* parent)
    : QWidget(parent), m_toggle(new SwitchToggle(on)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    if (icon) {
        auto* box = new IconBox(icon, AppTheme::current().primary(),
                                {.box = 36, .glyphSize = 20, .tintAlpha = 30, .radius = 10, .weight = 400});
        connect(AppTheme::notifier(), &AppThemeNotifier::changed, box,
                [box] { box->setColour(AppTheme::current().primary()); });
        row->addWidget(box, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(TextBuilders::text(title, 14, QFont::DemiBold));
    TextBlock* under = TextBuilders::text(content, 12);
    under->setColor(Database::mutedText());
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, under,
            [under] { under->setColor(Database::mutedText()); });
    texts->addWidget(under);
    row->addLayout(texts, 1);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_toggle->isEnabled())
        m_toggle->click();
    QWidget::mouseReleaseEvent(event);
}

Chip::Chip(const QString& content, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_text(content), m_colour(colour) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont Chip::chipFont() const {
    return ElementStyle::font(11, QFont::Bold);
}

QSize Chip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * kPillPadX)),
            int(std::ceil(metrics.height() + 2 * kPillPadY))};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(m_colour, 36));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setFont(chipFont());
    painter.setPen(m_colour);
    painter.drawText(frame, Qt::AlignCenter, m_text);
}

ChoiceChip::ChoiceChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    updateGeometry();
    update();
}

QFont ChoiceChip::chipFont() const {
    return ElementStyle::font(12.5, m_selected ? QFont::DemiBold : QFont::Normal);
}

QSize ChoiceChip::sizeHint() const {
    // Room for the check mark always, so a chip keeps its size when chosen.
    const QFontMetricsF metrics(ElementStyle::font(12.5, QFont::DemiBold));
    return {int(std::ceil(2 * kChipPadX + kCheck + kCheckGap + metrics.horizontalAdvance(text()))),
            int(kChipHeight)};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    const QColor accent = theme.primary();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.6);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = 8;
    painter.setPen(QPen(m_selected ? accent : LedgerTones::line(theme), hasFocus() ? 2 : 1));
    painter.setBrush(m_selected ? ElementStyle::withAlpha(accent, 40) : QColor(Qt::transparent));
    painter.drawRoundedRect(frame, radius, radius);
    const QColor ink = m_selected ? accent : theme.text();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF content = frame.adjusted(kChipPadX, 0, -kChipPadX, 0);
    if (m_selected) {
        const QRectF check(rtl ? content.right() - kCheck : content.left(), frame.center().y() - kCheck / 2,
                           kCheck, kCheck);
        ElementStyle::drawGlyph(painter, check, Glyphs::check, kCheck, ink, 600);
    }
    // The label keeps its place whether or not the mark is shown.
    content = rtl ? content.adjusted(0, 0, -(kCheck + kCheckGap), 0)
                  : content.adjusted(kCheck + kCheckGap, 0, 0, 0);
    painter.setFont(chipFont());
    painter.setPen(ink);
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignHCenter, text());
}

} // namespace UsersUi

#include "moc_UsersPageParts.cpp"
