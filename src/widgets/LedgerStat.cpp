#include "widgets/LedgerStat.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerUi.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <cmath>

namespace {
constexpr int kMaxWalk = 40;
constexpr int kMaxWeightSearch = 6;

// Wide form.
constexpr qreal kWidePadX = 12, kWidePadY = 10;
constexpr qreal kWideBox = 30, kWideIcon = 17, kWideGap = 10;
constexpr qreal kWideScale = 16;
// Phone form.
constexpr qreal kPhonePadX = 10, kPhonePadY = 8;
constexpr qreal kLabelLine = 22, kFigureLine = 24, kLineGap = 2;
constexpr qreal kPhoneBox = 22, kPhoneIcon = 13, kPhoneGap = 6;
constexpr qreal kPhoneScale = 15;

// The value's pixel size at scale x.
qreal valueSizeAt(qreal x) {
    return x + 1.5;
}
qreal unitSizeAt(qreal x) {
    return 0.68 * x;
}

// The parts of a figure drawn at scale x, in its natural size.
struct Figure {
    QFont valueFont, unitFont;
    qreal value = 0, gap = 0, unit = 0;
    qreal width = 0, height = 0, ascent = 0;
};

// The figure as every other figure of the program writes it: its "-" or
// "+" straight before the number.
QString signedValue(int sign, const QString& value) {
    return sign < 0 ? QLatin1Char('-') + value : sign > 0 ? QLatin1Char('+') + value : value;
}

Figure figureAt(qreal x, const QString& value, const QString& unit) {
    Figure f;
    f.valueFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), valueSizeAt(x), QFont::Bold);
    f.unitFont = ElementStyle::font(unitSizeAt(x));
    f.value = ElementStyle::advance(value, f.valueFont);
    if (!unit.isEmpty()) {
        f.gap = 0.35 * x;
        f.unit = ElementStyle::advance(unit, f.unitFont);
    }
    const QFontMetricsF metrics(f.valueFont);
    f.width = f.value + f.gap + f.unit;
    f.height = metrics.height();
    f.ascent = metrics.ascent();
    return f;
}

// How far a figure is scaled down to fit `space`: never up.
qreal fitOf(const Figure& f, const QSizeF& space) {
    return std::min({1.0, f.width > 0 ? space.width() / f.width : 1.0, space.height() / f.height});
}

// The phone form's figure line: as tall as the figure's font needs, so that
// a figure is only ever shrunk to fit its width.
qreal phoneFigureLine() {
    return std::max(kFigureLine, std::ceil(figureAt(kPhoneScale, QStringLiteral("0"), QString()).height));
}

QFont wideLabelFont() {
    return ElementStyle::font(10.5);
}
QFont phoneLabelFont() {
    return ElementStyle::font(10);
}

int horizontalInset(const QWidget* widget) {
    QMargins margins = widget->contentsMargins();
    if (const QLayout* layout = widget->layout()) margins += layout->contentsMargins();
    return margins.left() + margins.right();
}

// The only child element of a widget, or null.
const QWidget* singleContent(const QWidget* widget) {
    const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QWidget* only = nullptr;
    for (const QWidget* child : children) {
        if (child->isWindow()) continue;
        if (only) return nullptr;
        only = child;
    }
    return only;
}

// The card a child of a wrap container holds, alone or through wrappers.
const LedgerStat* cardIn(const QWidget* child) {
    const QWidget* element = child;
    for (int i = 0; element && i < kMaxWeightSearch; ++i) {
        if (const auto* card = qobject_cast<const LedgerStat*>(element)) return card;
        element = singleContent(element);
    }
    return nullptr;
}

double weightOf(const QWidget* child) {
    const LedgerStat* card = cardIn(child);
    return card ? card->weight() : 1.0;
}
} // namespace

