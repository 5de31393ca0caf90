#include "narrow/FactorListPhoneLayout.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/MoneyUnits.h"
#include "narrow/PhoneElements.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Glyphs of the rounded symbols font drawn only here.
constexpr char32_t kListGlyph = 0xE0EE;      // list, mirrored in right-to-left text
constexpr char32_t kNewGlyph = 0xE146;       // add_box
constexpr char32_t kSavedGlyph = 0xEF6E;     // receipt_long, mirrored in right-to-left text
constexpr char32_t kSearchOffGlyph = 0xEA76; // search_off

constexpr QRgb kNewButton = 0xFFCA7558;
constexpr QRgb kLockOrange = 0xFFFB8C00;
constexpr QRgb kPinkAccent = 0xFFFF4081;
constexpr int kBarHeight = 50;
constexpr int kChipLabelWidth = 110;
constexpr int kCardHeight = 74;
constexpr int kCardGap = 8;
constexpr int kHoldMs = 500;

const QString kNoName = QStringLiteral("بدون نام");

QColor muted() {
    return PhoneElements::mutedText();
}

QColor lineTone() {
    return LedgerTones::line(AppTheme::current());
}

// The accent at low opacity, stronger in the dark theme.
QColor tint(const QColor& colour, int lightAlpha = 26) {
    return ElementStyle::withAlpha(colour, AppTheme::current().isDark() ? lightAlpha * 2 : lightAlpha);
}

QString rgbaWholeAlpha(const QColor& colour) {
    return QStringLiteral("rgbaWholeAlpha(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString formatted(double value) {
    return AmountText::formatNumber(value);
}

// One line at the start of its box, its font shrunk until the text fits.
class FitText final : public QWidget {
  public:
    FitText(QString text, QFont font, QColor colour)
        : m_text(std::move(text)), m_font(std::move(font)), m_colour(std::move(colour)) {
        setMinimumHeight(QFontMetrics(m_font).height());
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        return {QFontMetrics(m_font).horizontalAdvance(m_text), QFontMetrics(m_font).height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = m_font;
        while (QFontMetrics(font).horizontalAdvance(m_text) > width() && font.pixelSize() > 7)
            font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        painter.setPen(m_colour);
        painter.drawText(rect(),
                         int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
                         m_text);
    }

  private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
};

// One glyph of the icon font, drawn mirrored when asked.
class GlyphMark final : public QWidget {
  public:
    GlyphMark(char32_t glyph, int side, QColor colour, bool mirrored = false)
        : m_glyph(glyph), m_colour(std::move(colour)), m_mirrored(mirrored) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    char32_t glyph() const { return m_glyph; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_mirrored && layoutDirection() == Qt::RightToLeft) {
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        ElementStyle::drawGlyph(painter, QRectF(rect()), m_glyph, width() * 0.9, m_colour);
    }

  private:
    char32_t m_glyph;
    QColor m_colour;
    bool m_mirrored;
};

// A small filled circle.
class Dot final : public QWidget {
  public:
    Dot(QColor colour, int side, QWidget* parent = nullptr) : QWidget(parent), m_colour(std::move(colour)) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    QColor m_colour;
};

// A round filled button with one white glyph.
class RoundButton final : public QAbstractButton {
  public:
    RoundButton(char32_t glyph, QColor fill) : m_glyph(glyph), m_fill(std::move(fill)) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? m_fill.darker(115) : m_fill);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        ElementStyle::drawGlyph(painter, QRectF(rect()), m_glyph, 22, Qt::white);
    }

  private:
    char32_t m_glyph;
    QColor m_fill;
};

