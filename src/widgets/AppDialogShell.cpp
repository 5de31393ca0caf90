#include "widgets/AppDialogShell.h"

#include "widgets/AccentFormTheme.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace {
constexpr int kHeaderPadX = 20, kHeaderPadTop = 16, kHeaderPadBottom = 14;
constexpr int kBodyPadX = 20, kBodyPadY = 16;
constexpr int kActionsPadX = 16, kActionsPadBottom = 14;
constexpr int kActionGap = 8;
constexpr int kHeaderTint = 22;
constexpr int kHeaderLine = 90;

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

int verticalMargins(const QLayout* layout) {
    const QMargins m = layout->contentsMargins();
    return m.top() + m.bottom();
}

int horizontalMargins(const QLayout* layout) {
    const QMargins m = layout->contentsMargins();
    return m.left() + m.right();
}

QString textButtonStyle(const QColor& colour) {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " border-radius: 20px; padding: 0 14px; min-height: 40px; }"
                          "QPushButton:hover, QPushButton:focus { background: %2; }"
                          // The fill marks the focus; the base style's frame would sit on the label.
                          "QPushButton { outline: none; }"
                          "QPushButton:pressed { background: %3; }")
        .arg(css(colour), css(ElementStyle::withAlpha(colour, 22)), css(ElementStyle::withAlpha(colour, 40)));
}

// A scroller that asks for the height its content needs at its width, so
// that the card's column gives it that much when there is room.
class BodyScroll final : public QScrollArea {
public:
    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        const int width = std::max(viewport()->width(), 1);
        const int height =
            content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return {content->sizeHint().width(), height};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        settleBar();
        QScrollArea::resizeEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) settleBar();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // A bar shown once narrows the content, which then wraps taller and
    // keeps the bar although the card has since grown to the content's full
    // height: the bar shows only while the content at full width is taller
    // than the room.
    void settleBar() {
        const QWidget* content = widget();
        if (!content) return;
        const QSize room = maximumViewportSize();
        const int needed =
            content->hasHeightForWidth() ? content->heightForWidth(room.width()) : content->sizeHint().height();
        const Qt::ScrollBarPolicy policy = needed > room.height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    }
};

// The actions on one line at the end side when they fit the card's width;
// otherwise one over another, each as wide as the card, so that no label is
// cut. The last action (the main one) stands on top then.
class ActionRow final : public QWidget {
public:
    explicit ActionRow(const QList<QWidget*>& actions) : m_actions(actions) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget* action : actions) action->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        int height = 0;
        if (fitsOnOneLine(width)) {
            for (const QWidget* action : shown()) height = std::max(height, action->sizeHint().height());
        } else {
            for (const QWidget* action : shown()) height += action->sizeHint().height();
            height += kActionGap * int(std::max<qsizetype>(shown().size() - 1, 0));
        }
        return height + kActionsPadBottom;
    }
    QSize sizeHint() const override { return {lineWidth(), heightForWidth(lineWidth())}; }
    QSize minimumSizeHint() const override {
        int widest = 0;
        for (const QWidget* action : shown()) widest = std::max(widest, action->sizeHint().width());
        return {widest + 2 * kActionsPadX, heightForWidth(widest + 2 * kActionsPadX)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    int lineWidth() const {
        int width = 2 * kActionsPadX + kActionGap * int(std::max<qsizetype>(shown().size() - 1, 0));
        for (const QWidget* action : shown()) width += action->sizeHint().width();
        return width;
    }
    bool fitsOnOneLine(int width) const { return lineWidth() <= width; }
    void place() {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (fitsOnOneLine(width())) {
            int lineHeight = 0;
            for (const QWidget* action : shown())
                lineHeight = std::max(lineHeight, action->sizeHint().height());
            // From the end side inwards: the last action stands at the end.
            int end = kActionsPadX;
            const QList<QWidget*> actions = shown();
            for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
                const QSize size = (*it)->sizeHint();
                const int x = rtl ? end : width() - end - size.width();
                (*it)->setGeometry(x, (lineHeight - size.height()) / 2, size.width(), size.height());
                end += size.width() + kActionGap;
            }
            return;
        }
        int y = 0;
        const QList<QWidget*> actions = shown();
        for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
            const int height = (*it)->sizeHint().height();
            (*it)->setGeometry(kActionsPadX, y, width() - 2 * kActionsPadX, height);
            y += height + kActionGap;
        }
    }

    // The actions not hidden by their dialog (before the card shows, every
    // child is hidden without being hidden on purpose).
    QList<QWidget*> shown() const {
        QList<QWidget*> out;
        for (QWidget* action : m_actions)
            if (!(action->isHidden() && action->testAttribute(Qt::WA_WState_ExplicitShowHide))) out << action;
        return out;
    }

    QList<QWidget*> m_actions;
};

int heightAt(const QWidget* widget, int width) {
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}
} // namespace

