#include "widgets/SaveActionButton.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/PulsingDot.h"
#include "widgets/ShortcutHint.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kOuterX = 6;
constexpr int kOuterY = 3;
constexpr qreal kPendingRadius = 11;
constexpr qreal kSettledRadius = 10;
constexpr QRgb kShadow = 0xFFD89422;
constexpr int kShadowAlpha = 130;
constexpr char32_t kSaveGlyph = Glyphs::save;
constexpr char32_t kDoneGlyph = Glyphs::checkCircle;

QLabel* glyphLabel(char32_t glyph, qreal size, QWidget* parent) {
    auto* label = new QLabel(ElementStyle::glyph(glyph), parent);
    label->setFont(ElementStyle::iconFont(size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* textLabel(const QString& text, qreal size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ElementStyle::font(size, weight));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    // A label inside a button takes the button's background role, and so
    // draws in ButtonText.
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The pending state: filled with the warm gradient, pressable. Its shadow
// is drawn by the button around it, in the room of its outer margin.
class PendingSave final : public QAbstractButton {
public:
    explicit PendingSave(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("save-action"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        QPainterPath path;
        path.addRoundedRect(box, kPendingRadius, kPendingRadius);
        QLinearGradient fill(box.topRight(), box.bottomLeft());
        fill.setColorAt(0, QColor::fromRgba(SaveActionButton::gradientStart));
        fill.setColorAt(1, QColor::fromRgba(SaveActionButton::gradientEnd));
        painter.fillPath(path, fill);
        int shade = 0;
        if (isDown())
            shade = 46;
        else if (hasFocus() || underMouse())
            shade = 28;
        if (shade) painter.fillPath(path, ElementStyle::withAlpha(Qt::white, shade));
    }
};

// A low elevation's shadow under `box`, in the gradient's deep colour.
void paintShadow(QPainter& painter, const QRectF& box) {
    painter.setPen(Qt::NoPen);
    for (int step = 3; step >= 1; --step) {
        QPainterPath path;
        const qreal grow = step * 0.6;
        path.addRoundedRect(box.adjusted(-grow, -grow + 1, grow, grow + 1), kPendingRadius + grow,
                            kPendingRadius + grow);
        painter.fillPath(path, ElementStyle::withAlpha(QColor::fromRgba(kShadow), kShadowAlpha / (step + 2)));
    }
}

// The settled state's box.
class SettledBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = SaveActionButton::settledColour();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSettledRadius, kSettledRadius);
        painter.fillPath(path, ElementStyle::withAlpha(colour, 22));
        painter.setPen(QPen(ElementStyle::withAlpha(colour, 70), 1));
        painter.drawPath(path);
    }
};
} // namespace

SaveActionButton::SaveActionButton(bool dirty, std::function<void()> onSave, const QString& pendingLabel,
                                   const QString& savedLabel, QWidget* parent)
    : QWidget(parent), dirty_(dirty), onSave_(std::move(onSave)), pending_(new QWidget(this)),
      settled_(new SettledBox(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pending_->setObjectName(QStringLiteral("dirty"));
    settled_->setObjectName(QStringLiteral("clean"));

    // Pending: glyph, label, Ctrl+S chip, pulsing dot.
    auto* button = new PendingSave(pending_);
    const QColor onAmber = pendingTextColour();
    auto* row = new QHBoxLayout(button);
    row->setSpacing(0);
    QLabel* glyph = glyphLabel(kSaveGlyph, 17, button);
    setTextColour(glyph, onAmber);
    row->addWidget(glyph);
    row->addSpacing(6);
    QLabel* label = textLabel(pendingLabel, 13, QFont::Bold, button);
    setTextColour(label, onAmber);
    row->addWidget(label);
    row->addSpacing(8);
    row->addWidget(new ShortcutHint(QStringLiteral("S"), false, onAmber, 10.5, button));
    auto* dot = new PulsingDot(QColor::fromRgba(dotColour), 8, button);
    // The dot's glow stands in the gap before it and in the margin after it.
    const int glow = (dot->sizeHint().width() - 8) / 2;
    row->addSpacing(std::max(0, 6 - glow));
    row->addWidget(dot);
    // Layout margins are not mirrored: the end is the left in a right-to-left row.
    row->setContentsMargins(14 - glow, 7, 14, 7);
    auto* pendingLayout = new QHBoxLayout(pending_);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    pendingLayout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (dirty_ && onSave_) onSave_();
    });

    // Settled: done glyph and label in green.
    auto* settledRow = new QHBoxLayout(settled_);
    settledRow->setContentsMargins(12, 6, 12, 6);
    settledRow->setSpacing(0);
    settledGlyph_ = glyphLabel(kDoneGlyph, 16, settled_);
    settledRow->addWidget(settledGlyph_);
    settledRow->addSpacing(6);
    settledText_ = textLabel(savedLabel, 12, QFont::Normal, settled_);
    settledRow->addWidget(settledText_);
    restyleSettled();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, &SaveActionButton::restyleSettled);

    pending_->setVisible(dirty_);
    settled_->setVisible(!dirty_);
    placeStates();
}

