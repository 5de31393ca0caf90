#include "reports/ui/DetailedLedgerPage.h"

#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/ui/LedgerPdfBlocks.h"
#include "reports/ui/ReportPdfBlocks.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using FinancialPositionService::LedgerEntry;
using FinancialPositionService::LedgerKind;
using FinancialPositionService::ledgerKinds;

namespace {

constexpr int kDlColumnWidth = 1200;
constexpr int kDlRowPadX = 14;
constexpr int kDlRowPadY = 10;
constexpr int kDlCellGap = 8;
// Flex weights of the table's columns: date, kind, description,
// counterparty, document amount, cash.
constexpr int kDlWeights[6] = {2, 3, 4, 3, 3, 3};
constexpr char32_t kDlSearchGlyph = 0xE8B6; // search
constexpr char32_t kDlClearGlyph = 0xE5CD;  // close
constexpr char32_t kDlInfoGlyph = 0xE88E;   // info
constexpr char32_t kDlEmptyGlyph = 0xEA76;  // search_off
constexpr char32_t kDlInGlyph = 0xF1E5;     // south_west
constexpr char32_t kDlOutGlyph = 0xF1E1;    // north_east
constexpr char32_t kDlNetGlyph = 0xE8D5;    // swap_vert

bool dlDark() {
    return AppTheme::current().isDark();
}

LedgerTones dlTones() {
    return LedgerTones::of(QColor::fromRgba(DetailedLedgerPage::kLedgerAccentLight),
                           QColor::fromRgba(DetailedLedgerPage::kLedgerAccentDark));
}

// The theme's highest surface container; the surface where it has none.
QColor dlRaised() {
    const AppTheme& theme = AppTheme::current();
    const QColor raised = theme.surfaceContainerHighest();
    return raised.isValid() && raised.alpha() > 0 ? raised : theme.surface();
}

QColor dlMix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QFont dlRegularFigures(qreal size, std::optional<int> weight = std::nullopt) {
    return ElementStyle::designFont(QStringLiteral("IRANSansXRegularFaNum"), size, weight);
}

QFont dlBoldFigures(qreal size) {
    return ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), size, QFont::Bold);
}

QFont dlLabelFace(qreal size, int weight) {
    return ElementStyle::designFont(QStringLiteral("IRANSansXVF"), size, weight);
}

// A line of text from the books or of the page: always plain.
TextBlock* dlText(const QString& text, const QFont& font, const QColor& colour, int maxLines,
                  const char* name = nullptr) {
    auto* block = new TextBlock(text);
    block->setTextFont(font);
    block->setColor(colour);
    block->setMaxLines(maxLines);
    if (name) block->setObjectName(QString::fromLatin1(name));
    return block;
}

QString dlWithoutSeparators(QString text) {
    return text.remove(QLatin1Char(',')).remove(QChar(0x066C));
}

QString dlShown(const QString& ascii) {
    return AmountText::localizeDigits(ascii);
}

// --- A filter pill ----------------------------------------------------------

class DlKindPill final : public QAbstractButton {
  public:
    static constexpr qreal kPadX = 12, kPadY = 7, kGlyph = 16, kGlyphGap = 6, kChipGap = 7;
    static constexpr qreal kChipPadX = 7, kChipPadY = 1;