LedgerStat::LedgerStat(const QString& label, const QString& value, const QString& unit, char32_t icon,
                       const QColor& colour, int sign, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_unit(unit), m_icon(icon), m_colour(colour),
      m_sign(sign) {
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ElementStyle::followTheme(this);
    watchSurroundings();
}

// ----------------------------------------------------------------------------
// Where the card stands.

LedgerStat::Place LedgerStat::place() const {
    Place found;
    const QWidget* current = this;
    int inset = 0;
    int passed = 0;
    while (!current->isWindow() && current->parentWidget()) {
        const QWidget* parent = current->parentWidget();
        if (const WrapLayout* wrap = WrapLayout::of(parent)) {
            found.wrap = wrap;
            found.child = current;
            found.available = std::max(parent->contentsRect().width() - wrap->contentsMargins().left() -
                                           wrap->contentsMargins().right() - inset,
                                       0);
            return found;
        }
        if (++passed >= kMaxWalk) break;
        inset += horizontalInset(parent);
        current = parent;
    }
    // Outside any wrap container: the width its own parent offers.
    if (const QWidget* parent = parentWidget(); parent && !isWindow())
        found.available = std::max(parent->contentsRect().width() -
                                       (parent->layout() ? parent->layout()->contentsMargins().left() +
                                                               parent->layout()->contentsMargins().right()
                                                         : 0),
                                   0);
    return found;
}

bool LedgerStat::widthUnbounded() const {
    if (isWindow() || !parentWidget()) return true;
    for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* viewport = w->parentWidget();
        const auto* area =
            viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
        if (!area || area->viewport() != viewport ||
            area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        // Sideways only: with a scrollbar, or keeping its content's own width
        // (scrolled by other means, such as edge arrows).
        const auto* plain = qobject_cast<const QScrollArea*>(area);
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
            (plain && !plain->widgetResizable()))
            return true;
    }
    return false;
}

LedgerStat::Form LedgerStat::form() const {
    if (!LedgerUi::isPhoneWidth(this) || widthUnbounded()) return Form::wide;
    return place().available >= 0 ? Form::phone : Form::wide;
}

LedgerStat::Share LedgerStat::share() const {
    Share result;
    const Place where = place();
    if (!where.wrap) return result;
    result.spacing = where.wrap->spacing();
    const int count = where.wrap->count();
    const int index = where.wrap->indexOf(const_cast<QWidget*>(where.child));
    if (index < 0 || count > 6) return result;

    QList<const QWidget*> children;
    for (int i = 0; i < count; ++i) children << where.wrap->itemAt(i)->widget();
    QList<bool> alone(count, false);
    bool anyAlone = false;
    const auto shareOf = [&](int at) {
        Share share = result;
        if (alone[at]) {
            share.share = 1.0;
            share.rowSize = 1;
            return share;
        }
        // Runs of n counted from the first card, or, once some cards stand
        // alone, from the first card after the last such card before this one.
        int from = 0, to = count;
        if (anyAlone) {
            from = at;
            while (from > 0 && !alone[from - 1]) --from;
            to = at + 1;
            while (to < count && !alone[to]) ++to;
        }
        const int cards = to - from;
        const int n = cards == 4 ? 2 : anyAlone ? std::min(3, cards) : 3;
        const int start = at - (at - from) % n;
        const int length = std::min(n, to - start);
        double sum = n - length; // each missing slot weighs 1
        for (int i = start; i < start + length; ++i)
            sum += children[i] ? weightOf(children[i]) : 1.0;
        share.rowSize = n;
        share.share = weightOf(children[at]) / sum;
        return share;
    };
    // The cards whose figures do not read in their shares stand alone; the
    // others share again, until none more must.
    for (int pass = 0; pass < count; ++pass) {
        QList<int> more;
        for (int i = 0; i < count; ++i) {
            const LedgerStat* card = alone[i] || !children[i] ? nullptr : cardIn(children[i]);
            if (!card) continue;
            const int available = card == this ? where.available : card->place().available;
            if (available >= kShareFrom && !card->figureReadsAt(sharedWidth(shareOf(i), available))) more << i;
        }
        if (more.isEmpty()) break;
        for (const int i : more) alone[i] = true;
        anyAlone = true;
    }
    return shareOf(index);
}

int LedgerStat::sharedWidth(const Share& share, int available) {
    if (available < kShareFrom) return available;
    // Shares such as 1.15 / 3.45 are meant as exact thirds.
    return int(std::floor(share.share * (available - (share.rowSize - 1) * share.spacing) + 1e-9));
}

