#include "widgets/ShortcutLabel.h"
#include "widgets/ThemeRules.h"

#include "widgets/ElementStyle.h"
#include "widgets/ShortcutHint.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {
constexpr int kGap = 6;
constexpr qreal kHintFontSize = 11;
} // namespace

ShortcutLabel::ShortcutLabel(const QString& label, const QString& key, ShortcutLabelStyle style,
                             bool onFilled, int minWidth, QWidget* parent)
    : QWidget(parent), label_(label), style_(std::move(style)), minWidth_(minWidth),
      hint_(new ShortcutHint(key, onFilled, {}, kHintFontSize, this)) {
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Clicks go to the button the label sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    watchWindow();
    updateHint();
}

QFont ShortcutLabel::labelFont() const {
    return style_.font ? *style_.font : ElementStyle::font(14, QFont::Medium);
}

QColor ShortcutLabel::textColour() const {
    return style_.colour ? *style_.colour : ShortcutHint::surroundingTextColour(this);
}

bool ShortcutLabel::showsHint() const {
    // A label that is a window of its own has no known width to go by.
    const QWidget* top = window();
    return top == this || top->width() >= minWidth_;
}

int ShortcutLabel::labelAdvance() const {
    // Rounded up: eliding measures in fractions and must find the room.
    return int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label_)));
}

QSize ShortcutLabel::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    QSize size(labelAdvance(), metrics.height());
    if (showsHint()) {
        const QSize chip = hint_->sizeHint();
        size = QSize(size.width() + kGap + chip.width(), std::max(size.height(), chip.height()));
    }
    return size;
}

QSize ShortcutLabel::minimumSizeHint() const {
    // Room for the ellipsis alone, and the chip.
    const QFontMetrics metrics(labelFont());
    QSize size(metrics.horizontalAdvance(QStringLiteral("…")), metrics.height());
    if (showsHint()) {
        const QSize chip = hint_->sizeHint();
        size = QSize(size.width() + kGap + chip.width(), std::max(size.height(), chip.height()));
    }
    return size;
}

QRect ShortcutLabel::labelRect() const {
    const int chipSpace = hint_->isVisibleTo(this) ? hint_->sizeHint().width() + kGap : 0;
    // The label stands first in the reading direction, the chip after it.
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(0, 0, std::max(0, width() - chipSpace), height()));
}

void ShortcutLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHint();
}

void ShortcutLabel::placeHint() {
    const QSize chip = hint_->sizeHint();
    const QRect text = labelRect();
    const int labelWidth = std::min(text.width(), labelAdvance());
    const QRect chipBox(labelWidth + kGap, (height() - chip.height()) / 2, chip.width(), chip.height());
    hint_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), chipBox));
}

void ShortcutLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(Database::textInk(textColour()));
    const QRect text = labelRect();
    const QString shown = painter.fontMetrics().elidedText(label_, Qt::ElideRight, text.width());
    painter.drawText(text,
                     Qt::AlignVCenter | Qt::TextSingleLine |
                         QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft),
                     shown);
}

void ShortcutLabel::watchWindow() {
    QWidget* top = window();
    if (top == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = top;
    if (top != this) top->installEventFilter(this);
}

void ShortcutLabel::updateHint() {
    const bool show = showsHint();
    if (hint_->isHidden() == !show) return;
    hint_->setVisible(show);
    updateGeometry();
    placeHint();
    update();
}

bool ShortcutLabel::event(QEvent* event) {
    // The window is known for sure once shown; a parent's move to another
    // window tells only that parent.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        watchWindow();
        updateHint();
    }
    return QWidget::event(event);
}

bool ShortcutLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) updateHint();
    return QWidget::eventFilter(watched, event);
}

#include "moc_ShortcutLabel.cpp"