    DlKindPill(const QString& label, char32_t glyph, const QColor& colour)
        : m_glyph(glyph), m_colour(colour), m_animation(new QVariantAnimation(this)) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_animation->setDuration(160);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_t = value.toReal();
            update();
        });
    }

    void setState(int count, bool selected) {
        setProperty("count", count);
        setProperty("selected", selected);
        const bool grew = count != m_count;
        m_count = count;
        if (grew) updateGeometry();
        if (selected != m_selected) {
            m_selected = selected;
            m_animation->stop();
            m_animation->setStartValue(m_t);
            m_animation->setEndValue(selected ? 1.0 : 0.0);
            if (isVisible())
                m_animation->start();
            else
                m_t = selected ? 1 : 0;
        }
        update();
    }

    QSize sizeHint() const override {
        const qreal label = ElementStyle::advance(text(), labelFont(true));
        const QSizeF chip = chipSize();
        const qreal inner = std::max({kGlyph, QFontMetricsF(labelFont(true)).height(), chip.height()});
        return {int(std::ceil(2 * kPadX + kGlyph + kGlyphGap + label + kChipGap + chip.width())),
                int(std::ceil(inner + 2 * kPadY))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        const bool dark = theme.isDark();
        const QColor muted = Database::mutedText();
        const qreal border = 1 + 0.5 * m_t;
        const QColor offFill = ElementStyle::withAlpha(dlRaised(), dark ? 110 : 80);
        const QColor onFill = ElementStyle::withAlpha(m_colour, dark ? 60 : 38);
        painter.setPen(QPen(dlMix(LedgerTones::line(theme), m_colour, m_t), border));
        painter.setBrush(dlMix(offFill, onFill, m_t));
        const QRectF pill = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        const qreal radius = std::min<qreal>(24, pill.height() / 2);
        painter.drawRoundedRect(pill, radius, radius);
        if (hasFocus()) {
            painter.setPen(QPen(ElementStyle::withAlpha(m_colour, 120), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(pill.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        }

        // Laid out from the start; mirrored on a right-to-left page.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const auto place = [this, rtl](qreal x, qreal y, qreal w, qreal h) {
            return QRectF(rtl ? width() - x - w : x, y, w, h);
        };
        const qreal mid = height() / 2.0;
        qreal x = kPadX;
        ElementStyle::drawGlyph(painter, place(x, mid - kGlyph / 2, kGlyph, kGlyph), m_glyph, kGlyph,
                                dlMix(muted, m_colour, m_t));
        x += kGlyph + kGlyphGap;
        const QFont label = labelFont(m_t >= 0.5);
        const qreal labelWidth = ElementStyle::advance(text(), labelFont(true));
        painter.setFont(label);
        painter.setPen(Database::textInk(dlMix(theme.onSurface(), m_colour, m_t)));
        painter.drawText(place(x, 0, labelWidth, height()), Qt::AlignCenter, text());
        x += labelWidth + kChipGap;

        const QSizeF chip = chipSize();
        const QColor chipColour = dlMix(muted, m_colour, m_t);
        const QRectF chipBox = place(x, mid - chip.height() / 2, chip.width(), chip.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(chipColour, 40));
        painter.drawRoundedRect(chipBox, 10, 10);
        painter.setFont(countFont());
        // The count stands on two tints of its colour: judged on both.
        const QColor under = Database::blendedOver(
            ElementStyle::withAlpha(chipColour, 40),
            Database::blendedOver(dlMix(offFill, onFill, m_t), theme.pageBackground()));
        painter.setPen(Database::readableOn(Database::textInk(chipColour), under, 4.8));
        painter.drawText(chipBox, Qt::AlignCenter, countText());
    }

    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) updateGeometry();
    }

  private:
    static QFont labelFont(bool bold) { return ElementStyle::font(12.5, bold ? QFont::Bold : QFont::Medium); }
    static QFont countFont() { return dlRegularFigures(11, QFont::Bold); }
    QString countText() const { return AmountText::formatShown(m_count); }
    QSizeF chipSize() const {
        const QFontMetricsF metrics(countFont());
        return {metrics.horizontalAdvance(countText()) + 2 * kChipPadX, metrics.height() + 2 * kChipPadY};
    }

    char32_t m_glyph;
    QColor m_colour;
    QVariantAnimation* m_animation;
    int m_count = 0;
    bool m_selected = false;
    qreal m_t = 0;
};

// --- Bands, boxes and rows ---------------------------------------------------

// The list's header or footer: rounded at the top or at the bottom.
class DlBand final : public QWidget {
  public:
    enum class Round { top, bottom };
    DlBand(Round round, std::function<QColor()> fill) : m_round(round), m_fill(std::move(fill)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        constexpr qreal r = 16;
        QPainterPath path;
        if (m_round == Round::top) {
            path.moveTo(box.bottomLeft());
            path.lineTo(box.left(), box.top() + r);
            path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
            path.lineTo(box.right() - r, box.top());
            path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
            path.lineTo(box.bottomRight());
            path.closeSubpath();
        } else {
            path.moveTo(box.topLeft());
            path.lineTo(box.topRight());
            path.lineTo(box.right(), box.bottom() - r);
            path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
            path.lineTo(box.left() + r, box.bottom());
            path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
            path.closeSubpath();
        }
        painter.fillPath(path, m_fill());
        painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
        painter.drawPath(path);
    }

  private:
    Round m_round;
    std::function<QColor()> m_fill;
};

// One entry of the table: a band on every second row, ruled at the sides
// and the bottom. Tapping it does nothing.
class DlRow final : public QWidget {
  public:
    explicit DlRow(bool odd) : m_odd(odd) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const AppTheme& theme = AppTheme::current();
        painter.fillRect(rect(), m_odd ? ElementStyle::withAlpha(dlRaised(), theme.isDark() ? 70 : 50)
                                       : theme.surface());
        painter.setPen(LedgerTones::line(theme));
        const QRect r = rect();
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }

  private:
    bool m_odd;
};

// A kind's total: its count and the sum of its documents.
class DlKindTotal final : public QWidget {
  public:
    explicit DlKindTotal(const QColor& colour) : m_colour(colour) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ElementStyle::withAlpha(m_colour, 80), 1));
        painter.setBrush(ElementStyle::withAlpha(m_colour, dlDark() ? 30 : 16));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  private:
    QColor m_colour;
};

// Tells the page each time it paints.
class DlPaintedBox final : public QWidget {
  public:
    explicit DlPaintedBox(std::function<void()> painted) : m_painted(std::move(painted)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (m_painted) m_painted();
    }

  private:
    std::function<void()> m_painted;
};

// The table's rows, made only for the part of the list that the scrolling
// body shows (and a few beyond it) and dropped once they leave it.
class DlRowsView final : public QWidget {
  public:
    using Make = std::function<QWidget*(int index)>;
    static constexpr int kOverscan = 3;