void SaveActionButton::paintEvent(QPaintEvent*) {
    if (pending_->isHidden()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pending_->graphicsEffect()))
        painter.setOpacity(effect->opacity());
    paintShadow(painter, QRectF(pending_->geometry()));
}

QColor SaveActionButton::settledColour() {
    return Database::themedAccent(QColor::fromRgba(0xFF81C784), QColor::fromRgba(0xFF388E3C));
}

QColor SaveActionButton::pendingTextColour() {
    return Database::onColor(QColor::fromRgba(gradientEnd));
}

void SaveActionButton::restyleSettled() {
    const QColor colour = settledColour();
    setTextColour(settledGlyph_, colour);
    setTextColour(settledText_, colour);
    settled_->update();
}

bool SaveActionButton::isFading() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

QSize SaveActionButton::sizeHint() const {
    return shownState()->sizeHint() + QSize(2 * kOuterX, 2 * kOuterY);
}

void SaveActionButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStates();
}

void SaveActionButton::placeStates() {
    // Each state at its own size, centred.
    const QRect inner = rect().adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY);
    for (QWidget* state : {pending_, settled_}) {
        const QSize size = state->sizeHint().boundedTo(inner.size().expandedTo(QSize(0, 0)));
        QRect box(QPoint(0, 0), size);
        box.moveCenter(inner.center());
        state->setGeometry(box);
    }
    update();
}

void SaveActionButton::setDirty(bool dirty) {
    if (dirty == dirty_) return;
    dirty_ = dirty;
    updateGeometry();
    placeStates();
    fadeTo(dirty ? pending_ : settled_, dirty ? settled_ : pending_);
}

void SaveActionButton::fadeTo(QWidget* incoming, QWidget* outgoing) {
    finishFade();
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->setDuration(fadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const qreal t = value.toReal();
            if (fadingIn_)
                if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(fadingIn_->graphicsEffect()))
                    effect->setOpacity(t);
            if (fadingOut_)
                if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(fadingOut_->graphicsEffect()))
                    effect->setOpacity(1 - t);
            update(); // the shadow follows the pending state's opacity
        });
        connect(fade_, &QVariantAnimation::finished, this, &SaveActionButton::finishFade);
    }
    fadingIn_ = incoming;
    fadingOut_ = outgoing;
    for (QWidget* state : {incoming, outgoing}) {
        auto* effect = new QGraphicsOpacityEffect(state);
        effect->setOpacity(state == incoming ? 0.0 : 1.0);
        state->setGraphicsEffect(effect);
        state->show();
    }
    // The state going away takes no input while it fades.
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents);
    incoming->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    incoming->raise();
    fade_->start();
}

void SaveActionButton::finishFade() {
    if (fade_ && fade_->state() == QAbstractAnimation::Running) fade_->stop();
    if (fadingOut_) {
        fadingOut_->hide();
        fadingOut_->setGraphicsEffect(nullptr);
        fadingOut_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    if (fadingIn_) fadingIn_->setGraphicsEffect(nullptr);
    fadingIn_ = nullptr;
    fadingOut_ = nullptr;
    update();
}

#include "moc_SaveActionButton.cpp"
