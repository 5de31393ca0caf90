// The dock arrangement: its state (open, pinned, hovered and shown section,
// the close timer and the panel's animation) and its elements.
#include "home/HomeLayouts.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarHeight = 104;
constexpr qreal kIconSide = 52;

// The dock's translucent glass: the strip that holds the icons, and the
// panel of one section's tiles over its icon. `darkAlpha` and `lightAlpha`
// are the fill's in either theme.
class DockGlass final : public QWidget {
  public:
    DockGlass(const QString& name, int darkAlpha, int lightAlpha, qreal radius)
        : m_darkAlpha(darkAlpha), m_lightAlpha(lightAlpha), m_radius(radius) {
        setObjectName(name);
        ElementStyle::followTheme(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool isDark = AppTheme::current().isDark();
        painter.setPen(QPen(isDark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22), 1));
        painter.setBrush(isDark ? QColor(30, 31, 38, m_darkAlpha) : QColor(255, 255, 255, m_lightAlpha));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

  private:
    int m_darkAlpha;
    int m_lightAlpha;
    qreal m_radius;
};

} // namespace

// ---------------------------------------------------------------- icon

HomeDockIcon::HomeDockIcon(const HomeSectionData& section, QWidget* parent)
    : HomeButton(0, Lit::whileHoveredOrFocused, parent), colour_(section.color()), glyph_(section.icon),
      size_(new QVariantAnimation(this)) {
    setAccessibleName(section.title);
    setToolTip(section.title);
    size_->setDuration(140);
    size_->setEasingCurve(QEasingCurve::OutCubic);
    connect(size_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toReal();
        setFixedSize(sizeHint());
        update();
    });
    setFixedSize(sizeHint());
}

QSize HomeDockIcon::sizeHint() const {
    const int side = int(std::ceil(kIconSide * shown_));
    return {side + 10, side + 4 + 5 + 6};
}

void HomeDockIcon::setScale(qreal scale) {
    if (qFuzzyCompare(scale, target_)) return;
    target_ = scale;
    size_->stop();
    size_->setStartValue(shown_);
    size_->setEndValue(scale);
    size_->start();
}

void HomeDockIcon::setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    update();
}

void HomeDockIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = kIconSide * shown_;
    const QRectF square((width() - side) / 2, height() - 6 - 5 - 4 - side, side, side);
    const qreal radius = side * 0.26;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(colour_, 70));
    painter.drawRoundedRect(square.translated(0, 2 * shown_), radius, radius);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    const QColor top = QColor::fromRgbF(colour_.redF() + (1 - colour_.redF()) * 0.18,
                                        colour_.greenF() + (1 - colour_.greenF()) * 0.18,
                                        colour_.blueF() + (1 - colour_.blueF()) * 0.18);
    fill.setColorAt(0, top);
    fill.setColorAt(1, colour_);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, radius, radius);
    ElementStyle::drawGlyph(painter, square, glyph_, side * 0.5, Qt::white, 700);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppTheme::current().primary(), 2));
        painter.drawRoundedRect(square.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
    if (open_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::current().text());
        painter.drawEllipse(QRectF(width() / 2.0 - 2.5, square.bottom() + 4, 5, 5));
    }
}

// ---------------------------------------------------------------- dock

HomeDock::HomeDock(const QList<HomeSectionData>& sections, QWidget* parent)
    : QWidget(parent), sections_(sections), closeTimer_(new QTimer(this)),
      panel_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("HomeDock"));
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(kCloseDelayMs);
    connect(closeTimer_, &QTimer::timeout, this, &HomeDock::closeTimerFired);
    panel_->setStartValue(0.0);
    panel_->setEndValue(1.0);
    connect(panel_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (panelFade_) panelFade_->setOpacity(value.toReal());
    });
    connect(panel_, &QVariantAnimation::finished, this, [this] {
        if (panel_->direction() != QAbstractAnimation::Backward) return;
        shownIndex_.reset();
        if (panelWidget_) panelWidget_->hide();
        updateMask();
    });

    auto* bar = new DockGlass(QStringLiteral("dockBar"), 215, 200, 24);
    bar->setParent(this);
    barFrame_ = bar;
    barFrame_->installEventFilter(this);
    barScroll_ = new QScrollArea(barFrame_);
    barScroll_->setFrameShape(QFrame::NoFrame);
    barScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    barScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll_->setWidgetResizable(true);
    barScroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* row = new QWidget;
    auto* icons = new QHBoxLayout(row);
    icons->setContentsMargins(8, 0, 8, 0);
    icons->setSpacing(0);
    icons->addStretch(1);
    for (int i = 0; i < sections_.size(); ++i) {
        auto* icon = new HomeDockIcon(sections_[i]);
        icon->setObjectName(QStringLiteral("dockIcon%1").arg(i));
        icon->installEventFilter(this);
        connect(icon, &QAbstractButton::clicked, this, [this, i] { _toggle(i); });
        icons->addWidget(icon, 0, Qt::AlignBottom);
        icons_ << icon;
    }
    icons->addStretch(1);
    barScroll_->setWidget(row);

    auto* panel = new DockGlass(QStringLiteral("dockPanel"), 235, 235, 20);
    panel->setParent(this);
    panelWidget_ = panel;
    panelWidget_->installEventFilter(this);
    panelFade_ = new QGraphicsOpacityEffect(panelWidget_);
    panelFade_->setOpacity(0);
    panelWidget_->setGraphicsEffect(panelFade_);
    panelWidget_->hide();

    setVisible(!sections_.isEmpty());
    updateMask();
}