    explicit DlRowsView(std::function<void()> painted) : m_painted(std::move(painted)) {
        setObjectName(QStringLiteral("ledger-rows"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void reset(int count, int rowHeight, Make make) {
        for (auto& [index, row] : m_rows)
            drop(row);
        m_rows.clear();
        m_count = count;
        m_height = std::max(1, rowHeight);
        m_make = std::move(make);
        setFixedHeight(m_count * m_height);
        fill();
        update();
    }

    int count() const { return m_count; }

  protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        attach();
        fill();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (auto& [index, row] : m_rows)
            row->setGeometry(0, index * m_height, width(), m_height);
        fill();
    }
    // Whatever moves the list under the viewport (the boxes above it come
    // and go) changes which rows are in view.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        fill();
    }
    void paintEvent(QPaintEvent*) override {
        if (m_painted) m_painted();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) fill();
        return QWidget::eventFilter(watched, event);
    }

  private:
    void attach() {
        QScrollArea* scroll = nullptr;
        for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        if (scroll == m_scroll) return;
        if (m_scroll) {
            m_scroll->viewport()->removeEventFilter(this);
            disconnect(m_scrolled);
        }
        m_scroll = scroll;
        if (!m_scroll) return;
        m_scroll->viewport()->installEventFilter(this);
        m_scrolled =
            connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    }

    // A resize can reach fill() while Qt walks a copy of every widget (a
    // style or style sheet applied at a theme switch): a row deleted there
    // would be visited after its end. It leaves the view now and goes later.
    static void drop(QWidget* row) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }

    void fill() {
        if (!m_scroll || !isVisible() || m_count == 0 || !m_make) return;
        QWidget* viewport = m_scroll->viewport();
        const int top = mapFrom(viewport, QPoint(0, 0)).y();
        const int first = std::clamp(top / m_height - kOverscan, 0, m_count - 1);
        const int last = std::clamp((top + viewport->height()) / m_height + kOverscan, 0, m_count - 1);
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it->first < first || it->first > last) {
                drop(it->second);
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
        if (top + viewport->height() < 0 || top > height()) return;
        for (int index = first; index <= last; ++index) {
            if (m_rows.count(index)) continue;
            QWidget* row = m_make(index);
            row->setParent(this);
            row->setGeometry(0, index * m_height, width(), m_height);
            row->show();
            m_rows.emplace(index, row);
        }
    }

    std::function<void()> m_painted;
    Make m_make;
    std::map<int, QWidget*> m_rows;
    int m_count = 0;
    int m_height = 1;
    QPointer<QScrollArea> m_scroll;
    QMetaObject::Connection m_scrolled;
};

// A cell of the table: its share of the width comes from its weight only.
// A text fills it and aligns itself; anything else stands at its start or end.
QWidget* dlCell(QWidget* content, bool atEnd) {
    auto* cell = new QWidget;
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const bool fills = qobject_cast<TextBlock*>(content) != nullptr;
    if (atEnd && !fills) line->addStretch(1);
    line->addWidget(content, fills ? 1 : 0, Qt::AlignVCenter);
    if (!atEnd && !fills) line->addStretch(1);
    return cell;
}

QWidget* dlCashFigure(double cash, qreal size) {
    const LedgerTones tones = dlTones();
    SignedAmountStyle style;
    style.font = dlBoldFigures(size);
    style.colour = cash > 0 ? tones.inflow() : tones.outflow();
    auto* figure = new SignedAmount(ReportUi::roundAmount(cash), style, true);
    figure->setObjectName(QStringLiteral("cash"));
    return figure;
}

// Empties a layout of figures at once: nothing in it handles a press.
void dlClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

int dlLineHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

int dlBadgeHeight() {
    return LedgerBadge(QStringLiteral("x"), kDlInfoGlyph, Qt::black).sizeHint().height();
}

int dlRowHeight(bool phone) {
    const int amount = dlLineHeight(dlBoldFigures(14));
    if (!phone)
        return 2 * kDlRowPadY +
               std::max({2 * dlLineHeight(dlRegularFigures(12.5)), dlBadgeHeight(), amount}) + 4;
    return 2 * kDlRowPadY + std::max(dlBadgeHeight(), dlLineHeight(dlRegularFigures(12))) + 6 +
           2 * dlLineHeight(dlLabelFace(13, 600)) + dlLineHeight(dlRegularFigures(12)) + 6 +
           std::max(dlLineHeight(dlLabelFace(11.5, 400)), amount) + 4;
}

