// The home arrangements' widths and elements: tile cards, header buttons,
// table rows, the table and columns arrangements.
#include "home/HomeLayouts.h"

#include "core/AmountText.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

bool dark() {
    return AppTheme::current().isDark();
}

// A title on at most `lines` lines, the last one cut with an ellipsis.
void drawLines(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int lines,
               Qt::LayoutDirection direction) {
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeading | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    int lastStart = 0;
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        lastStart = line.textStart();
        shown << text.mid(line.textStart(), line.textLength());
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    const QFontMetricsF metrics(font, painter.device());
    if (more && !shown.isEmpty())
        shown.last() = metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, box.width());
    painter.save();
    painter.setFont(font);
    painter.setLayoutDirection(direction);
    qreal y = box.top();
    for (const QString& line : shown) {
        painter.drawText(
            QRectF(box.left(), y, box.width(), metrics.height()),
            int(Qt::AlignVCenter | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
            line.trimmed());
        y += metrics.height();
    }
    painter.restore();
}

// Filled glyphs are drawn heavier: the font's fill axis is out of reach here.
int glyphWeight(bool filled) {
    return filled ? 700 : 400;
}

} // namespace

// ---------------------------------------------------------------- widths

qreal HomeWidths::homeTileWidth(qreal maxWidth, qreal spacing) {
    if (maxWidth >= 460 + spacing) return 185;
    const qreal half = (maxWidth - spacing) / 2;
    if (half >= 150) return std::clamp(half, 150.0, 230.0);
    return std::clamp(maxWidth, 0.0, 230.0);
}

HomeWidths::TableColumns HomeWidths::tableColumns(qreal width) {
    const int count = std::max(1, int((width + 12) / 248));
    return {count, count > 1 ? (width - 12.0 * (count - 1)) / count : width};
}

// ---------------------------------------------------------------- tile card

HomeTileCard::HomeTileCard(const HomeTileData& tile, QWidget* parent)
    : HomeButton(170, Lit::whileHoveredOrFocused, parent), tile_(tile) {
    setAccessibleName(tile.title);
    setText(tile.title);
    setMinimumHeight(112);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (tile_.onTap) tile_.onTap();
    });
}

void HomeTileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = highlight();
    const qreal scale = 1.0 + 0.035 * h;
    QRectF card = QRectF(rect()).adjusted(4, 4, -4, -6);
    const QPointF centre = card.center();
    painter.translate(centre.x(), centre.y() - 0.018 * card.height() * h);
    painter.scale(scale, scale);
    painter.translate(-centre.x(), -centre.y());
    // The shadow deepens with the elevation.
    QColor shadow = tile_.color;
    shadow.setAlpha(int(40 + 50 * h));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(card.translated(0, 2 + 3 * h), 18, 18);
    // The tile's colours deepened where its white title would not read.
    if (tile_.gradient) {
        QLinearGradient paint(card.topRight(), card.bottomLeft());
        paint.setColorAt(0, Database::fillUnder(tile_.gradient->first, Qt::white, 4.8));
        paint.setColorAt(1, Database::fillUnder(tile_.gradient->second, Qt::white, 4.8));
        painter.setBrush(paint);
    } else {
        painter.setBrush(Database::fillUnder(tile_.color, Qt::white, 4.8));
    }
    painter.drawRoundedRect(card, 18, 18);
    if (h > 0) {
        QLinearGradient sheen(card.topRight(), card.bottomLeft());
        sheen.setColorAt(0, QColor(255, 255, 255, int(70 * h)));
        sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
        painter.setBrush(sheen);
        painter.drawRoundedRect(card, 18, 18);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = card.adjusted(12, 12, -12, -12);
    const QRectF box(rtl ? inner.right() - 44 : inner.left(), inner.top(), 44, 44);
    painter.setBrush(QColor(255, 255, 255, int(48 + 30 * h)));
    painter.drawRoundedRect(box, 14, 14);
    ElementStyle::drawGlyph(painter, box, tile_.icon, 24, Qt::white, glyphWeight(tile_.filledIcon));
    painter.setPen(Qt::white);
    const QRectF titleBox(inner.left(), box.bottom() + 10, inner.width(), inner.bottom() - box.bottom() - 10);
    drawLines(painter, titleBox, tile_.title, ElementStyle::font(14, 700), 2, layoutDirection());
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 17, 17);
    }
}