int LedgerStat::phoneWidth(int available) const {
    return sharedWidth(share(), available);
}

bool LedgerStat::figureReadsAt(int width) const {
    const qreal room = width - 2 * kPhonePadX - (width < kIconBesideFigureBelow ? kPhoneBox + kPhoneGap : 0);
    const Figure figure = figureAt(kPhoneScale, signedValue(m_sign, m_value), m_unit);
    // Its smallest text: the unit where there is one.
    const qreal smallest = m_unit.isEmpty() ? valueSizeAt(kPhoneScale) : unitSizeAt(kPhoneScale);
    return smallest * fitOf(figure, QSizeF(std::max<qreal>(room, 0), phoneFigureLine())) >= kFigureFloor - 1e-6;
}

bool LedgerStat::iconInFigureLine() const {
    return form() == Form::phone && width() < kIconBesideFigureBelow;
}

// ----------------------------------------------------------------------------
// Size.

QSize LedgerStat::computedSize() const {
    if (form() == Form::phone)
        return {phoneWidth(place().available), int(2 * kPhonePadY + kLabelLine + kLineGap + phoneFigureLine())};
    const Figure figure = figureAt(kWideScale, signedValue(m_sign, m_value), m_unit);
    const QFontMetricsF label(wideLabelFont());
    const qreal column = std::max(label.horizontalAdvance(m_label), figure.width);
    const qreal width = std::max<qreal>(kMinWideWidth, 2 * kWidePadX + kWideBox + kWideGap + column);
    const qreal height = 2 * kWidePadY + std::max(kWideBox, label.height() + kLineGap + figure.height);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize LedgerStat::sizeHint() const {
    const_cast<LedgerStat*>(this)->m_reported = computedSize();
    return m_reported;
}

void LedgerStat::recheck() {
    if (computedSize() != m_reported) updateGeometry();
    update();
}

void LedgerStat::watchSurroundings() {
    for (const QPointer<QObject>& watched : std::as_const(m_watched))
        if (watched) watched->removeEventFilter(this);
    m_watched.clear();
    auto watch = [this](QObject* object) {
        if (!object || object == this) return;
        object->installEventFilter(this);
        m_watched << object;
    };
    watch(window());
    const Place where = place();
    watch(where.wrap ? where.wrap->parentWidget() : parentWidget());
}

bool LedgerStat::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        watchSurroundings();
        recheck();
    }
    return QWidget::event(event);
}

bool LedgerStat::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) recheck();
    return false;
}

qreal LedgerStat::labelRoom() const {
    if (form() == Form::wide) return width() - 2 * kWidePadX - kWideBox - kWideGap;
    return width() - 2 * kPhonePadX - (iconInFigureLine() ? 0 : kPhoneBox + kPhoneGap);
}

QString LedgerStat::shownLabel() const {
    const QFont font = form() == Form::wide ? wideLabelFont() : phoneLabelFont();
    return QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, std::max<qreal>(labelRoom(), 0));
}

// ----------------------------------------------------------------------------
// Painting.

void LedgerStat::paintFigure(QPainter& painter, const QRectF& space, qreal scale, qreal* drawnWidth) const {
    const Figure f = figureAt(scale, signedValue(m_sign, m_value), m_unit);
    const qreal fit = fitOf(f, space.size());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal shown = f.width * fit;
    if (drawnWidth) *drawnWidth = shown;

    // The card's colour where it reads on the card, else a readable form of it.
    const QColor ink = Database::readableOnPage(
        m_colour, ElementStyle::withAlpha(AppTheme::current().surfaceContainerHighest(), 110));
    painter.save();
    painter.translate(rtl ? space.right() - shown : space.left(), space.center().y() - f.height * fit / 2);
    painter.scale(fit, fit);
    // The sign and the value run left to right; the unit follows them in the
    // card's own direction.
    const qreal block = rtl && f.unit > 0 ? f.unit + f.gap : 0;
    ElementStyle::drawRun(painter, block, f.ascent, signedValue(m_sign, m_value), f.valueFont, ink,
                          Qt::LeftToRight);
    if (f.unit > 0)
        ElementStyle::drawRun(painter, rtl ? 0 : f.value + f.gap, f.ascent, m_unit, f.unitFont,
                              Database::mutedText(), layoutDirection());
    painter.restore();
}