QWidget* dlMakeRow(const LedgerEntry& entry, int index, bool phone) {
    const AppTheme& theme = AppTheme::current();
    const QColor muted = Database::mutedText();
    const QColor colour = DetailedLedgerPage::_kindColor(entry.kind);
    auto* row = new DlRow(index % 2 == 1);
    row->setObjectName(QStringLiteral("ledger-row-") + QString::number(index));
    auto* badge = new LedgerBadge(FinancialPositionService::label(entry.kind),
                                  DetailedLedgerPage::kindGlyph(entry.kind), colour, dlDark());
    badge->setObjectName(QStringLiteral("kind"));
    TextBlock* amount =
        dlText(dlShown(ReportUi::moneyBare(entry.amount)), dlBoldFigures(14), theme.onSurface(), 1, "amount");
    amount->setHorizontalAlignment(Qt::AlignTrailing);
    const bool hasCash = entry.cash != 0;

    if (!phone) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kDlRowPadX, kDlRowPadY, kDlRowPadX, kDlRowPadY);
        line->setSpacing(kDlCellGap);
        TextBlock* date = dlText(dlShown(entry.date), dlRegularFigures(12.5), muted, 2, "date");
        TextBlock* description = dlText(ReportPdfBlocks::ledgerDescription(entry), dlRegularFigures(12.5),
                                        theme.onSurface(), 2, "description");
        TextBlock* party = dlText(ReportPdfBlocks::ledgerCounterparty(entry), dlRegularFigures(12.5),
                                  theme.onSurface(), 2, "counterparty");
        QWidget* cash = nullptr;
        if (hasCash) {
            cash = dlCashFigure(entry.cash, 14);
        } else {
            TextBlock* none = dlText(QStringLiteral("—"), dlRegularFigures(12.5), muted, 1, "cash");
            none->setHorizontalAlignment(Qt::AlignTrailing);
            cash = none;
        }
        QWidget* cells[6] = {dlCell(date, false),  dlCell(badge, false), dlCell(description, false),
                             dlCell(party, false), dlCell(amount, true), dlCell(cash, true)};
        for (int i = 0; i < 6; ++i)
            line->addWidget(cells[i], kDlWeights[i]);
        return row;
    }

    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(kDlRowPadX, kDlRowPadY, kDlRowPadX, kDlRowPadY);
    column->setSpacing(0);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(badge);
    first->addStretch(1);
    first->addWidget(dlText(dlShown(entry.date), dlRegularFigures(12), muted, 1, "date"));
    column->addLayout(first);
    column->addSpacing(6);
    column->addWidget(dlText(ReportPdfBlocks::ledgerDescription(entry), dlLabelFace(13, 600),
                             theme.onSurface(), 2, "description"));
    column->addWidget(
        dlText(ReportPdfBlocks::ledgerCounterparty(entry), dlRegularFigures(12), muted, 1, "counterparty"));
    column->addStretch(1);
    column->addSpacing(6);
    auto* last = new QHBoxLayout;
    last->setSpacing(0);
    last->addWidget(dlText(QStringLiteral("مبلغ سند "), dlLabelFace(11.5, 400), muted, 1));
    amount->setHorizontalAlignment(Qt::AlignLeading);
    amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    last->addWidget(amount, 1);
    if (hasCash) {
        last->addWidget(dlText(QStringLiteral("جریان نقد "), dlLabelFace(11.5, 400), muted, 1));
        last->addWidget(dlCashFigure(entry.cash, 14));
    } else {
        last->addWidget(dlText(QStringLiteral("بدون جریان نقد"), dlLabelFace(11.5, 400), muted, 1, "cash"));
    }
    column->addLayout(last);
    return row;
}

} // namespace

// --- The page ----------------------------------------------------------------

QColor DetailedLedgerPage::ledgerAccent() {
    return dlTones().accent();
}

QColor DetailedLedgerPage::_kindColor(LedgerKind kind) {
    const LedgerTones tones = dlTones();
    const auto pair = [](QRgb dark, QRgb light) { return QColor::fromRgba(dlDark() ? dark : light); };
    switch (kind) {
    case LedgerKind::sellInvoice:
        return tones.sales();
    case LedgerKind::sellReturn:
    case LedgerKind::buyReturn:
        return tones.returns();
    case LedgerKind::buyInvoice:
        return tones.purchases();
    case LedgerKind::receipt:
        return tones.inflow();
    case LedgerKind::payment:
        return tones.outflow();
    case LedgerKind::expense:
        return tones.cost();
    case LedgerKind::checkReceived:
        return tones.production();
    case LedgerKind::checkIssued:
        return pair(0xFFCE93D8, 0xFF7B1FA2);
    }
    return tones.accent();
}

char32_t DetailedLedgerPage::kindGlyph(LedgerKind kind) {
    switch (kind) {
    case LedgerKind::sellInvoice:
        return 0xF05B; // sell
    case LedgerKind::sellReturn:
    case LedgerKind::buyReturn:
        return 0xE860; // assignment_return
    case LedgerKind::buyInvoice:
        return 0xE8CC; // shopping_cart
    case LedgerKind::receipt:
        return 0xE0B5; // call_received
    case LedgerKind::payment:
        return 0xE0B2; // call_made
    case LedgerKind::expense:
        return 0xEF63; // payments
    case LedgerKind::checkReceived:
    case LedgerKind::checkIssued:
        return 0xE70D; // local_atm
    }
    return kPageGlyph;
}