// ---------------------------------------------------------------- header button

HeaderButton::HeaderButton(QWidget* content, std::function<void()> action, const QString& tooltip,
                           std::optional<int> width, QWidget* parent)
    : HomeButton(140, Lit::whileHoveredOrFocused, parent), content_(content), width_(width) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(width ? 0 : 10, 0, width ? 0 : 10, 0);
    row->addWidget(content, 0, Qt::AlignCenter);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(42);
    if (width) setFixedWidth(*width);
    if (action) connect(this, &QAbstractButton::clicked, this, std::move(action));
}

QSize HeaderButton::sizeHint() const {
    const QSize inner = layout() ? layout()->sizeHint() : QSize(42, 42);
    return {width_.value_or(inner.width()), 42};
}

void HeaderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isDark = dark();
    const qreal t = tint();
    const QColor amber(0xFF, 0xC1, 0x07);
    QColor base = isDark ? QColor(255, 255, 255, 18) : QColor(Qt::white);
    if (!isEnabled()) base.setAlpha(base.alpha() / 2);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawRoundedRect(box, 12, 12);
    if (t > 0) {
        painter.setBrush(ElementStyle::withAlpha(amber, int((isDark ? 70 : 90) * t)));
        painter.drawRoundedRect(box, 12, 12);
    }
    QColor border = isDark ? QColor(255, 255, 255, 0) : QColor(0, 0, 0, 14);
    if (t > 0) border = ElementStyle::withAlpha(amber, int((isDark ? 150 : 180) * t));
    painter.setPen(QPen(border, isFocusedNow() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 12, 12);
}

// ---------------------------------------------------------------- table row

HomeTableRow::HomeTableRow(const HomeTileData& tile, bool odd, QWidget* parent)
    : HomeButton(150, Lit::byLastEvent, parent), tile_(tile), odd_(odd) {
    setAccessibleName(tile.title);
    setText(tile.title);
    setFixedHeight(46);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (tile_.onTap) tile_.onTap();
    });
}

void HomeTableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isDark = dark();
    painter.setPen(Qt::NoPen);
    if (odd_) painter.fillRect(rect(), isDark ? QColor(255, 255, 255, 6) : QColor(0, 0, 0, 5));
    if (isHighlighted()) painter.fillRect(rect(), ElementStyle::withAlpha(tile_.color, isDark ? 60 : 30));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = QRectF(rect()).adjusted(12, 0, -12, 0);
    const QRectF box(rtl ? inner.right() - 30 : inner.left(), inner.center().y() - 15, 30, 30);
    if (tile_.gradient) {
        QLinearGradient paint(box.topRight(), box.bottomLeft());
        paint.setColorAt(0, tile_.gradient->first);
        paint.setColorAt(1, tile_.gradient->second);
        painter.setBrush(paint);
    } else {
        painter.setBrush(tile_.color);
    }
    painter.drawRoundedRect(box, 9, 9);
    ElementStyle::drawGlyph(painter, box, tile_.icon, 18, Qt::white, glyphWeight(tile_.filledIcon));
    const QRectF chevron(rtl ? inner.left() : inner.right() - 18, inner.center().y() - 9, 18, 18);
    painter.setOpacity(chevronOpacity());
    ElementStyle::drawGlyph(painter, chevron, rtl ? 0xE5CB : 0xE5CC, 18, AppTheme::current().text());
    painter.setOpacity(1);
    const QRectF title(rtl ? chevron.right() + 8 : box.right() + 10, inner.top(),
                       inner.width() - 30 - 18 - 18, inner.height());
    const QFont font = ElementStyle::font(14, isHighlighted() ? 700 : 400);
    painter.setFont(font);
    painter.setPen(AppTheme::current().text());
    const QString elided = QFontMetricsF(font).elidedText(tile_.title, Qt::ElideRight, title.width());
    painter.drawText(title, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), elided);
}

