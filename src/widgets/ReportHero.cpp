#include "widgets/ReportHero.h"

#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
const QString kFigureFamily = QStringLiteral("IRANSansXBoldFaNum");
constexpr qreal kUnitGap = 6;

// The signed amount and its unit on one baseline, at the start; shrunk as a
// whole when the room is narrower than it.
class HeroFigure final : public QWidget {
  public:
    HeroFigure(double value, const QString& unit, const QColor& colour)
        : m_value(ReportUi::roundAmount(value)), m_unit(unit), m_colour(colour) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        build(1.0);
        m_natural = QSizeF(m_amount->sizeHint().width() + unitWidth(1.0), m_amount->sizeHint().height());
    }

    SignedAmount* amount() const { return m_amount; }
    qreal scale() const { return m_scale; }

    QSize sizeHint() const override {
        return QSize(int(std::ceil(m_natural.width())), int(std::ceil(m_natural.height())));
    }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const qreal scale = width() >= m_natural.width() ? 1.0 : std::max(width() / m_natural.width(), 0.2);
        if (std::abs(scale - m_scale) > 0.005) build(scale);
        // The figure's fonts do not shrink in exact proportion (whole-pixel
        // widths, hinting): a figure scaled by the ratio alone can still be
        // wider than its room, and its unit is cut at the edge.
        for (int step = 0; step < 20 && shownWidth() > width() && m_scale > 0.2; ++step)
            build(std::max(m_scale * 0.98, 0.2));
        place();
    }

    void paintEvent(QPaintEvent*) override {
        if (m_unit.isEmpty()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ElementStyle::drawRun(painter, unitRect().left(), baseline(), m_unit, unitFont(m_scale),
                              Database::textInk(Database::mutedText()), layoutDirection());
    }

  public:
    // After the amount in reading order: to its left in right to left.
    QRectF unitRect() const {
        if (m_unit.isEmpty()) return {};
        const QFont font = unitFont(m_scale);
        const QRect amount = m_amount->geometry();
        const qreal width = ElementStyle::advance(m_unit, font);
        const qreal left = layoutDirection() == Qt::RightToLeft ? amount.left() - kUnitGap * m_scale - width
                                                                : amount.right() + 1 + kUnitGap * m_scale;
        const QFontMetricsF metrics(font);
        return {left, baseline() - metrics.ascent(), width, metrics.height()};
    }

  private:
    static QFont unitFont(qreal scale) { return ElementStyle::font(kUnitSizeFor(scale)); }
    static qreal kUnitSizeFor(qreal scale) { return ReportHero::kUnitSize * scale; }

    qreal shownWidth() const { return m_amount->sizeHint().width() + unitWidth(m_scale); }

    qreal unitWidth(qreal scale) const {
        return m_unit.isEmpty() ? 0 : kUnitGap * scale + ElementStyle::advance(m_unit, unitFont(scale));
    }

    qreal baseline() const {
        return m_amount->geometry().top() + m_amount->numberRect().top() +
               QFontMetricsF(m_amount->numberFont()).ascent();
    }

    void build(qreal scale) {
        m_scale = scale;
        delete m_amount;
        const QFont font =
            ElementStyle::designFont(kFigureFamily, ReportHero::kFigureSize * scale, QFont::Bold);
        m_amount = new SignedAmount(m_value, {.font = font, .colour = m_colour}, false, this);
        m_amount->show();
    }

    void place() {
        const QSize size = m_amount->sizeHint();
        const int y = (height() - size.height()) / 2;
        const int x = layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0;
        m_amount->setGeometry(x, y, size.width(), size.height());
        update();
    }

    double m_value;
    QString m_unit;
    QColor m_colour;
    SignedAmount* m_amount = nullptr;
    qreal m_scale = 1;
    QSizeF m_natural;
};
} // namespace

ReportHero::ReportHero(char32_t icon, const QString& caption, double value, const QString& unit,
                       const QColor& colour, const QString& note, QWidget* extra, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_figure(new HeroFigure(value, unit, colour)),
      m_note(new TextBlock(note)) {
    ElementStyle::followTheme(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18 + ReportUi::kGapAfter);
    row->setSpacing(16);
    row->addWidget(
        new IconBox(icon, colour, {.box = 58, .glyphSize = 32, .tintAlpha = 40, .radius = 16, .weight = 400}),
        0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* captionText = new TextBlock(caption);
    captionText->setTextFont(ElementStyle::font(13.5, QFont::Bold));
    captionText->setColor(colour);
    column->addWidget(captionText);
    column->addWidget(m_figure);
    m_note->setTextFont(ElementStyle::font(11.5));
    m_note->setPaint([](const QRectF&) { return QBrush(Database::mutedText()); });
    // An empty note keeps its line.
    m_note->setMinimumHeight(QFontMetrics(ElementStyle::font(11.5)).height());
    column->addWidget(m_note);
    row->addLayout(column, 1);
    if (extra) row->addWidget(extra, 0, Qt::AlignVCenter);
}

SignedAmount* ReportHero::amount() const {
    return static_cast<HeroFigure*>(m_figure)->amount();
}

qreal ReportHero::figureScale() const {
    return static_cast<HeroFigure*>(m_figure)->scale();
}

QRectF ReportHero::unitRect() const {
    const QRectF inFigure = static_cast<HeroFigure*>(m_figure)->unitRect();
    return inFigure.isNull() ? inFigure : inFigure.translated(m_figure->mapTo(this, QPoint()));
}

QRect ReportHero::figureRoom() const {
    return QRect(m_figure->mapTo(this, QPoint()), m_figure->size());
}

QRectF ReportHero::frame() const {
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - ReportUi::kGapAfter);
}

void ReportHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = frame();
    // Strongest at the top start corner, fading towards the bottom end one.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QLinearGradient wash(rtl ? box.topRight() : box.topLeft(), rtl ? box.bottomLeft() : box.bottomRight());
    wash.setColorAt(0, ElementStyle::withAlpha(m_colour, 56));
    wash.setColorAt(1, ElementStyle::withAlpha(m_colour, 12));
    painter.setPen(QPen(ElementStyle::withAlpha(m_colour, 110), 1));
    painter.setBrush(wash);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

#include "moc_ReportHero.cpp"
