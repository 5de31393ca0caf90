#include "widgets/ShortcutHint.h"
#include "widgets/ThemeRules.h"

#include "widgets/AppShortcuts.h"
#include "widgets/ElementStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kHintPadX = 5;
constexpr qreal kHintPadY = 1;
constexpr qreal kHintRadius = 5;
constexpr int kWeight = QFont::DemiBold;

} // namespace

ShortcutHint::ShortcutHint(const QString& key, bool onFilled, std::optional<QColor> colour, qreal fontSize,
                           QWidget* parent)
    : QWidget(parent), key_(key), onFilled_(onFilled), colour_(colour), fontSize_(fontSize) {
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks go to the button the chip sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ShortcutHint::text() const {
    return AppShortcuts::shortcutHintText(key_);
}

void ShortcutHint::setColour(std::optional<QColor> colour) {
    colour_ = colour;
    update();
}

ShortcutHint::Alphas ShortcutHint::alphasFor(bool onFilled) {
    return onFilled ? Alphas{40, 110, 255} : Alphas{24, 70, 255};
}

QColor ShortcutHint::surroundingTextColour(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractButton*>(w)) return w->palette().color(QPalette::ButtonText);
    return widget->palette().color(QPalette::WindowText);
}

QColor ShortcutHint::baseColour() const {
    if (colour_) return *colour_;
    // On a fill the chip is written in the button's own ink, white or dark.
    return surroundingTextColour(this);
}

QSize ShortcutHint::sizeHint() const {
    const QFontMetricsF metrics(ElementStyle::font(fontSize_, kWeight));
    return QSizeF(metrics.horizontalAdvance(text()) + 2 * kHintPadX + 2, metrics.height() + 2 * kHintPadY + 2)
        .toSize();
}

void ShortcutHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chip fades with a disabled button, as its label does.
    if (!isEnabled()) painter.setOpacity(0.6);
    const QColor base = baseColour();
    const Alphas alphas = alphasFor(onFilled_);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kHintRadius, kHintRadius);
    // On a fill, a light chip is shaded and a dark one lit, so its text
    // stands further from the fill instead of closer.
    const QColor tint = !onFilled_ ? base
                        : Database::relativeLuminance(base) > 0.5 ? QColor(Qt::black)
                                                                   : QColor(Qt::white);
    painter.fillPath(path, ElementStyle::withAlpha(tint, alphas.tint));
    painter.setPen(QPen(ElementStyle::withAlpha(base, alphas.border), 1));
    painter.drawPath(path);
    painter.setFont(ElementStyle::font(fontSize_, kWeight));
    // On a light or dark surface the chip's text takes the readable form of
    // its colour; on a filled button it is the button's own white.
    painter.setPen(ElementStyle::withAlpha(onFilled_ ? base : Database::textInk(base), alphas.text));
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(box, Qt::AlignCenter, text());
}

#include "moc_ShortcutHint.cpp"