DetailedLedgerPage::DetailedLedgerPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DetailedLedgerPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    const JalaliDate today = Jalali::today();
    m_from = JalaliDate{today.year, today.month, 1};
    m_to = today;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildUi();

    // A burst of changes (a save touches several lists) builds the ledger once.
    m_booksChanged.setSingleShot(true);
    m_booksChanged.setInterval(0);
    connect(&m_booksChanged, &QTimer::timeout, this, &DetailedLedgerPage::recompute);
    const auto watch = [this](DataController& controller, QStringList keys) {
        connect(&controller, &DataController::changed, this, [this, keys](const QString& key) {
            if (keys.isEmpty() || keys.contains(key)) m_booksChanged.start();
        });
    };
    watch(Database::sellCTRL(),
          {QStringLiteral("AccSellFactorsList"), QStringLiteral("AccSellReturnFactorsList")});
    watch(Database::buyCTRL(),
          {QStringLiteral("AccBuyFactorsList"), QStringLiteral("AccBuyReturnFactorsList")});
    watch(Database::transferCTRL(), {QStringLiteral("ReceiptList"), QStringLiteral("PaymentList")});
    watch(Database::expenceCTRL(), {QStringLiteral("ExpencesList")});
    watch(Database::bankCTRL(), {});
    watch(Database::sandoghCTRL(), {});
    if (auto* rates = ControllerRegistry::find<ExchangeRateController>())
        connect(rates, &ExchangeRateController::changed, this, [this] { m_booksChanged.start(); });
    // Colours are taken when the controls are made.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        buildUi();
        redraw();
        drawBanner();
    });
    recompute();
}

void DetailedLedgerPage::buildUi() {
    const bool hadFocus = m_searchField && m_searchField->hasFocus();
    if (m_content) {
        // The wrapper with its shortcuts goes with the content.
        QWidget* wrapper = m_content->parentWidget();
        while (wrapper && wrapper->parentWidget() != this)
            wrapper = wrapper->parentWidget();
        delete wrapper;
    }
    m_pills.clear();

    m_content = new QWidget;
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildAppBar());

    PageKit::Column body = PageKit::centredColumn(kDlColumnWidth);
    body.scroll->setObjectName(QStringLiteral("ledger-body"));
    body.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QLayout* centre = body.column->parentWidget()->layout()) centre->setContentsMargins(16, 16, 16, 30);
    QVBoxLayout* column = body.layout;
    column->setSpacing(0);

    m_rangeBar = new ReportRangeBar(
        m_from, m_to, ledgerAccent(),
        [this](const JalaliDate& from, const JalaliDate& to) { setPeriod(from, to); }, buildSearchField());
    m_rangeBar->setObjectName(QStringLiteral("ledger-range"));
    column->addWidget(m_rangeBar);
    column->addSpacing(14);
    column->addWidget(buildPills());
    column->addSpacing(14);

    auto* banner = new QWidget;
    m_banner = new QVBoxLayout(banner);
    m_banner->setContentsMargins(0, 0, 0, 0);
    column->addWidget(banner);

    m_stats = new QWidget;
    m_stats->setObjectName(QStringLiteral("ledger-stats"));
    new WrapLayout(m_stats, 10, 10);
    column->addWidget(m_stats);

    column->addSpacing(12);
    m_totals = new QWidget;
    m_totals->setObjectName(QStringLiteral("ledger-kind-totals"));
    new WrapLayout(m_totals, 8, 8);
    column->addWidget(m_totals);
    m_totalsSpace = new QWidget;
    m_totalsSpace->setFixedHeight(12);
    column->addWidget(m_totalsSpace);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("ledger-list"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_header = nullptr;
    m_rows = new DlRowsView([this] { Q_EMIT listPainted(); });
    m_list->addWidget(m_rows);

    m_footer = new DlBand(DlBand::Round::bottom,
                          [] { return ElementStyle::withAlpha(dlRaised(), dlDark() ? 110 : 80); });
    m_footer->setObjectName(QStringLiteral("ledger-footer"));
    auto* note = new QHBoxLayout(m_footer);
    note->setContentsMargins(kDlRowPadX, kDlRowPadY, kDlRowPadX, kDlRowPadY);
    note->setSpacing(8);
    note->addWidget(new IconBox(kDlInfoGlyph, Database::mutedText(), {.box = 17, .glyphSize = 17}), 0,
                    Qt::AlignTop);
    TextBlock* footerText = dlText(
        QStringLiteral(
            "مبلغ سند با جریان نقد یکی نیست: فاکتور نسیه مبلغ دارد ولی پولی جابه‌جا نمی‌کند، و چک تا وصول "
            "نشدن روی نقدینگی اثری ندارد."),
        ElementStyle::font(11.5), Database::mutedText(), 0);
    footerText->setLineHeight(1.6);
    note->addWidget(footerText, 1);
    m_list->addWidget(m_footer);

    m_empty = new DlPaintedBox([this] { Q_EMIT listPainted(); });
    m_empty->setObjectName(QStringLiteral("ledger-empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(40, 40, 40, 40);
    empty->setSpacing(0);
    empty->addWidget(new IconBox(kDlEmptyGlyph, ElementStyle::withAlpha(ledgerAccent(), 120),
                                 {.box = 52, .glyphSize = 52}),
                     0, Qt::AlignHCenter);
    empty->addSpacing(12);
    TextBlock* emptyTitle = dlText(QStringLiteral("سندی در این بازه پیدا نشد"),
                                   ElementStyle::font(14.5, QFont::Bold), AppTheme::current().onSurface(), 0);
    emptyTitle->setHorizontalAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    empty->addSpacing(6);
    TextBlock* emptyText = dlText(QStringLiteral("بازه تاریخ یا فیلترها را تغییر دهید."),
                                  ElementStyle::font(12.5), Database::mutedText(), 0);
    emptyText->setHorizontalAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyText);
    m_list->addWidget(m_empty);
    column->addWidget(list);
    column->addStretch(1);
    page->addWidget(body.scroll, 1);

    auto* shortcuts = new PageShortcuts(m_content, {.onPrint = [this] { exportPdf(); }}, true);
    layout()->addWidget(shortcuts);
    if (hadFocus) m_searchField->setFocus(Qt::OtherFocusReason);
}

QWidget* DetailedLedgerPage::buildAppBar() {
    const QColor accent = ledgerAccent();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, ElementStyle::withAlpha(accent, 35));
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(0);
    auto* back = new AppBackButton(accent);
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("بازگشت"));
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(new IconBox(kPageGlyph, accent, {.box = 22, .glyphSize = 22}));
    row->addSpacing(10);
    TextBlock* title =
        dlText(QStringLiteral("گزارش مالی ریز"), ElementStyle::font(18, QFont::Bold), accent, 1, "title");
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new ReportPdfButton(accent, [this] { exportPdf(); }));
    return bar;
}