QToolButton* glyphTool(char32_t glyph, const QColor& colour, const QString& tip, int side = 20) {
    auto* button = new QToolButton;
    button->setIcon(ElementStyle::glyphIcon(glyph, colour, side));
    button->setIconSize(QSize(side, side));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// One chip of the app bar's strip: a tap goes to its index, its close button
// (selected tabs only) closes the tab at its position.
class PhoneTabChip final : public QFrame {
  public:
    PhoneTabChip(PhoneListHost& host, const QColor& accent, char32_t glyph, bool mirrored, int index,
                 const QString& label, std::optional<int> position, bool dirty)
        : m_host(host), m_index(index) {
        setObjectName(QStringLiteral("phoneTabChip%1").arg(index));
        setCursor(Qt::PointingHandCursor);
        const bool selected = host.phoneTabIndex() == index;
        const AppTheme& theme = AppTheme::current();
        const QColor ink = selected ? accent : muted();
        if (selected) {
            QColor fill = theme.surface();
            const QColor over = tint(accent, 36);
            // The tint laid over the surface, so the chip stays opaque.
            const qreal a = over.alphaF();
            fill = QColor::fromRgbF(over.redF() * a + fill.redF() * (1 - a),
                                    over.greenF() * a + fill.greenF() * (1 - a),
                                    over.blueF() * a + fill.blueF() * (1 - a));
            setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 15px; }")
                              .arg(objectName(), fill.name(), accent.name()));
        } else {
            setStyleSheet(
                QStringLiteral("#%1 { background: transparent; border: 1px solid %2; border-radius: 15px; }")
                    .arg(objectName(), rgbaWholeAlpha(lineTone())));
        }
        setFixedHeight(32);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 6, 0);
        row->setSpacing(4);
        row->addWidget(new GlyphMark(glyph, 18, ink, mirrored));
        m_label = new QLabel;
        m_label->setTextFormat(Qt::PlainText);
        m_label->setObjectName(QStringLiteral("chipLabel"));
        QFont font = ElementStyle::font(13, selected ? 700 : 400);
        m_label->setFont(font);
        m_label->setText(QFontMetrics(font).elidedText(label, Qt::ElideRight, kChipLabelWidth));
        m_label->setToolTip(label);
        m_label->setStyleSheet(
            QStringLiteral("color: %1; border: none; background: transparent;").arg(ink.name()));
        row->addWidget(m_label);
        if (dirty) {
            auto* dot = new Dot(QColor::fromRgba(kPinkAccent), 7);
            dot->setObjectName(QStringLiteral("chipDot"));
            row->addWidget(dot);
        }
        if (selected && position) {
            auto* close = glyphTool(Glyphs::close, dirty ? QColor::fromRgba(kPinkAccent) : ink,
                                    QStringLiteral("بستن"), 16);
            close->setObjectName(QStringLiteral("chipClose"));
            close->setStyleSheet(QStringLiteral("border: none;"));
            connect(close, &QToolButton::clicked, this, [&host, at = *position] { host.phoneCloseTab(at); });
            row->addWidget(close);
        }
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_host.phoneGoToTab(m_index);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    PhoneListHost& m_host;
    int m_index;
    QLabel* m_label = nullptr;
};