void LedgerStat::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ElementStyle::withAlpha(theme.outlineVariant(), 120), 1));
    painter.setBrush(ElementStyle::withAlpha(theme.surfaceContainerHighest(), 110));
    painter.drawRoundedRect(frame, 12, 12);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor muted = Database::mutedText();
    // A span measured from the start edge of `area`.
    auto fromStart = [rtl](const QRectF& area, qreal offset, qreal width) {
        return rtl ? area.right() - offset - width : area.left() + offset;
    };
    auto iconBox = [&](const QRectF& box, qreal glyph) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(m_colour, 36));
        painter.drawRoundedRect(box, box.width() / 4, box.width() / 4);
        ElementStyle::drawGlyph(painter, box, m_icon, glyph, m_colour);
    };
    auto label = [&](const QRectF& line, qreal offset, const QFont& font) {
        const QFontMetricsF metrics(font);
        const qreal room = std::max<qreal>(line.width() - offset, 0);
        const QString text = metrics.elidedText(m_label, Qt::ElideRight, room);
        const qreal width = metrics.horizontalAdvance(text);
        ElementStyle::drawRun(painter, fromStart(line, offset, width),
                              line.center().y() + (metrics.ascent() - metrics.descent()) / 2, text, font,
                              muted, layoutDirection());
    };

    if (form() == Form::wide) {
        const QRectF content = QRectF(rect()).adjusted(kWidePadX, kWidePadY, -kWidePadX, -kWidePadY);
        iconBox(
            QRectF(fromStart(content, 0, kWideBox), content.center().y() - kWideBox / 2, kWideBox, kWideBox),
            kWideIcon);
        const qreal offset = kWideBox + kWideGap;
        const QRectF column(rtl ? content.left() : content.left() + offset, content.top(),
                            content.width() - offset, content.height());
        const QFontMetricsF metrics(wideLabelFont());
        const Figure figure = figureAt(kWideScale, signedValue(m_sign, m_value), m_unit);
        const qreal top = column.center().y() - (metrics.height() + kLineGap + figure.height) / 2;
        label(QRectF(column.left(), top, column.width(), metrics.height()), 0, wideLabelFont());
        paintFigure(painter,
                    QRectF(column.left(), top + metrics.height() + kLineGap, column.width(), figure.height),
                    kWideScale, nullptr);
        return;
    }

    const QRectF content = QRectF(rect()).adjusted(kPhonePadX, kPhonePadY, -kPhonePadX, -kPhonePadY);
    const QRectF labelLine(content.left(), content.top(), content.width(), kLabelLine);
    const QRectF figureLine(content.left(), labelLine.bottom() + kLineGap, content.width(), phoneFigureLine());
    if (!iconInFigureLine()) {
        iconBox(QRectF(fromStart(labelLine, 0, kPhoneBox), labelLine.top(), kPhoneBox, kPhoneBox),
                kPhoneIcon);
        label(labelLine, kPhoneBox + kPhoneGap, phoneLabelFont());
        paintFigure(painter, figureLine, kPhoneScale, nullptr);
        return;
    }
    label(labelLine, 0, phoneLabelFont());
    const qreal room = std::max<qreal>(figureLine.width() - kPhoneBox - kPhoneGap, 0);
    const QRectF figureSpace(rtl ? figureLine.right() - room : figureLine.left(), figureLine.top(), room,
                             figureLine.height());
    qreal drawn = 0;
    paintFigure(painter, figureSpace, kPhoneScale, &drawn);
    iconBox(QRectF(fromStart(figureLine, drawn + kPhoneGap, kPhoneBox),
                   figureLine.center().y() - kPhoneBox / 2, kPhoneBox, kPhoneBox),
            kPhoneIcon);
}

#include "moc_LedgerStat.cpp"