QWidget* DetailedLedgerPage::buildSearchField() {
    const QColor accent = ledgerAccent();
    const AppTheme& theme = AppTheme::current();
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("ledger-search"));
    // Searching changes nothing in the books, so read-only books allow it.
    m_searchField->setProperty("viewerAllowed", true);
    m_searchField->setPlaceholderText(QStringLiteral("جستجو در نام، شرح یا شماره سند"));
    m_searchField->setFont(ElementStyle::font(13.5));
    m_searchField->setLayoutDirection(Qt::RightToLeft);
    m_searchField->setStyleSheet(
        QStringLiteral(
            "QLineEdit#ledger-search { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
            " padding: 7px 4px; }"
            "QLineEdit#ledger-search:focus { border: 2px solid %4; padding: 6px 3px; }")
            .arg(theme.surface().name(QColor::HexArgb), theme.onSurface().name(QColor::HexArgb),
                 LedgerTones::line(theme).name(QColor::HexArgb), accent.name(QColor::HexArgb)));
    m_searchField->addAction(ElementStyle::glyphIcon(kDlSearchGlyph, accent, 20), QLineEdit::LeadingPosition);
    QAction* clear = m_searchField->addAction(
        ElementStyle::glyphIcon(kDlClearGlyph, Database::mutedText(), 18), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("ledger-search-clear"));
    clear->setToolTip(QStringLiteral("پاک کردن"));
    m_searchField->setText(m_search);
    clear->setVisible(!m_search.isEmpty());
    connect(clear, &QAction::triggered, m_searchField, &QLineEdit::clear);
    connect(m_searchField, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        if (text == m_search) return;
        m_search = text;
        refilter();
    });
    return m_searchField;
}

QWidget* DetailedLedgerPage::buildPills() {
    QList<QWidget*> items;
    auto* all = new DlKindPill(QStringLiteral("همه"), kAllGlyph, ledgerAccent());
    all->setObjectName(QStringLiteral("ledger-pill-all"));
    connect(all, &QAbstractButton::clicked, this, [this] { clearKinds(); });
    m_pills.push_back(all);
    items << all;
    for (const LedgerKind kind : ledgerKinds) {
        auto* pill = new DlKindPill(FinancialPositionService::label(kind), kindGlyph(kind), _kindColor(kind));
        pill->setObjectName(QStringLiteral("ledger-pill-") + QString::number(int(kind)));
        connect(pill, &QAbstractButton::clicked, this, [this, kind] { toggleKind(kind); });
        m_pills.push_back(pill);
        items << pill;
    }
    auto* wrap = new PhoneScrollWrap(8, 8, items);
    wrap->setObjectName(QStringLiteral("ledger-pills"));
    return wrap;
}

QAbstractButton* DetailedLedgerPage::kindPill(std::optional<LedgerKind> kind) const {
    const size_t index = kind ? size_t(*kind) + 1 : 0;
    return index < m_pills.size() ? m_pills[index] : nullptr;
}

int DetailedLedgerPage::kindCount(LedgerKind kind) const {
    return m_counts[size_t(kind)];
}

int DetailedLedgerPage::allCount() const {
    int sum = 0;
    for (const int count : m_counts)
        sum += count;
    return sum;
}