// The app bar: back or lock at the left edge, the chip strip (right to left)
// in the middle, the new-invoice button at the right edge.
class PhoneListAppBar final : public QFrame {
  public:
    explicit PhoneListAppBar(FactorListPhoneLayout& layout) {
        PhoneListHost& host = layout.host();
        const QColor accent = layout._accent();
        setObjectName(QStringLiteral("phoneListAppBar"));
        setLayoutDirection(Qt::LeftToRight);
        setFixedHeight(kBarHeight);
        setStyleSheet(
            QStringLiteral("#phoneListAppBar { background: %1; border: none; border-bottom: 1px solid %2; }")
                .arg(rgbaWholeAlpha(tint(accent, 22)), rgbaWholeAlpha(lineTone())));
        const std::vector<PhoneListTab> tabs = host.phoneTabs();
        const bool unsaved =
            std::any_of(tabs.begin(), tabs.end(), [](const PhoneListTab& t) { return t.hasUnsaved; });

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 8, 1);
        row->setSpacing(6);
        if (unsaved) {
            QToolButton* lock = glyphTool(Glyphs::lock, QColor::fromRgba(kLockOrange),
                                          QStringLiteral("تغییرات ذخیره نشده"), 22);
            lock->setObjectName(QStringLiteral("phoneLock"));
            connect(lock, &QToolButton::clicked, this, [&host] { host.phoneBack(); });
            row->addWidget(lock);
        } else {
            auto* back = new AppBackButton(accent, [&host] { host.phoneBack(); });
            back->setObjectName(QStringLiteral("phoneBack"));
            back->setToolTip(QStringLiteral("بازگشت"));
            row->addWidget(back);
        }

        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("phoneTabStrip"));
        m_scroll->setLayoutDirection(Qt::RightToLeft);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* chips = new QWidget;
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(6);
        const QString newTitle = host.phoneNewTabTitle();
        chipRow->addWidget(new PhoneTabChip(host, accent, kListGlyph, true, 0,
                                            tabs.empty() ? host.phoneListName() : QStringLiteral("لیست"),
                                            std::nullopt, false));
        for (std::size_t p = 0; p < tabs.size(); ++p) {
            const PhoneListTab& tab = tabs[p];
            chipRow->addWidget(new PhoneTabChip(
                host, accent, tab.isNew ? kNewGlyph : kSavedGlyph, !tab.isNew, int(p) + 1,
                FactorListPhoneLayout::_phoneTabLabel(tab, newTitle), int(p), tab.hasUnsaved));
        }
        chipRow->addStretch(1);
        m_scroll->setWidget(chips);
        row->addWidget(m_scroll, 1);

        auto* add = new RoundButton(Glyphs::add, QColor::fromRgba(kNewButton));
        add->setObjectName(QStringLiteral("phoneNewFactor"));
        add->setToolTip(newTitle);
        connect(add, &QAbstractButton::clicked, this, [&host] { host.phoneNewFactor(); });
        row->addWidget(add);

        // The strip stands where the host's strip was left.
        PhoneTabScroll& shared = host.phoneTabScroll();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        connect(bar, &QScrollBar::rangeChanged, this, [bar, &shared](int, int max) {
            bar->setValue(shared.atFarEnd ? max : std::min(shared.offset, max));
        });
        connect(bar, &QScrollBar::valueChanged, this, [bar, &shared](int value) {
            shared.offset = value;
            shared.atFarEnd = value >= bar->maximum();
        });
        m_scroll->viewport()->installEventFilter(this);
    }

    ~PhoneListAppBar() override {
        // The shared position is the host's: its children go after this.
        m_scroll->horizontalScrollBar()->disconnect(this);
    }

  protected:
    // The vertical wheel scrolls the strip sideways.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QScrollBar* bar = m_scroll->horizontalScrollBar();
            bar->setValue(std::clamp(bar->value() - wheel->angleDelta().y(), 0, bar->maximum()));
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }

  private:
    QScrollArea* m_scroll = nullptr;
};

} // namespace

// --- The layout ------------------------------------------------------------

FactorListPhoneLayout::FactorListPhoneLayout(PhoneListHost& host, QWidget* page)
    : m_host(host), m_page(page) {}

FactorListPhoneLayout::~FactorListPhoneLayout() {
    // Both read the host, which may be going too.
    delete m_sheet.data();
    delete m_body.data();
}

QColor FactorListPhoneLayout::_accent() const {
    return QColor::fromRgba(Database::modeFactorColor(m_host.phoneListMode()));
}

QWidget* FactorListPhoneLayout::buildPhoneListAppBar() {
    return new PhoneListAppBar(*this);
}

QWidget* FactorListPhoneLayout::buildPhoneListBody() {
    m_body = new PhoneListBody(*this);
    // Colours are read at each redraw: a theme switch redraws the page and an open sheet.
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, m_body, [this] {
        redraw();
        if (m_sheet) m_sheet->redraw();
    });
    return m_body;
}

void FactorListPhoneLayout::redraw() {
    if (m_body) m_body->redraw();
}

void FactorListPhoneLayout::_showPhoneFilterSheet() {
    if (!m_page) return;
    delete m_sheet.data();
    m_sheet = new PhoneFilterSheet(*this, m_page);
    // The sheet belongs to the list page: it goes with it (a window turned wide).
    if (m_body) QObject::connect(m_body, &QObject::destroyed, m_sheet, &PhoneFilterSheet::dismiss);
    m_sheet->show();
    m_sheet->raise();
    m_sheet->setFocus();
}

QString FactorListPhoneLayout::_fmtDate(const JalaliDate& date) {
    return JalaliDates::formatJalali(date);
}

