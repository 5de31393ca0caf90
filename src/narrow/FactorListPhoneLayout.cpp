// The narrow invoice list: the layout over its host, the app bar with the
// tab strip, the summary strip and card lines it computes, and tone colours.
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/FactorListPhoneParts.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/MoneyUnits.h"
#include "narrow/PhoneElements.h"
#include "widgets/ThemeRules.h"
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
        QColor ink = selected ? accent : muted();
        if (selected) {
            QColor fill = theme.surface();
            const QColor over = tint(accent, 36);
            // The tint laid over the surface, so the chip stays opaque.
            const qreal a = over.alphaF();
            fill = QColor::fromRgbF(over.redF() * a + fill.redF() * (1 - a),
                                    over.greenF() * a + fill.greenF() * (1 - a),
                                    over.blueF() * a + fill.blueF() * (1 - a));
            ink = Database::readableOn(accent, fill, 4.8);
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
        // The tabs' chips share the strip; the list's chip (its whole name
        // while it stands alone, else "لیست") is never cut.
        m_label->setText(position ? QFontMetrics(font).elidedText(label, Qt::ElideRight, kChipLabelWidth) : label);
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

#include "moc_FactorListPhoneLayout.cpp"