QString DetailedLedgerPage::filterText() const {
    QStringList parts;
    if (!m_kinds.empty()) {
        QStringList labels;
        for (const LedgerKind kind : m_kinds)
            labels << FinancialPositionService::label(kind);
        parts << QStringLiteral("نوع: ") + labels.join(QStringLiteral("، "));
    }
    const QString search = m_search.trimmed();
    if (!search.isEmpty()) parts << QStringLiteral("جستجو: «") + search + QStringLiteral("»");
    return parts.join(QStringLiteral("   •   "));
}

QString DetailedLedgerPage::subtitle() const {
    return QStringLiteral("از ") + ReportRangeBar::label(m_from) + QStringLiteral(" تا ") +
           ReportRangeBar::label(m_to);
}

void DetailedLedgerPage::setPeriod(const JalaliDate& from, const JalaliDate& to) {
    m_from = from;
    m_to = to;
    if (m_rangeBar) m_rangeBar->setRange(from, to);
    recompute();
}

void DetailedLedgerPage::setSearchText(const QString& text) {
    m_searchField->setText(text);
}

void DetailedLedgerPage::toggleKind(LedgerKind kind) {
    const auto found = std::find(m_kinds.begin(), m_kinds.end(), kind);
    if (found == m_kinds.end())
        m_kinds.push_back(kind);
    else
        m_kinds.erase(found);
    refilter();
}

void DetailedLedgerPage::clearKinds() {
    m_kinds.clear();
    refilter();
}

void DetailedLedgerPage::recompute() {
    m_booksChanged.stop();
    m_converter = ExchangeRates::reportConverter();
    // The whole period, every kind, no search: the pills and the search
    // only pick from it.
    const std::optional<ReportPeriod> period = ReportPeriod::ofDays(m_from, m_to);
    if (period)
        m_ledger =
            FinancialPositionService::buildDetailedLedger(m_converter, period->from, period->to, QString());
    else
        m_ledger.clear();
    ++m_builds;
    m_keys.clear();
    m_keys.reserve(m_ledger.size());
    // The amount as shown, without its separators: an amount is typed
    // with them or without.
    for (const LedgerEntry& entry : m_ledger)
        m_keys.push_back({AmountText::searchKey(entry.title), AmountText::searchKey(entry.party),
                          AmountText::searchKey(entry.source), AmountText::searchKey(entry.id),
                          dlWithoutSeparators(ReportUi::moneyBare(entry.amount))});
    drawBanner();
    refilter();
}

void DetailedLedgerPage::refilter() {
    // The trimmed text in the title, party, source or number, digits of
    // every script alike, or in the amount, separators left out.
    const QString key = AmountText::searchKey(m_search.trimmed());
    const QString amountKey = dlWithoutSeparators(key);
    unsigned picked = 0;
    for (const LedgerKind kind : m_kinds)
        picked |= 1u << unsigned(kind);
    m_counts.fill(0);
    m_entries.clear();
    for (size_t i = 0; i < m_ledger.size(); ++i) {
        if (!key.isEmpty()) {
            const std::array<QString, 5>& keys = m_keys[i];
            const auto holds = [&key](const QString& text) { return text.contains(key); };
            if (!std::any_of(keys.begin(), keys.end() - 1, holds) &&
                (amountKey.isEmpty() || !keys.back().contains(amountKey)))
                continue;
        }
        const LedgerEntry& entry = m_ledger[i];
        ++m_counts[size_t(entry.kind)];
        if (picked == 0 || (picked & (1u << unsigned(entry.kind)))) m_entries.push_back(entry);
    }
    redraw();
}

void DetailedLedgerPage::redraw() {
    if (!m_pills.empty()) {
        static_cast<DlKindPill*>(m_pills[0])->setState(allCount(), m_kinds.empty());
        for (const LedgerKind kind : ledgerKinds) {
            const bool picked = std::find(m_kinds.begin(), m_kinds.end(), kind) != m_kinds.end();
            static_cast<DlKindPill*>(m_pills[size_t(kind) + 1])->setState(kindCount(kind), picked);
        }
    }
    drawStats();
    drawKindTotals();
    drawList();
}

void DetailedLedgerPage::drawBanner() {
    PageKit::clearLayout(m_banner);
    auto* banner = new CurrencyConversionBanner(m_converter, [this] { recompute(); });
    banner->setObjectName(QStringLiteral("ledger-banner"));
    m_banner->addWidget(banner);
}

