#include "widgets/AccentChip.h"

#include "widgets/ThemeRules.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"

#include <QPainter>
#include <cmath>

AccentChip::AccentChip(const QString& text, QColor accent, QWidget* parent)
    : QAbstractButton(parent), m_accent(std::move(accent)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ElementStyle::followTheme(this);
}

void AccentChip::setChosen(bool chosen) {
    setProperty("chosen", chosen);
    update();
}

void AccentChip::setMuted(bool muted) {
    setProperty("muted", muted);
    update();
}

bool AccentChip::chosen() const { return property("chosen").toBool(); }

QSize AccentChip::sizeHint() const {
    return {int(std::ceil(ElementStyle::advance(text(), ElementStyle::font(12.5, QFont::Bold)))) + 28, 34};
}

void AccentChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const bool on = chosen();
    const QRectF pill = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(on ? m_accent : LedgerTones::line(theme), on ? 1.5 : 1));
    painter.setBrush(on ? ElementStyle::withAlpha(m_accent, theme.isDark() ? 60 : 38)
                        : ElementStyle::withAlpha(theme.surface(), theme.isDark() ? 120 : 200));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(m_accent, 140), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pill.adjusted(2, 2, -2, -2), pill.height() / 2 - 2, pill.height() / 2 - 2);
    }
    painter.setFont(ElementStyle::font(12.5, on ? QFont::Bold : QFont::Medium));
    painter.setPen(on ? Database::textInk(m_accent) : property("muted").toBool() ? Database::mutedText() : theme.text());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}