QString FactorListPhoneLayout::_phoneTabLabel(const PhoneListTab& tab, const QString& newTabTitle) {
    // A lone "#" goes too: a saved invoice without a number is titled "#  name".
    static const QRegularExpression hashTokens(QStringLiteral("#\\S*"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString core = QString(tab.title).remove(hashTokens).trimmed();
    const QString word = core.isEmpty() ? QString() : core.split(spaces).first();
    const bool hasNumber = tab.id && !tab.id->isEmpty();
    if (!tab.isNew || hasNumber) {
        QStringList parts;
        if (hasNumber) parts << QStringLiteral("#") + *tab.id;
        if (!word.isEmpty()) parts << word;
        return parts.join(QLatin1Char(' '));
    }
    return core == newTabTitle || word.isEmpty() ? QStringLiteral("جدید") : word;
}

PhoneSummary FactorListPhoneLayout::_phoneSummaryStrip(const PhoneRecordList& list, bool receiveSide,
                                                       bool takesMoney) {
    const std::vector<FactorTotals> totals = factorTotalsOfRecords(list.views(), receiveSide);
    PhoneSummary summary;
    summary.head = AmountText::formatNumber(static_cast<long long>(list.size())) + QStringLiteral(" فاکتور");
    if (totals.size() == 1)
        summary.head += QStringLiteral(" · ") + Database::moneyUnitName(totals.front().moneyUnit);
    const auto row = [&](const QString& label, double final, double paid, double remaining) {
        std::vector<PhoneFigure> figures{{label, formatted(final), PhoneTone::plain}};
        if (takesMoney) {
            figures.push_back({receiveSide ? QStringLiteral("دریافتی") : QStringLiteral("پرداختی"),
                               formatted(paid), PhoneTone::inflow});
            figures.push_back({QStringLiteral("باقیمانده"), formatted(remaining),
                               remaining > 0 ? PhoneTone::outflow : PhoneTone::inflow});
        }
        summary.rows.push_back(std::move(figures));
    };
    if (totals.empty()) row(QStringLiteral("جمع"), 0, 0, 0);
    for (const FactorTotals& total : totals) {
        QString label = QStringLiteral("جمع");
        if (totals.size() > 1) {
            const Json& units = Database::theMoniesUnit();
            const std::string code = total.moneyUnit.toStdString();
            const QString name = units.is_object() && units.contains(code)
                                     ? JsonFields::textOf(units[code], "NamePr", total.moneyUnit)
                                     : total.moneyUnit;
            label = QStringLiteral("جمع (") + name + QStringLiteral(")");
        }
        row(label, total.finalValue, total.paidValue, total.remainingValue);
    }
    return summary;
}

PhoneCardLines FactorListPhoneLayout::_phoneCard(JsonView record, bool takesMoney) {
    PhoneCardLines lines;
    const double remaining = JsonFields::numberOf(record, "RemainingValue", 0);
    const JsonView unit = JsonFields::field(record, "FactorMoneyUnit");
    lines.unit = Database::moneyUnitName(Database::normalizeMoneyUnit(unit.is_null() ? QString() : JsonFields::asText(unit)));
    lines.name = JsonFields::anyTextOf(record, "BuyerName").trimmed();
    lines.nameMissing = lines.name.isEmpty();
    if (lines.nameMissing) lines.name = kNoName;
    const JsonView created = JsonFields::field(record, "CreateDate");
    if (created.is_number_integer()) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(created.get<std::int64_t>())).date();
        lines.date = _fmtDate(Jalali::fromGregorian(day));
    }
    lines.badge = JsonFields::anyTextOf(record, "ID");
    lines.amount = formatted(JsonFields::numberOf(record, "FinalValue", 0));
    if (takesMoney) {
        if (remaining == 0) {
            lines.payment = QStringLiteral("تسویه");
            lines.paymentTone = PhoneTone::inflow;
        } else if (remaining > 0) {
            lines.payment = QStringLiteral("مانده ") + formatted(remaining);
            lines.paymentTone = PhoneTone::outflow;
        } else {
            lines.payment = QStringLiteral("اضافه ") + formatted(-remaining);
            lines.paymentTone = PhoneTone::warning;
        }
    }
    return lines;
}

QColor FactorListPhoneLayout::toneColour(PhoneTone tone, const QColor& accent) {
    const LedgerTones tones = LedgerTones::of();
    switch (tone) {
    case PhoneTone::plain:
        return AppTheme::current().text();
    case PhoneTone::muted:
        return muted();
    case PhoneTone::accent:
        return accent;
    case PhoneTone::inflow:
        return tones.inflow();
    case PhoneTone::outflow:
        return tones.outflow();
    case PhoneTone::warning:
        return tones.warning();
    }
    return AppTheme::current().text();
}

// --- The cards -------------------------------------------------------------

class CardModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    void setRecords(const PhoneRecordList& records) {
        beginResetModel();
        m_records = records;
        endResetModel();
    }
    const PhoneRecordList& records() const { return m_records; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole)
            return JsonFields::anyTextOf(m_records[std::size_t(index.row())], "BuyerName");
        return {};
    }

  private:
    PhoneRecordList m_records;
};

namespace {

// Draws a card only when the view asks for it: the cards in view.
class CardDelegate final : public QStyledItemDelegate {
  public:
    CardDelegate(FactorListPhoneLayout& layout, const CardModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_layout(layout), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kCardHeight + kCardGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        const QColor accent = m_layout._accent();
        const PhoneCardLines lines = FactorListPhoneLayout::_phoneCard(
            m_model.records()[std::size_t(index.row())], m_layout.host().phoneListTakesMoney());
        const QRect card = option.rect.adjusted(2, 0, -2, -kCardGap);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter->fillPath(path, theme.surface());
        if (option.state & QStyle::State_MouseOver) painter->fillPath(path, tint(accent, 14));
        painter->setPen(QPen(lineTone(), 1));
        painter->drawPath(path);

        // Read from the right: badge, name and date, then the amounts at the left end.
        const QRect inner = card.adjusted(12, 10, -12, -10);
        const QFont badgeFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, 700);
        const int badgeSide =
            std::max(inner.height(), QFontMetrics(badgeFont).horizontalAdvance(lines.badge) + 16);
        const QRect badge(inner.right() - badgeSide + 1, inner.top(), badgeSide, inner.height());
        QPainterPath badgePath;
        badgePath.addRoundedRect(QRectF(badge), 10, 10);
        painter->fillPath(badgePath, tint(accent, 30));
        painter->setFont(badgeFont);
        painter->setPen(accent);
        painter->drawText(badge, Qt::AlignCenter, lines.badge);

        const int free = inner.width() - badgeSide - 10;
        const int middleWidth = free * 3 / 5;
        const QRect middle(badge.left() - 10 - middleWidth, inner.top(), middleWidth, inner.height());
        const QRect end(inner.left(), inner.top(), free - middleWidth - 6, inner.height());
        painter->setLayoutDirection(Qt::RightToLeft);
        const QFont nameFont = ElementStyle::font(14, 600);
        painter->setFont(nameFont);
        painter->setPen(lines.nameMissing ? muted() : theme.text());
        const QRect nameBox = middle.adjusted(0, 0, 0, -middle.height() / 2);
        painter->drawText(nameBox, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(lines.name, Qt::ElideRight, nameBox.width()));
        painter->setFont(ElementStyle::font(11));
        painter->setPen(muted());
        painter->drawText(middle.adjusted(0, middle.height() / 2, 0, 0),
                          Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, AmountText::localizeDigits(lines.date));

        // Amount and unit, shrunk to fit the end part.
        const QRect amountBox = end.adjusted(0, 0, 0, -end.height() / 2);
        QFont amountFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 15, 700);
        QFont unitFont = ElementStyle::font(11);
        const auto widthOf = [&] {
            return QFontMetrics(amountFont).horizontalAdvance(lines.amount) +
                   QFontMetrics(unitFont).horizontalAdvance(QLatin1Char(' ') + lines.unit);
        };
        while (widthOf() > amountBox.width() && amountFont.pixelSize() > 8) {
            amountFont.setPixelSize(amountFont.pixelSize() - 1);
            unitFont.setPixelSize(std::max(7, unitFont.pixelSize() - 1));
        }
        const int unitWidth = QFontMetrics(unitFont).horizontalAdvance(QLatin1Char(' ') + lines.unit);
        painter->setFont(unitFont);
        painter->setPen(muted());
        painter->drawText(QRect(amountBox.left(), amountBox.top(), unitWidth, amountBox.height()),
                          Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.unit);
        painter->setFont(amountFont);
        painter->setPen(theme.text());
        painter->drawText(amountBox.adjusted(unitWidth, 0, 0, 0),
                          Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.amount);
        if (!lines.payment.isEmpty()) {
            painter->setFont(ElementStyle::font(11, 600));
            painter->setPen(FactorListPhoneLayout::toneColour(lines.paymentTone, accent));
            painter->drawText(end.adjusted(0, end.height() / 2, 0, 0),
                              Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.payment);
        }
        painter->restore();
    }

  private:
    FactorListPhoneLayout& m_layout;
    const CardModel& m_model;
};

} // namespace