void DetailedLedgerPage::drawStats() {
    dlClear(m_stats->layout());
    const LedgerTones tones = dlTones();
    const QString unit = ReportPdfBlocks::_unit(m_converter.target());
    const ReportPdfBlocks::LedgerCashTotals cash = ReportPdfBlocks::ledgerCashTotals(m_entries);
    const double in = ReportUi::roundAmount(cash.in);
    const double out = ReportUi::roundAmount(cash.out);
    const double net = ReportUi::roundAmount(cash.net);
    const auto add = [this](LedgerStat* stat, const char* name, double figure) {
        stat->setObjectName(QString::fromLatin1(name));
        stat->setProperty("figure", figure);
        m_stats->layout()->addWidget(stat);
    };
    add(new LedgerStat(QStringLiteral("تعداد سند"), AmountText::formatShown(qint64(m_entries.size())),
                       QString(), kPageGlyph, tones.accent()),
        "ledger-stat-count", double(m_entries.size()));
    add(new LedgerStat(QStringLiteral("ورودی نقد"), dlShown(AmountText::formatWhole(in)), unit, kDlInGlyph,
                       tones.inflow(), in == 0 ? 0 : 1),
        "ledger-stat-in", in);
    add(new LedgerStat(QStringLiteral("خروجی نقد"), dlShown(AmountText::formatWhole(out)), unit, kDlOutGlyph,
                       tones.outflow(), out == 0 ? 0 : -1),
        "ledger-stat-out", out);
    add(new LedgerStat(QStringLiteral("خالص جریان نقد"), dlShown(AmountText::formatWhole(std::fabs(net))),
                       unit, kDlNetGlyph, cash.net >= 0 ? tones.inflow() : tones.outflow(),
                       net > 0 ? 1 : (net < 0 ? -1 : 0)),
        "ledger-stat-net", net);
}

void DetailedLedgerPage::drawKindTotals() {
    dlClear(m_totals->layout());
    const std::map<LedgerKind, FinancialPositionService::LedgerSummary> summary =
        FinancialPositionService::summariseLedger(m_entries);
    m_totals->setVisible(!summary.empty());
    m_totalsSpace->setVisible(!summary.empty());
    for (const auto& [kind, sums] : summary) {
        auto* box = new DlKindTotal(_kindColor(kind));
        box->setObjectName(QStringLiteral("ledger-total-") + QString::number(int(kind)));
        box->setProperty("count", sums.count);
        box->setProperty("amount", sums.amount);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(2);
        lines->addWidget(dlText(FinancialPositionService::label(kind) + QStringLiteral(" — ") +
                                    AmountText::formatShown(sums.count),
                                ElementStyle::font(11), Database::mutedText(), 1, "caption"));
        lines->addWidget(dlText(dlShown(ReportUi::moneyBare(sums.amount)), dlBoldFigures(15),
                                AppTheme::current().onSurface(), 1, "figure"));
        m_totals->layout()->addWidget(box);
    }
}

void DetailedLedgerPage::drawList() {
    const bool empty = m_entries.empty();
    m_empty->setVisible(empty);
    m_footer->setVisible(!empty);
    if (m_header) {
        m_list->removeWidget(m_header);
        delete m_header;
        m_header = nullptr;
    }
    if (empty) {
        static_cast<DlRowsView*>(m_rows)->reset(0, 1, {});
        m_rows->hide();
        return;
    }
    auto* header = new DlBand(DlBand::Round::top, [] { return dlRaised(); });
    header->setObjectName(QStringLiteral("ledger-header"));
    if (m_phone) {
        header->setFixedHeight(14);
    } else {
        auto* titles = new QHBoxLayout(header);
        titles->setContentsMargins(kDlRowPadX, kDlRowPadY, kDlRowPadX, kDlRowPadY);
        titles->setSpacing(kDlCellGap);
        const QString names[6] = {QStringLiteral("تاریخ"),    QStringLiteral("نوع"),
                                  QStringLiteral("شرح"),      QStringLiteral("طرف حساب"),
                                  QStringLiteral("مبلغ سند"), QStringLiteral("جریان نقد")};
        for (int i = 0; i < 6; ++i) {
            TextBlock* title = dlText(names[i], ElementStyle::font(11.5), Database::mutedText(), 1);
            const bool atEnd = i >= 4;
            title->setHorizontalAlignment(atEnd ? Qt::AlignTrailing : Qt::AlignLeading);
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            titles->addWidget(title, kDlWeights[i]);
        }
    }
    m_header = header;
    m_list->insertWidget(0, header);
    m_rows->show();
    const bool phone = m_phone;
    static_cast<DlRowsView*>(m_rows)->reset(
        int(m_entries.size()), dlRowHeight(phone),
        [this, phone](int index) { return dlMakeRow(m_entries[size_t(index)], index, phone); });
}

void DetailedLedgerPage::exportPdf() {
    if (m_entries.empty()) {
        GlassToast::showGlassToast(
            QStringLiteral("موردی برای چاپ وجود ندارد"),
            {.caption = QStringLiteral("گزارش خالی"), .context = this, .kind = GlassToastKind::info});
        return;
    }
    // The document shows the table as it is now, whatever happens to the
    // page while the options are asked.
    std::vector<LedgerEntry> shown = m_entries;
    const QString currency = m_converter.target();
    const QString filter = filterText();
    ReportPdfExport::exportStatementPdf(
        this, ledgerAccent(),
        [shown = std::move(shown), currency, filter] {
            return ReportPdfBlocks::detailedLedgerPdfBlocks(shown, currency, filter);
        },
        QStringLiteral("گزارش_مالی_ریز"), kPdfColour, subtitle(), QStringLiteral("گزارش مالی ریز"), true);
}

void DetailedLedgerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool phone = LedgerUi::isPhoneWidth(this);
    if (phone == m_phone) return;
    m_phone = phone;
    drawList();
}

#include "moc_DetailedLedgerPage.cpp"