// ---------------------------------------------------------------- table

namespace {

// A section card of the table arrangement.
class TableCard final : public QWidget {
  public:
    explicit TableCard(const HomeSectionData& section) : section_(section) {
        setObjectName(QStringLiteral("tableCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(1, 46, 1, 1);
        column->setSpacing(0);
        for (int i = 0; i < section.tiles.size(); ++i) {
            if (i > 0) {
                auto* divider = new QWidget;
                divider->setObjectName(QStringLiteral("divider"));
                divider->setFixedHeight(1);
                divider->setAutoFillBackground(false);
                column->addWidget(divider);
                dividers_ << divider;
            }
            column->addWidget(new HomeTableRow(section.tiles[i], i % 2 == 1));
        }
        ElementStyle::followTheme(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool isDark = dark();
        const AppTheme& theme = AppTheme::current();
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(frame, 14, 14);
        painter.fillPath(outline, theme.surface());
        painter.save();
        painter.setClipPath(outline);
        painter.fillRect(QRectF(0, 0, width(), 46),
                         ElementStyle::withAlpha(section_.color(), isDark ? 70 : 36));
        for (QWidget* divider : dividers_)
            painter.fillRect(divider->geometry(), theme.outlineVariant());
        painter.restore();
        painter.setPen(QPen(theme.outlineVariant(), 1));
        painter.drawPath(outline);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF band(12, 0, width() - 24, 46);
        const QRectF icon(rtl ? band.right() - 22 : band.left(), band.center().y() - 11, 22, 22);
        ElementStyle::drawGlyph(painter, icon, section_.icon, 22,
                                isDark ? QColor(Qt::white) : section_.color());
        const QFont font = ElementStyle::font(15, 700);
        painter.setFont(font);
        painter.setPen(theme.text());
        const QString count = AmountText::localizeDigits(QString::number(section_.tiles.size()));
        const QRectF title = rtl ? QRectF(band.left() + 30, 0, band.width() - 60, 46)
                                 : QRectF(icon.right() + 8, 0, band.width() - 60, 46);
        painter.drawText(title, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)),
                         section_.title);
        painter.drawText(band, int(Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight)), count);
    }

  private:
    HomeSectionData section_;
    QList<QWidget*> dividers_;
};

// A section column of the columns arrangement.
class SectionColumn final : public QWidget {
  public:
    explicit SectionColumn(const HomeSectionData& section) : section_(section) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 28, 0, 0);
        column->setSpacing(12);
        for (const HomeTileData& tile : section.tiles)
            column->addWidget(new HomeTileCard(tile));
        ElementStyle::followTheme(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return layout()->sizeHint().height(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF bar(rtl ? width() - 4 : 0, 2, 4, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(section_.color());
        painter.drawRoundedRect(bar, 2, 2);
        const QFont font = ElementStyle::font(15, 700);
        painter.setFont(font);
        painter.setPen(AppTheme::current().text());
        const QRectF title(rtl ? 0 : 12, 0, width() - 12, 20);
        painter.drawText(title, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)),
                         QFontMetricsF(font).elidedText(section_.title, Qt::ElideRight, title.width()));
    }

  private:
    HomeSectionData section_;
};

} // namespace

HomeTableLayout::HomeTableLayout(const QList<HomeSectionData>& sections, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomeTableLayout"));
    auto* flow = new WrapLayout(this, 12, 12);
    flow->setItemWidth([](qreal available) { return HomeWidths::tableColumns(available).width; });
    flow->setContentsMargins(16, 8, 16, 24);
    for (const HomeSectionData& section : sections)
        flow->addWidget(new TableCard(section));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

HomeColumnsLayout::HomeColumnsLayout(const QList<HomeSectionData>& sections, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("HomeColumnsLayout"));
    auto* flow = new WrapLayout(this, 18, 22);
    flow->setItemWidth([](qreal available) { return HomeWidths::homeTileWidth(available, 18); });
    flow->setContentsMargins(16, 8, 16, 24);
    for (const HomeSectionData& section : sections)
        flow->addWidget(new SectionColumn(section));
}

#include "moc_HomeLayouts.cpp"