// --- The list page ---------------------------------------------------------

PhoneListBody::PhoneListBody(FactorListPhoneLayout& layout) : m_layout(layout) {
    setObjectName(QStringLiteral("phoneListBody"));
    setLayoutDirection(Qt::RightToLeft);
    const QColor accent = layout._accent();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 10, 12, 0);
    m_column->setSpacing(10);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = viewerAllowed(new QLineEdit);
    m_search->setObjectName(QStringLiteral("phoneSearch"));
    m_search->setPlaceholderText(QStringLiteral("جستجو: نام، شماره، کالا"));
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("phoneSearchClear"));
    m_search->setMinimumHeight(42);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        if (m_hostField) m_hostField->clear();
    });
    // The host's field holds the search: the narrow field writes into it.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_hostField) m_hostField->setText(text);
    });
    searchRow->addWidget(m_search, 1);

    m_filter = glyphTool(Glyphs::tune, accent, QStringLiteral("مرتبسازی و بازه زمانی"), 22);
    m_filter->setObjectName(QStringLiteral("phoneFilter"));
    m_filter->setAutoRaise(false);
    m_filter->setFixedSize(42, 42);
    connect(m_filter, &QToolButton::clicked, this, [this] { m_layout._showPhoneFilterSheet(); });
    auto* dot = new Dot(QColor::fromRgba(kNewButton), 9, m_filter);
    dot->setObjectName(QStringLiteral("phoneFilterDot"));
    dot->move(6, 6);
    dot->hide();
    searchRow->addWidget(m_filter);
    m_column->addLayout(searchRow);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("phoneSummary"));
    new QVBoxLayout(m_summary);
    m_column->addWidget(m_summary);

    m_stack = new QStackedWidget;
    m_cards = new QListView;
    m_cards->setObjectName(QStringLiteral("phoneCards"));
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_model = new CardModel(this);
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(new CardDelegate(layout, *m_model, m_cards));
    m_cards->setUniformItemSizes(true);
    m_cards->setMouseTracking(true);
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->viewport()->installEventFilter(this);
    m_stack->addWidget(m_cards);
    m_emptyPage = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    m_emptyIcon = new QLabel;
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("phoneEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_empty);
    empty->addStretch(2);
    m_stack->addWidget(m_emptyPage);
    m_column->addWidget(m_stack, 1);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_pressedRow < 0 || m_pressedRow >= int(m_records.size())) return;
        m_held = true;
        // Kept alive through the host's call, which may redraw this page.
        const PhoneRecordList keep = m_records;
        m_layout.host().phoneDeleteFactor(keep[std::size_t(m_pressedRow)]);
    });
    redraw();
}

void PhoneListBody::followHostField() {
    QLineEdit* field = m_layout.host().phoneSearchCtrl();
    if (field == m_hostField) return;
    if (m_hostField) disconnect(m_hostField, nullptr, this, nullptr);
    m_hostField = field;
    if (!field) return;
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_search->text() != text) m_search->setText(text);
    });
    if (m_search->text() != field->text()) m_search->setText(field->text());
}

void PhoneListBody::restyle() {
    const QColor accent = m_layout._accent();
    m_searchIcon->setIcon(ElementStyle::glyphIcon(Glyphs::search, accent));
    m_clear->setIcon(ElementStyle::glyphIcon(Glyphs::close, muted()));
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid transparent; border-radius: 12px;"
                       " padding: 0 6px; color: %3; } QLineEdit:focus { border: 1.4px solid %2; }")
            .arg(rgbaWholeAlpha(tint(accent, 22)), accent.name(), AppTheme::current().text().name()));
    m_filter->setIcon(ElementStyle::glyphIcon(Glyphs::tune, accent, 22));
    m_filter->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; background: transparent; }")
            .arg(rgbaWholeAlpha(ElementStyle::withAlpha(accent, 140))));
    m_emptyIcon->setPixmap(ElementStyle::glyphIcon(kSearchOffGlyph, muted(), 48).pixmap(48, 48));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(muted().name()));
}

