#include "widgets/AppBackButton.h"

#include "widgets/ElementStyle.h"
#include "widgets/Navigator.h"

#include <QDialog>
#include <QPainter>

namespace {
constexpr int kSide = 40;
constexpr qreal kGlyphSize = 24;
} // namespace

AppBackButton::AppBackButton(std::optional<QColor> colour, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), colour_(colour), action_(std::move(action)) {
    setToolTip(QStringLiteral("بازگشت"));
    setAccessibleName(toolTip());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &AppBackButton::goBack);
}

void AppBackButton::setColour(std::optional<QColor> colour) {
    colour_ = colour;
    update();
}

QColor AppBackButton::arrowColour() const {
    if (colour_) return *colour_;
    return palette().color(QPalette::WindowText);
}

QSize AppBackButton::sizeHint() const {
    return {kSide, kSide};
}

void AppBackButton::goBack() {
    if (action_) {
        action_();
        return;
    }
    // The route the button stands on: a dialog of its own, else the top page.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->close();
            return;
        }
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            navigator->maybePop();
            return;
        }
    }
}

void AppBackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = arrowColour();
    // Hover, focus and press shade a circle in the arrow's colour.
    int alpha = 0;
    if (isDown())
        alpha = 41;
    else if (hasFocus() || underMouse())
        alpha = 26;
    if (alpha) {
        QColor shade = colour;
        shade.setAlpha(alpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QColor arrow = colour;
    if (!isEnabled()) arrow.setAlpha(97);
    ElementStyle::drawGlyph(painter, rect(), arrowGlyph, kGlyphSize, arrow, glyphWeight);
}

#include "moc_AppBackButton.cpp"