HomeDock::~HomeDock() = default;

qreal HomeDock::scaleFor(int index, std::optional<int> hovered) {
    if (!hovered) return 1.0;
    switch (std::abs(index - *hovered)) {
    case 0:
        return 1.45;
    case 1:
        return 1.2;
    case 2:
        return 1.06;
    default:
        return 1.0;
    }
}

qreal HomeDock::panelLeft(qreal centre, qreal width) {
    return std::clamp(centre - kPanelWidth / 2.0, 8.0, std::max(8.0, width - 217));
}

qreal HomeDock::_iconCentre(int index) const {
    HomeDockIcon* icon = icons_.value(index);
    if (!icon || !icon->isVisible() || icon->width() <= 0) return width() / 2.0;
    return icon->mapTo(this, QPointF(icon->width() / 2.0, 0)).x();
}

void HomeDock::_openByHover(int index) {
    closeTimer_->stop();
    hoveredIndex_ = index;
    updateIcons();
    if (pinned_) return;
    _show(index);
}

void HomeDock::_toggle(int index) {
    if (openIndex_ == index && pinned_) {
        close();
        return;
    }
    pinned_ = true;
    _show(index);
}

void HomeDock::_show(int index) {
    closeTimer_->stop();
    openIndex_ = index;
    shownIndex_ = index;
    rebuildPanel();
    panelWidget_->show();
    placePanel();
    panelWidget_->raise();
    if (panel_->direction() != QAbstractAnimation::Forward ||
        panel_->state() != QAbstractAnimation::Running) {
        const qreal from = panelFade_->opacity();
        panel_->stop();
        panel_->setDirection(QAbstractAnimation::Forward);
        panel_->setDuration(210);
        panel_->setEasingCurve(QEasingCurve::OutCubic);
        panel_->start();
        // From where a closing panel stood.
        panel_->setCurrentTime(int(210 * from));
    }
    updateIcons();
    updateMask();
}

void HomeDock::close() {
    closeTimer_->stop();
    const bool wasOpen = openIndex_.has_value();
    openIndex_.reset();
    pinned_ = false;
    updateIcons();
    if (wasOpen && shownIndex_) {
        panel_->stop();
        panel_->setDirection(QAbstractAnimation::Backward);
        panel_->setDuration(140);
        panel_->setEasingCurve(QEasingCurve::InCubic);
        panel_->start();
        panel_->setCurrentTime(int(140 * panelFade_->opacity()));
    }
    updateMask();
}

void HomeDock::_leave() {
    closeTimer_->start();
}

void HomeDock::_keepOpen() {
    closeTimer_->stop();
}

void HomeDock::closeTimerFired() {
    if (!isVisible()) return;
    hoveredIndex_.reset();
    updateIcons();
    if (!pinned_ && openIndex_) close();
}

void HomeDock::updateIcons() {
    for (int i = 0; i < icons_.size(); ++i) {
        icons_[i]->setScale(scaleOf(i));
        icons_[i]->setOpen(openIndex_ == i);
    }
}