void PhoneListBody::redraw() {
    PhoneListHost& host = m_layout.host();
    restyle();
    followHostField();
    // The note, asked again each time.
    if (m_note) {
        m_note->hide();
        m_note->deleteLater();
    }
    m_note = host.phoneListNote();
    if (m_note) m_column->insertWidget(0, m_note);

    m_clear->setVisible(!host.phoneSearchQuery().isEmpty());
    m_filterDot = !host.phoneRangeIsAll() || !host.phoneSortIsDefault();
    m_filter->findChild<QWidget*>(QStringLiteral("phoneFilterDot"))->setVisible(m_filterDot);

    // Read once: the summary and the cards share it.
    m_records = host.phoneFilteredList();
    m_model->setRecords(m_records);
    buildSummary();
    if (m_records.empty()) {
        m_empty->setText(!host.phoneSearchQuery().isEmpty() || !host.phoneRangeIsAll()
                             ? QStringLiteral("نتیجه‌ای یافت نشد")
                             : QStringLiteral("هنوز فاکتوری ثبت نشده"));
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_cards);
    }
}

void PhoneListBody::buildSummary() {
    PhoneListHost& host = m_layout.host();
    const QColor accent = m_layout._accent();
    const PhoneSummary summary = FactorListPhoneLayout::_phoneSummaryStrip(
        m_records, host.phoneListReceiveSide(), host.phoneListTakesMoney());
    auto* column = static_cast<QVBoxLayout*>(m_summary->layout());
    PageKit::clearLayout(column);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    m_summary->setStyleSheet(
        QStringLiteral("#phoneSummary { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(rgbaWholeAlpha(tint(accent, 18)), rgbaWholeAlpha(tint(accent, 60))));
    auto* head = new QLabel(summary.head);
    head->setTextFormat(Qt::PlainText);
    head->setObjectName(QStringLiteral("summaryHead"));
    head->setFont(ElementStyle::font(12, 600));
    head->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(accent.name()));
    column->addWidget(head);
    for (std::size_t r = 0; r < summary.rows.size(); ++r) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("summaryRow%1").arg(r));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (std::size_t f = 0; f < summary.rows[r].size(); ++f) {
            const PhoneFigure& figure = summary.rows[r][f];
            auto* cell = new QWidget;
            cell->setObjectName(QStringLiteral("summaryFigure%1_%2").arg(r).arg(f));
            auto* stack = new QVBoxLayout(cell);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            auto* caption = new QLabel(figure.caption);
            caption->setTextFormat(Qt::PlainText);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setFont(ElementStyle::font(11));
            caption->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(muted().name()));
            auto* value = new FitText(figure.value,
                                      ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, 700),
                                      FactorListPhoneLayout::toneColour(figure.tone, accent));
            value->setObjectName(QStringLiteral("value"));
            stack->addWidget(caption);
            stack->addWidget(value);
            row->addWidget(cell, 1);
        }
        column->addWidget(line);
    }
}

QRect PhoneListBody::cardRect(int row) const {
    return m_cards->visualRect(m_model->index(row)).adjusted(2, 0, -2, -kCardGap);
}

bool PhoneListBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_cards->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index = m_cards->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        m_pressedRow = index.isValid() ? index.row() : -1;
        m_held = false;
        if (m_pressedRow >= 0) m_hold->start();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_hold->stop();
        const QModelIndex index = m_cards->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A long press deletes; only a tap opens.
        if (!m_held && index.isValid() && index.row() == m_pressedRow &&
            m_pressedRow < int(m_records.size())) {
            const PhoneRecordList keep = m_records;
            const int row = m_pressedRow;
            m_pressedRow = -1;
            m_layout.host().phoneOpenFactor(keep[std::size_t(row)]);
            return false;
        }
        m_pressedRow = -1;
        m_held = false;
    }
    return QWidget::eventFilter(watched, event);
}

// --- The filter sheet ------------------------------------------------------

namespace {

QPushButton* choiceChip(const PhoneChoice& choice, const QColor& accent) {
    auto* chip = new QPushButton;
    chip->setObjectName(QStringLiteral("phoneChoice"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setText(choice.label);
    chip->setProperty("selected", choice.selected);
    QFont font = ElementStyle::font(13, choice.selected ? 600 : 400);
    chip->setFont(font);
    const QColor ink = choice.selected ? accent : AppTheme::current().text();
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                       " padding: 6px 14px; color: %3; }")
            .arg(choice.selected ? rgbaWholeAlpha(tint(accent, 36)) : QStringLiteral("transparent"),
                 choice.selected ? accent.name() : rgbaWholeAlpha(lineTone()), ink.name()));
    if (choice.icon) {
        chip->setIcon(ElementStyle::glyphIcon(*choice.icon, ink, 16));
        chip->setLayoutDirection(Qt::LeftToRight); // icon after the label, read from the right
    }
    return chip;
}

} // namespace