QPushButton* AppDialogShell::textButton(const QString& label, const QColor& colour) {
    auto* button = new QPushButton(label);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ElementStyle::font(14, QFont::Medium));
    button->setStyleSheet(textButtonStyle(colour));
    button->ensurePolished(); // its size follows the style sheet from the start
    return button;
}

QPushButton* AppDialogShell::filledButton(const QString& label, const QColor& designColour) {
    auto* button = new QPushButton(label);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ElementStyle::font(14, QFont::Medium));
    const QColor text = Database::onColor(designColour);
    const QColor colour = Database::fillUnder(designColour, text);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                       " border-radius: 20px; padding: 0 24px; min-height: 40px; }"
                       "QPushButton:hover, QPushButton:focus { background: %3; }"
                       "QPushButton { outline: none; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(css(text), css(colour), css(colour.lighter(112)), css(colour.darker(112))));
    button->ensurePolished();
    return button;
}

AppDialogShell::AppDialogShell(char32_t icon, const QString& title, const QColor& accent, QWidget* body,
                               const Options& options, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_header(new QWidget), m_title(new TextBlock(title)),
      m_scroll(new BodyScroll), m_body(body), m_actions(options.actions) {
    setLayoutDirection(Qt::RightToLeft);
    setMaximumWidth(options.maxWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ElementStyle::followTheme(this);

    // Fields inside take the accent: selection and focus border. The card
    // places this one child itself, so that its own height for a width is
    // the one its holders use.
    auto* inner = new QWidget;
    m_form = new AccentFormTheme(accent, inner, this);

    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(kHeaderPadX, kHeaderPadTop, kHeaderPadX, kHeaderPadBottom);
    headerRow->setSpacing(12);
    headerRow->addWidget(
        new IconBox(icon, accent, {.box = 40, .glyphSize = 22, .tintAlpha = 36, .radius = 12, .weight = 400}),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title->setTextFont(ElementStyle::font(15, QFont::Bold));
    m_title->setColor(accent);
    titles->addStretch();
    titles->addWidget(m_title);
    if (!options.subtitle.isEmpty()) {
        auto* subtitle = new TextBlock(options.subtitle);
        subtitle->setTextFont(ElementStyle::font(11));
        subtitle->setColor(QColor::fromRgba(kSubtitleGrey));
        titles->addWidget(subtitle);
    }
    titles->addStretch();
    headerRow->addLayout(titles, 1);
    column->addWidget(m_header);

    // The body scrolls when it is taller than the room left.
    auto* padded = new QWidget;
    auto* bodyColumn = new QVBoxLayout(padded);
    bodyColumn->setContentsMargins(kBodyPadX, kBodyPadY, kBodyPadX, kBodyPadY);
    bodyColumn->addWidget(body);
    m_scroll->setWidget(padded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    padded->setAutoFillBackground(false);
    // A line the body shows later (a refusal under the fields) makes the card
    // taller, not the body scroll: the scroll area keeps its content's
    // requests to itself.
    padded->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    if (!m_actions.isEmpty()) {
        for (QWidget* action : std::as_const(m_actions)) {
            // Text buttons take the accent.
            if (auto* button = qobject_cast<QPushButton*>(action);
                button && button->isFlat() && !button->property(kOwnColourProperty).toBool()) {
                button->setStyleSheet(textButtonStyle(accent));
                button->ensurePolished();
            }
        }
        m_actionRow = new ActionRow(m_actions);
        column->addWidget(m_actionRow);
    }
}

int AppDialogShell::heightForWidth(int width) const {
    const QWidget* padded = m_scroll->widget();
    const int bodyWidth = width - horizontalMargins(padded->layout());
    int height = heightAt(m_header, width) + heightAt(m_body, bodyWidth) + verticalMargins(padded->layout());
    if (m_actionRow) height += heightAt(m_actionRow, width);
    return height;
}

QSize AppDialogShell::sizeHint() const {
    return {maximumWidth(), heightForWidth(maximumWidth())};
}

QSize AppDialogShell::minimumSizeHint() const {
    return m_form->minimumSizeHint();
}

void AppDialogShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_form->setGeometry(rect());
}

bool AppDialogShell::event(QEvent* event) {
    // The content changed its needs: so do the card's.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
}

bool AppDialogShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest) {
        m_scroll->updateGeometry();
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::eventFilter(watched, event);
}

void AppDialogShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(card, AppTheme::current().surface());
    painter.setClipPath(card);
    const QRectF header(m_header->mapTo(this, QPoint(0, 0)), m_header->size());
    painter.fillRect(header, ElementStyle::withAlpha(m_accent, kHeaderTint));
    painter.fillRect(QRectF(header.left(), header.bottom() - 1, header.width(), 1.5),
                     ElementStyle::withAlpha(m_accent, kHeaderLine));
}

#include "moc_AppDialogShell.cpp"