void HomeDock::rebuildPanel() {
    if (panelBuiltFor_ == shownIndex_) return;
    panelBuiltFor_ = shownIndex_;
    delete panelWidget_->layout();
    for (QWidget* child : panelWidget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    const HomeSectionData& section = sections_[*shownIndex_];
    auto* column = new QVBoxLayout(panelWidget_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* heading = new QWidget;
    heading->setFixedHeight(28);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addStretch(1);
    auto* icon = new QLabel(ElementStyle::glyph(section.icon));
    icon->setFont(ElementStyle::iconFont(20));
    QPalette tint = icon->palette();
    tint.setColor(QPalette::WindowText, section.color());
    icon->setPalette(tint);
    headingRow->addWidget(icon);
    auto* title = new QLabel(section.title);
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setFont(ElementStyle::font(15, 700));
    headingRow->addWidget(title);
    headingRow->addStretch(1);
    column->addWidget(heading);
    panelScroll_ = new QScrollArea;
    panelScroll_->setFrameShape(QFrame::NoFrame);
    panelScroll_->setWidgetResizable(true);
    panelScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar would narrow the tiles; the wheel and the keys still scroll.
    panelScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget;
    auto* tiles = new QVBoxLayout(list);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(10);
    tiles->addStretch(1);
    // The first tile lowest, nearest the dock.
    for (int k = int(section.tiles.size()) - 1; k >= 0; --k) {
        HomeTileData tile = section.tiles[k];
        std::function<void()> tap = tile.onTap;
        tile.onTap = [this, tap] {
            close();
            if (tap) tap();
        };
        auto* card = new HomeTileCard(tile);
        card->setFixedWidth(185);
        tiles->addWidget(card, 0, Qt::AlignHCenter);
    }
    panelScroll_->setWidget(list);
    column->addWidget(panelScroll_, 1);
}

void HomeDock::placeBar() {
    QWidget* row = barScroll_->widget();
    const int content = row ? row->sizeHint().width() : 0;
    const int barWidth = std::min(content + 4, std::max(0, width() - 24));
    barFrame_->setGeometry((width() - barWidth) / 2, height() - 10 - kBarHeight, barWidth, kBarHeight);
    barScroll_->setGeometry(2, 2, barWidth - 4, kBarHeight - 4);
}

void HomeDock::placePanel() {
    if (!shownIndex_ || !panelWidget_->isVisible()) return;
    const qreal centre = _iconCentre(*shownIndex_);
    const qreal left = panelLeft(centre, width());
    HomeDockIcon* icon = icons_.value(*shownIndex_);
    const qreal iconBottom =
        icon && icon->isVisible() ? icon->mapTo(this, QPointF(0, icon->height())).y() : height() - 10.0;
    const qreal maxHeight = std::max(120.0, height() - 132.4);
    // The whole list when it fits; beyond that it scrolls.
    const QWidget* list = panelScroll_ ? panelScroll_->widget() : nullptr;
    const int wanted = 12 + 28 + 10 + (list ? list->sizeHint().height() : 0) + 12;
    const qreal h = std::min<qreal>(wanted, maxHeight);
    const qreal bottom = iconBottom - 101.4;
    panelWidget_->setGeometry(QRectF(left, std::max(0.0, bottom - h), kPanelWidth, h).toRect());
    if (panelScroll_)
        panelScroll_->verticalScrollBar()->setValue(panelScroll_->verticalScrollBar()->maximum());
}

void HomeDock::updateMask() {
    if (sections_.isEmpty()) return;
    QRegion region = barFrame_->geometry();
    if (panelWidget_->isVisible()) region += panelWidget_->geometry();
    if (pinned_) region = QRegion(rect());
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

void HomeDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
    placePanel();
    updateMask();
}

void HomeDock::mousePressEvent(QMouseEvent* event) {
    // Only the outside layer of a pinned panel reaches here.
    if (pinned_) {
        close();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HomeDock::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && openIndex_) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HomeDock::eventFilter(QObject* watched, QEvent* event) {
    const int index = icons_.indexOf(qobject_cast<HomeDockIcon*>(watched));
    if (index >= 0) {
        if (event->type() == QEvent::Enter) _openByHover(index);
        if (event->type() == QEvent::FocusIn) {
            hoveredIndex_ = index;
            updateIcons();
        }
        // The bar's layout moves icons as their neighbours grow: the panel
        // follows the move as well as the resize.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
            event->type() == QEvent::Move)
            placePanel();
    } else if (watched == barFrame_ || watched == panelWidget_) {
        if (event->type() == QEvent::Enter) _keepOpen();
        if (event->type() == QEvent::Leave) _leave();
    }
    return QWidget::eventFilter(watched, event);
}

void HomeDock::hideEvent(QHideEvent* event) {
    closeTimer_->stop();
    QWidget::hideEvent(event);
}