PhoneFilterSheet::PhoneFilterSheet(FactorListPhoneLayout& layout, QWidget* page)
    : QWidget(page), m_layout(layout) {
    setObjectName(QStringLiteral("phoneFilterSheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("phoneSheetPanel"));
    m_panel->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    m_handle = new QWidget;
    m_handle->setObjectName(QStringLiteral("phoneSheetHandle"));
    m_handle->setFixedHeight(20);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto* handleRow = new QHBoxLayout(m_handle);
    handleRow->setContentsMargins(0, 8, 0, 8);
    auto* bar = new QFrame;
    bar->setFixedSize(36, 4);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                           .arg(rgbaWholeAlpha(ElementStyle::withAlpha(muted(), 110))));
    handleRow->addWidget(bar, 0, Qt::AlignCenter);
    m_handle->installEventFilter(this);
    column->addWidget(m_handle);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_content = new QWidget;
    new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    column->addWidget(scroll, 1);
    page->installEventFilter(this);
    redraw();
    place();
}

void PhoneFilterSheet::redraw() {
    const QColor accent = m_layout._accent();
    m_panel->setStyleSheet(QStringLiteral("#phoneSheetPanel { background: %1; border-top-left-radius: 18px;"
                                          " border-top-right-radius: 18px; }")
                               .arg(AppTheme::current().surface().name()));
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    PageKit::clearLayout(column);
    m_chips.clear();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto section = [&](const QString& title, const std::vector<PhoneChoice>& choices,
                             const char* name) {
        auto* heading = new QLabel(title);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(ElementStyle::font(14, 700));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
        column->addWidget(heading);
        auto* wrap = new QWidget;
        wrap->setObjectName(QString::fromLatin1(name));
        auto* flow = new WrapLayout(wrap, 8, 8);
        for (const PhoneChoice& choice : choices) {
            QPushButton* chip = choiceChip(choice, accent);
            m_chips << chip;
            // The host changes its state, then the sheet asks for both lists again.
            connect(chip, &QPushButton::clicked, this, [this, tap = choice.onTap] {
                if (tap) tap();
                redraw();
            });
            flow->addWidget(chip);
        }
        column->addWidget(wrap);
    };
    section(QStringLiteral("مرتبسازی"), m_layout.host().phoneSortChoices(), "sortChoices");
    column->addSpacing(8);
    section(QStringLiteral("بازه زمانی"), m_layout.host().phoneRangeChoices(), "rangeChoices");
    column->addStretch(1);
    place();
}

void PhoneFilterSheet::place() {
    QWidget* page = parentWidget();
    if (!page) return;
    setGeometry(page->rect());
    // The chips wrap: their height follows the sheet's width.
    QLayout* content = m_content->layout();
    const int inner = page->width() - 32;
    const int contentHeight = content->hasHeightForWidth() ? content->totalHeightForWidth(inner)
                                                           : content->totalSizeHint().height();
    const int wanted = contentHeight + m_handle->height() + 40;
    const int height = std::min(wanted, page->height());
    m_panel->setGeometry(0, page->height() - height, page->width(), height);
}

void PhoneFilterSheet::dismiss() {
    hide();
    deleteLater();
}

bool PhoneFilterSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == m_handle) {
        // Dragging the handle down far enough closes the sheet.
        if (event->type() == QEvent::MouseButtonPress)
            m_dragFrom = int(static_cast<QMouseEvent*>(event)->globalPosition().y());
        else if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
            const int moved = int(static_cast<QMouseEvent*>(event)->globalPosition().y()) - m_dragFrom;
            m_dragFrom = -1;
            if (moved > 40) dismiss();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PhoneFilterSheet::mousePressEvent(QMouseEvent* event) {
    // A tap outside the panel closes the sheet.
    if (!m_panel->geometry().contains(event->position().toPoint())) dismiss();
    event->accept();
}

void PhoneFilterSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneFilterSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}
