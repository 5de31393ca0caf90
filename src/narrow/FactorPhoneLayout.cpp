#include "narrow/FactorPhoneLayout.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/InvoiceUi.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "narrow/PhoneLayout.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/WrapLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <utility>
#include <qcoro/qcorotimer.h>

namespace {
// Symbols of the rounded icon font the narrow editor draws.
constexpr char32_t kMoreVert = 0xE5D4;
constexpr char32_t kPdf = 0xE415;
constexpr char32_t kCalendar = 0xE742;
constexpr char32_t kTime = 0xE425;
constexpr char32_t kDiscount = 0xF05B;
constexpr char32_t kVat = 0xEB58;
constexpr char32_t kExpences = 0xEF63;
constexpr char32_t kPersonBadge = 0xF0D3;
constexpr char32_t kVoucher = 0xF603;
constexpr char32_t kAdd = 0xE145;
constexpr char32_t kDelete = 0xE872;
constexpr char32_t kError = 0xE000;
constexpr char32_t kWarning = 0xE002;
constexpr char32_t kArrowUp = 0xE5CE;
constexpr char32_t kArrowDown = 0xE5CF;
constexpr char32_t kSave = 0xE161;
constexpr char32_t kChevron = 0xE5CB;

QLabel* label(const QString& text, const QFont& font, const QColor& colour, const QString& name = {}) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QLabel* glyphLabel(char32_t glyph, qreal size, const QColor& colour, int weight = 400) {
    auto* l = new QLabel(ElementStyle::glyph(glyph));
    l->setFont(ElementStyle::iconFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    return l;
}

// One line cut with an ellipsis at the width it gets.
class ElidedLabel final : public QLabel {
  public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& colour, const QString& name)
        : m_full(text) {
        setFont(font);
        setObjectName(name);
        setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
        setProperty("fullText", text);
    }
    QString fullText() const { return m_full; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
        QLabel::resizeEvent(event);
    }

  private:
    QString m_full;
};

// The controls Tab reaches inside a widget, in order.
QList<QWidget*> tabStops(QWidget* root) {
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(root) && w->isEnabled()) found.append(w);
    return found;
}

void retire(QWidget* w) {
    if (!w) return;
    // Later, not now: the rebuild may run inside a signal of a control that
    // the old contents hold.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

bool isZero(double v) { return v == 0; } // NaN is not 0
} // namespace

// --- The swipeable card -----------------------------------------------------

PhoneSwipeCard::PhoneSwipeCard(QWidget* card, std::function<QWidget*(Qt::Alignment)> background,
                               std::function<QCoro::Task<bool>()> confirm, std::function<void()> dismissed,
                               QWidget* parent)
    : QWidget(parent), m_card(card), m_makeBackground(std::move(background)), m_confirm(std::move(confirm)),
      m_onDismissed(std::move(dismissed)) {
    setObjectName(QStringLiteral("phoneSwipeCard"));
    card->setParent(this);
    card->installEventFilter(this);
    for (QWidget* inner : card->findChildren<QWidget*>()) inner->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(card->sizeHint().height());
}

void PhoneSwipeCard::resizeEvent(QResizeEvent*) {
    m_card->setGeometry(m_offset, 0, width(), height());
    if (m_background) m_background->setGeometry(rect());
}

void PhoneSwipeCard::slideTo(int x) {
    m_offset = x;
    if (x != 0 && !m_background) {
        m_background = m_makeBackground(x < 0 ? Qt::AlignRight : Qt::AlignLeft);
        m_background->setParent(this);
        m_background->setGeometry(rect());
        m_background->show();
        m_background->lower();
    } else if (x == 0 && m_background) {
        retire(m_background);
        m_background = nullptr;
    }
    m_card->setGeometry(m_offset, 0, width(), height());
}

QCoro::Task<bool> PhoneSwipeCard::swipe(int direction) {
    if (m_asking || m_dismissed) co_return false;
    QPointer<PhoneSwipeCard> self(this);
    m_asking = true;
    slideTo(direction < 0 ? -width() * 2 / 3 : width() * 2 / 3);
    const bool go = co_await m_confirm();
    if (!self) co_return go;
    m_asking = false;
    if (!go) {
        slideTo(0);
        co_return false;
    }
    m_dismissed = true;
    hide();
    std::function<void()> dismissed = m_onDismissed;
    dismissed();
    co_return true;
}

bool PhoneSwipeCard::eventFilter(QObject* watched, QEvent* event) {
    if (m_asking || m_dismissed) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressX = int(e->globalPosition().x());
        m_dragging = false;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton)) break;
        const int dx = int(e->globalPosition().x()) - m_pressX;
        if (!m_dragging && std::abs(dx) > 12) m_dragging = true;
        if (m_dragging) {
            slideTo(dx);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            const int off = m_offset;
            // The point of removal: two fifths of the width.
            if (std::abs(off) > width() * 2 / 5) swipe(off < 0 ? -1 : 1);
            else slideTo(0);
            return true; // a drag is not a tap
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// --- The layout ---------------------------------------------------------------

FactorPhoneLayout::FactorPhoneLayout(FactorPhoneHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_elements([this] { return _accent(); }) {
    connect(&KeyboardInset::instance(), &KeyboardInset::changed, this, [this] {
        if (m_view && m_view->isVisible()) redraw();
    });
    // Colours are taken when built: a theme switch draws the page anew.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        if (m_view && m_view->isVisible()) redraw();
    });
    // The keyboard rule reads the count of open sheets.
    connect(&m_state, &PhoneLayoutState::openSheetsChanged, this, [this] {
        if (m_view && m_view->isVisible() && KeyboardInset::bottom() > 0) redraw();
    });
}

FactorPhoneLayout::~FactorPhoneLayout() {
    if (m_view) m_view->deleteLater();
}

QColor FactorPhoneLayout::_accent() const { return QColor::fromRgba(Database::modeFactorColor(m_host.phoneMode())); }

QPointer<QWidget> FactorPhoneLayout::page() const { return m_host.phonePage(); }

void FactorPhoneLayout::hostRedraw() { m_host.phoneRedraw(); }

bool FactorPhoneLayout::isPhoneLayout(QWidget* context) {
    const bool narrow = PhoneLayout::isPhoneLayout(PhoneLayout::widthOf(context));
    if (narrow && context) {
        QPointer<PhoneLayoutState> state(&m_state);
        // Once the current events are done; nothing when the page is gone.
        QTimer::singleShot(0, context, [state] {
            if (state) state->bumpRelayout();
        });
    }
    return narrow;
}

QWidget* FactorPhoneLayout::phoneView() {
    if (m_view) return m_view;
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("factorPhoneView"));
    m_view->setLayoutDirection(Qt::RightToLeft);
    m_viewLayout = new QVBoxLayout(m_view);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("phoneScroller"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_viewLayout->addWidget(m_scroll, 1);
    // Drawn when first shown: a wide page never builds its narrow face.
    m_view->hide();
    return m_view;
}

void FactorPhoneLayout::redraw() {
    if (!m_view || m_building) return;
    m_building = true;
    QWidget* focus = QApplication::focusWidget();
    const QList<QWidget*> before = tabStops(m_view);
    const int focused = focus ? int(before.indexOf(focus)) : -1;
    int caret = -1;
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) caret = edit->cursorPosition();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus)) caret = edit->textCursor().position();
    const int scrollY = m_scroll->verticalScrollBar()->value();

    retire(m_appBar);
    m_appBar = buildPhoneAppBar();
    m_viewLayout->insertWidget(0, m_appBar);
    retire(m_scroll->takeWidget());
    m_body = buildPhoneBody();
    m_scroll->setWidget(m_body);
    retire(m_totalsBar);
    m_totalsBar = buildPhoneTotalsBar();
    m_viewLayout->addWidget(m_totalsBar);
    for (QWidget* w : {m_appBar, m_body, m_totalsBar}) w->show();

    m_view->layout()->activate();
    m_body->adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrollY);
    if (focused >= 0)
        if (QWidget* again = tabStops(m_view).value(focused)) {
            again->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(again); edit && caret >= 0) edit->setCursorPosition(caret);
            if (auto* edit = qobject_cast<QPlainTextEdit*>(again); edit && caret >= 0) {
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(std::min(caret, int(edit->toPlainText().size())));
                edit->setTextCursor(cursor);
            }
        }
    m_building = false;
    // Every narrow build ends with one relayout bump for the open sheets.
    isPhoneLayout(m_view);
    emit redrawn();
}

// --- App bar ------------------------------------------------------------------

QString FactorPhoneLayout::_fmtDate(const QDateTime& at) {
    return JalaliDates::formatJalali(Jalali::fromGregorian(at.date()));
}

QString FactorPhoneLayout::_fmtTime(const QDateTime& at) { return at.time().toString(QStringLiteral("HH:mm:ss")); }

QString FactorPhoneLayout::_fmtHourMinute(const QDateTime& at) {
    return at.time().toString(QStringLiteral("HH:mm"));
}

QWidget* FactorPhoneLayout::buildPhoneAppBar() {
    const QColor accent = _accent();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("phoneAppBar"));
    bar->setFixedHeight(58);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#phoneAppBar{background:%1;}").arg(ElementStyle::cssRgba(PhoneElements::tint(accent))));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 4, 4);

    auto* title = new QPushButton;
    title->setObjectName(QStringLiteral("phoneTitleArea"));
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    title->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;background:transparent;}"
                                        "QPushButton:hover{background:%1;}")
                             .arg(ElementStyle::cssRgba(PhoneElements::tint(accent))));
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(6, 0, 6, 0);
    titleRow->addWidget(glyphLabel(m_host.phoneIcon(), 30, accent, 200));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    InvoiceController* ctrl = m_host.phoneCtrl();
    const QString number = ctrl ? QString::number(ctrl->number) : QString();
    lines->addWidget(new ElidedLabel(m_host.phoneTitle() + QStringLiteral("  ") + number,
                                     PhoneElements::_figureFont(15), accent, QStringLiteral("phoneTitle")));
    const QDateTime at = m_host.phoneDate();
    QStringList parts{_fmtDate(at), _fmtHourMinute(at)};
    if (std::optional<QString> warehouse = m_host.phoneWarehouseName()) parts << *warehouse;
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    second->addWidget(new ElidedLabel(parts.join(QStringLiteral("  ·  ")), PhoneElements::_style(12, 400),
                                      PhoneElements::mutedText(), QStringLiteral("phoneDateLine")),
                      1);
    second->addWidget(glyphLabel(kCalendar, 14, PhoneElements::mutedText()));
    lines->addLayout(second);
    titleRow->addLayout(lines, 1);
    title->setMinimumHeight(50);
    QPointer<FactorPhoneLayout> self(this);
    connect(title, &QPushButton::clicked, title, [self] {
        if (self) self->_showPhoneDetailsSheet();
    });
    row->addWidget(title, 1);

    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("phoneMenuButton"));
    menu->setAutoRaise(true);
    menu->setText(ElementStyle::glyph(kMoreVert));
    menu->setFont(ElementStyle::iconFont(24));
    menu->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;}").arg(AppTheme::current().text().name()));
    connect(menu, &QToolButton::clicked, menu, [self, menu] {
        if (!self) return;
        QMenu* shown = self->phoneMenu(menu);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    row->addWidget(menu);
    return bar;
}

QMenu* FactorPhoneLayout::phoneMenu(QWidget* parent) {
    const QColor accent = _accent();
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("phoneMenu"));
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setFont(PhoneElements::_style(14, 500));
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 14px;}"));
    auto item = [&](const QString& value, char32_t icon, const QString& text) {
        QAction* action = menu->addAction(ElementStyle::glyphIcon(icon, accent, 22), text);
        action->setData(value);
        return action;
    };
    // Asked only whether there is one: the element is ours and not needed.
    const bool hasWarehouse = bool(std::unique_ptr<QWidget>(m_host.phoneWarehouseField()));
    QObject::connect(item(QStringLiteral("pdf"), kPdf, QStringLiteral("خروجی PDF")), &QAction::triggered, this,
                     [this] { m_host.phoneExportPdf(); });
    QObject::connect(item(QStringLiteral("details"), kCalendar,
                          hasWarehouse ? QStringLiteral("تاریخ، ساعت و انبار") : QStringLiteral("تاریخ و ساعت")),
                     &QAction::triggered, this, [this] { _showPhoneDetailsSheet(); });
    if (std::optional<PhoneFactorAction> extra = m_host.phoneItemsExtraAction())
        QObject::connect(item(QStringLiteral("extra"), extra->icon, extra->label), &QAction::triggered, this, [this] {
            // Read again: the action may have gone meanwhile.
            if (std::optional<PhoneFactorAction> now = m_host.phoneItemsExtraAction(); now && now->onTap) now->onTap();
        });
    if (std::optional<PhoneFactorAction> convert = m_host.phoneConvertAction())
        QObject::connect(item(QStringLiteral("convert"), convert->icon, convert->label), &QAction::triggered, this,
                         [this] {
                             if (std::optional<PhoneFactorAction> now = m_host.phoneConvertAction(); now && now->onTap)
                                 now->onTap();
                         });
    return menu;
}

QCoro::Task<void> FactorPhoneLayout::_showPhoneDetailsSheet() {
    QPointer<FactorPhoneLayout> self(this);
    QPointer<QWidget> host = page();
    if (!host) co_return;
    const QColor accent = _accent();
    PhoneSheetBuilder builder = [self](QWidget*) -> QList<QWidget*> {
        QList<QWidget*> fields;
        if (!self) return fields;
        FactorPhoneLayout& layout = *self;
        FactorPhoneHost& h = layout.m_host;
        const PhoneElements& e = layout.m_elements;
        const QDateTime at = h.phoneDate();
        JalaliDateField::Options options;
        options.value = _fmtDate(at);
        options.onChanged = [self](const QString& text) {
            if (self) self->m_host.phoneSetDate(text);
        };
        options.accent = layout._accent();
        options.allowEmpty = false;
        options.showKeyHint = false;
        auto* date = new JalaliDateField(options);
        date->setObjectName(QStringLiteral("invoice-date-phone"));
        fields << e._phoneField(QStringLiteral("تاریخ"), date);

        auto* time = new QPushButton;
        time->setObjectName(QStringLiteral("phoneTimeLine"));
        time->setFlat(true);
        time->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:right;}"));
        auto* timeRow = new QHBoxLayout(time);
        timeRow->setContentsMargins(0, 6, 0, 6);
        timeRow->addWidget(label(_fmtTime(at), PhoneElements::_style(14, 500), AppTheme::current().text(),
                                 QStringLiteral("phoneTimeText")),
                           1);
        timeRow->addWidget(glyphLabel(kTime, 20, layout._accent()));
        time->setMinimumHeight(36);
        QObject::connect(time, &QPushButton::clicked, time, [self] {
            if (self) self->m_host.phonePickTime();
        });
        fields << e._phoneField(QStringLiteral("ساعت"), time);

        if (QWidget* warehouse = h.phoneWarehouseField()) {
            warehouse->setContentsMargins(0, 4, 0, 4);
            fields << e._phoneField(QStringLiteral("انبار"), warehouse);
        }
        if (h.phoneHasReference()) {
            auto* reference = new QLineEdit(h.phoneCtrl() ? h.phoneCtrl()->referenceIdText : QString());
            reference->setObjectName(QStringLiteral("phoneReference"));
            reference->setInputMethodHints(Qt::ImhDigitsOnly);
            QObject::connect(reference, &QLineEdit::textEdited, reference, [self](const QString& text) {
                if (!self || !self->m_host.phoneCtrl()) return;
                self->m_host.phoneCtrl()->referenceIdText = text;
                self->m_host.phoneCtrl()->markDirty();
                self->hostRedraw();
            });
            fields << e._phoneField(QStringLiteral("شماره مرجع"), reference);
        }
        return fields;
    };
    co_await PhoneElements::_phoneSheet(host, &m_state, accent, std::move(builder),
                                        QStringLiteral("مشخصات فاکتور"));
}

// --- Body ---------------------------------------------------------------------

QWidget* FactorPhoneLayout::buildPhoneBody() {
    const QColor accent = _accent();
    const PhoneElements& e = m_elements;
    InvoiceController* ctrl = m_host.phoneCtrl();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("phoneBody"));
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 12, 16);
    column->setSpacing(0);
    if (!ctrl) return body;
    QPointer<FactorPhoneLayout> self(this);

    column->addWidget(_phoneBuyerCard());

    // Rows.
    QList<QWidget*> rowActions;
    if (std::optional<PhoneFactorAction> extra = m_host.phoneItemsExtraAction())
        rowActions << e._phoneTextAction(extra->icon, extra->label, extra->onTap, false);
    rowActions << e._phoneTextAction(kAdd, QStringLiteral("افزودن کالا"), [self] {
        if (self) self->_phoneAddItem();
    });
    column->addWidget(e._phoneSectionHeader(
        QStringLiteral("اقلام (") + AmountText::formatNumber(qint64(ctrl->items.size())) + QStringLiteral(")"),
        rowActions));
    if (ctrl->items.empty()) column->addWidget(e._phoneEmptyLine(QStringLiteral("هنوز کالایی اضافه نشده")));
    for (int i = 0; i < int(ctrl->items.size()); ++i) column->addWidget(_phoneItemCard(i));

    // Money, or the conversion of a pre-invoice.
    const bool receives = m_host.phoneReceiveSide();
    if (m_host.phoneTakesMoney()) {
        column->addWidget(e._phoneSectionHeader(
            receives ? QStringLiteral("دریافت‌ها") : QStringLiteral("پرداخت‌ها"),
            {e._phoneTextAction(kAdd, receives ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت"),
                                [self] {
                                    if (self) self->m_host.phoneVoucherDialog(std::nullopt);
                                })}));
        if (ctrl->vouchers.empty())
            column->addWidget(e._phoneEmptyLine(receives ? QStringLiteral("هنوز دریافتی ثبت نشده")
                                                         : QStringLiteral("هنوز پرداختی ثبت نشده")));
        const QString unitLabel = Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString()));
        for (int i = 0; i < int(ctrl->vouchers.size()); ++i) {
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* text = label(ctrl->vouchers[std::size_t(i)].toDisplayLine(i + 1, unitLabel, m_host.phoneMode()),
                               PhoneElements::_style(13, 400), AppTheme::current().text(),
                               QStringLiteral("phoneVoucherLine"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            row->addWidget(glyphLabel(kVoucher, 20, accent));
            PhoneCard* card = e._phoneCard(line, [self, i] {
                if (self) self->m_host.phoneVoucherDialog(i);
            });
            card->setObjectName(QStringLiteral("phoneVoucherCard"));
            column->addWidget(card);
        }
    } else if (std::optional<PhoneFactorAction> convert = m_host.phoneConvertAction()) {
        column->addSpacing(12);
        column->addWidget(_phoneConvertCard(*convert));
    }

    // Chips.
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("phoneChips"));
    auto* flow = new WrapLayout(chips, 8, 8);
    const double discount = ctrl->lastTimeDiscount;
    QPushButton* discountChip = e._phoneChip(
        kDiscount,
        isZero(discount) ? QStringLiteral("تخفیف فاکتور")
                         : QStringLiteral("تخفیف فاکتور: ") + AmountText::formatNumber(discount),
        [self] {
            if (self) self->m_host.phoneShowDiscountDialog();
        });
    discountChip->setProperty("chip", QStringLiteral("discount"));
    flow->addWidget(discountChip);
    QPushButton* vatChip = e._phoneChip(kVat, factorVatLabel(*ctrl), [self] {
        if (self) self->m_host.phoneEditVat();
    });
    vatChip->setProperty("chip", QStringLiteral("vat"));
    flow->addWidget(vatChip);
    if (m_host.phoneOffersExpences()) {
        const int count = ctrl->expences.is_array() ? int(ctrl->expences.size()) : 0;
        QPushButton* expences = e._phoneChip(
            kExpences,
            count == 0 ? QStringLiteral("هزینه‌ها") : QStringLiteral("هزینه‌ها (%1)").arg(count), [self] {
                if (self) self->m_host.phoneShowExpenceManager();
            });
        expences->setProperty("chip", QStringLiteral("expences"));
        flow->addWidget(expences);
    }
    flow->addWidget(new FactorMoneyUnitButton(*ctrl, accent, [self] {
        if (self) self->hostRedraw();
    }));
    column->addSpacing(12);
    column->addWidget(chips);
    auto* warning = new FactorMoneyUnitWarning(*ctrl);
    warning->refresh();
    column->addWidget(warning);

    // Description.
    auto* description = new QWidget;
    auto* descRow = new QHBoxLayout(description);
    descRow->setContentsMargins(0, 0, 0, 0);
    auto* text = new QPlainTextEdit(ctrl->descriptionText);
    text->setObjectName(QStringLiteral("phoneDescription"));
    text->setPlaceholderText(QStringLiteral("توضیحات فاکتور"));
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit{border:none;background:transparent;}"));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setTabChangesFocus(true);
    // One line to start, growing with the text.
    auto fit = [text] {
        const int lines = std::max(1, int(text->document()->size().height()));
        text->setFixedHeight(lines * text->fontMetrics().lineSpacing() + 14);
    };
    connect(text, &QPlainTextEdit::textChanged, text, [self, text, fit] {
        fit();
        if (!self || !self->m_host.phoneCtrl()) return;
        if (self->m_host.phoneCtrl()->descriptionText == text->toPlainText()) return;
        self->m_host.phoneCtrl()->descriptionText = text->toPlainText();
        self->m_host.phoneCtrl()->markDirty();
    });
    fit();
    descRow->addWidget(text, 1);
    auto* switchColumn = new QVBoxLayout;
    auto* toggle = new SwitchToggle(ctrl->description);
    toggle->setObjectName(QStringLiteral("phoneDescriptionSwitch"));
    toggle->setAccent([accent] { return accent; });
    switchColumn->addWidget(toggle, 0, Qt::AlignHCenter);
    switchColumn->addWidget(label(ctrl->description ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                                  PhoneElements::_style(11, 400), PhoneElements::mutedText()),
                            0, Qt::AlignHCenter);
    descRow->addLayout(switchColumn);
    connect(toggle, &SwitchToggle::flipped, toggle, [self](bool on) {
        if (!self || !self->m_host.phoneCtrl()) return;
        self->m_host.phoneCtrl()->description = on;
        self->m_host.phoneCtrl()->markDirty();
        self->hostRedraw();
    });
    column->addSpacing(8);
    column->addWidget(e._phoneCard(description));
    column->addStretch(1);
    return body;
}

QWidget* FactorPhoneLayout::_phoneBuyerCard() {
    const QColor accent = _accent();
    InvoiceController* ctrl = m_host.phoneCtrl();
    const QString name = ctrl->buyerNameText.trimmed();
    const QString phone = ctrl->buyerPhoneText.trimmed();
    const QString address = ctrl->buyerAddressText.trimmed();
    std::optional<std::pair<double, double>> balances;
    if (!ctrl->buyerTag.isEmpty()) balances = m_host.phoneBalances();

    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    auto* badge = glyphLabel(kPersonBadge, 22, accent);
    badge->setFixedSize(42, 42);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:21px;")
                             .arg(accent.name(), ElementStyle::cssRgba(PhoneElements::tint(accent))));
    row->addWidget(badge);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QString role = m_host.phonePersonRole();
    if (name.isEmpty())
        lines->addWidget(new ElidedLabel((m_host.phoneLinksPeople() ? QStringLiteral("انتخاب ") : QStringLiteral("نام ")) + role,
                                         PhoneElements::_style(15, 400), accent, QStringLiteral("phoneBuyerTitle")));
    else
        lines->addWidget(new ElidedLabel(name, PhoneElements::_style(15, 700), AppTheme::current().text(),
                                         QStringLiteral("phoneBuyerTitle")));
    if (!phone.isEmpty())
        lines->addWidget(new ElidedLabel(phone, PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                         QStringLiteral("phoneBuyerPhone")));
    if (!address.isEmpty())
        lines->addWidget(new ElidedLabel(address, PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                         QStringLiteral("phoneBuyerAddress")));
    row->addLayout(lines, 1);
    if (!balances) {
        row->addWidget(glyphLabel(kChevron, 22, PhoneElements::mutedText()));
    } else {
        const double b = balances->first;
        const LedgerTones tones = LedgerTones::of();
        QString caption, figure;
        QColor tone;
        if (b > 0) {
            caption = QStringLiteral("بدهکار");
            figure = AmountText::formatNumber(b);
            tone = tones.outflow();
        } else if (b < 0) {
            caption = QStringLiteral("بستانکار");
            figure = AmountText::formatNumber(-b);
            tone = tones.inflow();
        } else {
            caption = QStringLiteral("حساب");
            figure = QStringLiteral("تسویه");
            tone = tones.inflow();
        }
        auto* end = new QVBoxLayout;
        end->setSpacing(0);
        auto* c = label(caption, PhoneElements::_style(11, 400), PhoneElements::mutedText(),
                        QStringLiteral("phoneBalanceCaption"));
        auto* f = label(figure, PhoneElements::_figureFont(15), tone, QStringLiteral("phoneBalanceFigure"));
        f->setProperty("tone", tone);
        c->setAlignment(Qt::AlignLeft);
        f->setAlignment(Qt::AlignLeft);
        end->addWidget(c);
        end->addWidget(f);
        row->addLayout(end);
    }
    QPointer<FactorPhoneLayout> self(this);
    PhoneCard* card = m_elements._phoneCard(inner, [self] {
        if (self) self->_showPhoneBuyerSheet();
    });
    card->setObjectName(QStringLiteral("phoneBuyerCard"));
    return card;
}

QCoro::Task<void> FactorPhoneLayout::_showPhoneBuyerSheet() {
    QPointer<FactorPhoneLayout> self(this);
    QPointer<QWidget> host = page();
    if (!host) co_return;
    // Asked once, when the sheet first shows.
    auto firstBuild = std::make_shared<bool>(true);
    PhoneSheetBuilder builder = [self, firstBuild](QWidget*) -> QList<QWidget*> {
        QList<QWidget*> fields;
        if (!self || !self->m_host.phoneCtrl()) return fields;
        FactorPhoneLayout& layout = *self;
        FactorPhoneHost& h = layout.m_host;
        InvoiceController* ctrl = h.phoneCtrl();
        const PhoneElements& e = layout.m_elements;
        const bool first = *firstBuild;
        *firstBuild = false;
        if (h.phoneLinksPeople()) {
            PersonSearchField::Options options;
            options.text = ctrl->buyerNameText;
            options.mode = h.phoneMode();
            options.autofocus = first && ctrl->buyerTag.isEmpty();
            options.initialTag = ctrl->buyerTag;
            options.onSelected = [self](const Json& person) {
                if (!self) return;
                self->m_host.phoneOnPersonSelected(person);
                self->hostRedraw();
            };
            options.onTextChanged = [self](const QString& text) {
                if (!self || !self->m_host.phoneCtrl()) return;
                self->m_host.phoneCtrl()->buyerNameText = text;
            };
            auto* picker = new PersonSearchField(options);
            picker->setObjectName(QStringLiteral("phonePersonPicker"));
            picker->setLayoutDirection(Qt::LeftToRight);
            fields << picker;
        } else {
            auto* typed = new QLineEdit(ctrl->buyerNameText);
            typed->setObjectName(QStringLiteral("phoneBuyerName"));
            if (first && ctrl->buyerNameText.isEmpty()) QTimer::singleShot(0, typed, [typed] { typed->setFocus(); });
            QObject::connect(typed, &QLineEdit::textEdited, typed, [self](const QString& text) {
                if (!self || !self->m_host.phoneCtrl()) return;
                self->m_host.phoneCtrl()->buyerNameText = text;
                self->m_host.phoneCtrl()->markDirty();
                self->m_host.phoneOnPersonTyped(text);
                self->hostRedraw();
            });
            fields << e._phoneField(QStringLiteral("نام ") + h.phonePersonRole(), typed);
        }
        // A contact block: the field and, from two values on, the chips.
        auto contact = [&](QString InvoiceController::*text, const QString& title, const QStringList& keys,
                           Qt::InputMethodHints hints, const QString& name) {
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            auto* edit = new QLineEdit(ctrl->*text);
            edit->setObjectName(name);
            edit->setInputMethodHints(hints);
            auto changed = [self, edit, text] {
                if (!self || !self->m_host.phoneCtrl()) return;
                self->m_host.phoneCtrl()->*text = edit->text();
                self->m_host.phoneCtrl()->markDirty();
                self->hostRedraw();
            };
            QObject::connect(edit, &QLineEdit::textEdited, edit, changed);
            column->addWidget(edit);
            const QStringList options = SearchableInvoiceFields::personContactOptions(h.phoneLinkedPerson(), keys);
            if (options.size() >= 2)
                column->addWidget(new ContactChoiceChips(edit, options, layout._accent(), changed));
            return e._phoneField(title, block);
        };
        fields << contact(&InvoiceController::buyerPhoneText, QStringLiteral("تلفن"),
                          {QStringLiteral("Mobiles"), QStringLiteral("Phones")}, Qt::ImhDialableCharactersOnly,
                          QStringLiteral("phoneBuyerPhoneField"));
        fields << contact(&InvoiceController::buyerAddressText, QStringLiteral("آدرس"), {QStringLiteral("Addresses")},
                          Qt::ImhNone, QStringLiteral("phoneBuyerAddressField"));
        fields << layout._phoneAccountStatus();
        return fields;
    };
    co_await PhoneElements::_phoneSheet(host, &m_state, _accent(), std::move(builder), m_host.phonePersonRole());
}

QWidget* FactorPhoneLayout::_phoneAccountStatus() {
    InvoiceController* ctrl = m_host.phoneCtrl();
    std::optional<std::pair<double, double>> balances;
    if (ctrl && !ctrl->buyerTag.isEmpty()) balances = m_host.phoneBalances();
    if (!balances) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("phoneAccountStatusNone"));
        none->setFixedHeight(0);
        return none;
    }
    const LedgerTones tones = LedgerTones::of();
    const QColor line = LedgerTones::line(AppTheme::current());
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("phoneAccountStatus"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    auto divider = [&] {
        auto* d = new QWidget;
        d->setFixedHeight(1);
        d->setAttribute(Qt::WA_StyledBackground);
        d->setStyleSheet(QStringLiteral("background:%1;").arg(line.name()));
        return d;
    };
    auto balanceLine = [&](const QString& title, double v, const QString& name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 6, 0, 6);
        row->addWidget(label(title, PhoneElements::_style(12, 400), PhoneElements::mutedText()), 1);
        const QColor tone = v > 0 ? tones.outflow() : tones.inflow();
        if (!isZero(v))
            row->addWidget(label(v > 0 ? QStringLiteral("بدهکار") : QStringLiteral("بستانکار"),
                                 PhoneElements::_style(11, 500), tone, QStringLiteral("caption")));
        auto* figure = label(isZero(v) ? QStringLiteral("تسویه") : AmountText::formatNumber(std::abs(v)),
                             PhoneElements::_figureFont(14), tone, QStringLiteral("figure"));
        figure->setProperty("tone", tone);
        row->addWidget(figure);
        return w;
    };
    column->addWidget(balanceLine(QStringLiteral("مانده تا قبل از این فاکتور"), balances->second,
                                  QStringLiteral("phoneBalanceBefore")));
    column->addWidget(divider());
    column->addWidget(balanceLine(QStringLiteral("مانده با احتساب این فاکتور"), balances->first,
                                  QStringLiteral("phoneBalanceWith")));
    column->addWidget(divider());
    auto* switchLine = new QWidget;
    auto* row = new QHBoxLayout(switchLine);
    row->setContentsMargins(0, 6, 0, 6);
    row->addWidget(label(QStringLiteral("چاپ وضعیت حساب در PDF"), PhoneElements::_style(13, 500),
                         AppTheme::current().text()),
                   1);
    auto* toggle = new SwitchToggle(ctrl->includeAccountStatusInPdf);
    toggle->setObjectName(QStringLiteral("phoneAccountStatusSwitch"));
    const QColor accent = _accent();
    toggle->setAccent([accent] { return accent; });
    QPointer<FactorPhoneLayout> self(this);
    // The choice is saved with the invoice, so it marks the invoice changed:
    // otherwise closing the tab would drop it without asking.
    connect(toggle, &SwitchToggle::flipped, toggle, [self](bool on) {
        if (!self || !self->m_host.phoneCtrl()) return;
        self->m_host.phoneCtrl()->includeAccountStatusInPdf = on;
        self->m_host.phoneCtrl()->markDirty();
        self->hostRedraw();
    });
    row->addWidget(toggle);
    column->addWidget(switchLine);
    return m_elements._phoneField(QStringLiteral("وضعیت حساب"), box);
}

QWidget* FactorPhoneLayout::_phoneConvertCard(const PhoneFactorAction& action) {
    const QColor accent = _accent();
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("phoneConvertCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#phoneConvertCard{background:%1;border:1px solid %2;border-radius:14px;}")
                            .arg(ElementStyle::cssRgba(PhoneElements::tint(accent)), accent.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* text = label(QStringLiteral("پیش‌فاکتور مبلغی دریافت یا پرداخت نمی‌کند. وقتی قطعی شد، آن را به فاکتور رسمی "
                                      "تبدیل کنید."),
                       PhoneElements::_style(13, 400), AppTheme::current().text());
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button = new QPushButton(ElementStyle::glyphIcon(action.icon, Qt::white, 20), action.label);
    button->setObjectName(QStringLiteral("phoneConvertButton"));
    button->setFont(PhoneElements::_figureFont(14));
    button->setMinimumHeight(42);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:12px;}")
                              .arg(accent.name()));
    connect(button, &QPushButton::clicked, button, [onTap = action.onTap] {
        if (onTap) onTap();
    });
    column->addWidget(button);
    return card;
}

// --- Rows -----------------------------------------------------------------------

QString FactorPhoneLayout::rowDetailLine(double quantity, const QString& unit, double price, double discount) {
    QString line = AmountText::formatNumber(quantity) + QStringLiteral(" ") + Database::unitLabel(unit) +
                   QStringLiteral(" × ") + AmountText::formatNumber(price);
    if (!isZero(discount)) line += QStringLiteral("  ·  ") + QStringLiteral("تخفیف ") + AmountText::formatNumber(discount);
    return line;
}

QString FactorPhoneLayout::stockText(bool outOfStock, double available, const QString& warehouseName) {
    QString text = outOfStock ? QStringLiteral("اتمام موجودی")
                              : QStringLiteral("موجودی ") + AmountText::formatNumber(available);
    if (!warehouseName.isEmpty()) text += QStringLiteral(" · ") + warehouseName;
    return text;
}

PhoneSwipeCard* FactorPhoneLayout::_phoneItemCard(int index) {
    InvoiceController* ctrl = m_host.phoneCtrl();
    const QColor accent = _accent();
    const InvoiceItem& row = ctrl->items[std::size_t(index)];
    // The stored result only: a card never computes stock itself.
    std::optional<StockCheckResult> stock = ctrl->stockResultAt(index);
    const bool named = !row.product.trimmed().isEmpty();
    const LedgerTones tones = LedgerTones::of();
    std::optional<QColor> tone;
    if (stock && stock->outOfStock) tone = tones.outflow();
    else if (stock && stock->lowStock) tone = tones.warning();

    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    auto* badge = label(AmountText::formatNumber(qint64(index + 1)), PhoneElements::_figureFont(13), accent,
                        QStringLiteral("phoneRowBadge"));
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:15px;")
                             .arg(accent.name(), ElementStyle::cssRgba(PhoneElements::tint(accent))));
    line->addWidget(badge, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    if (named)
        middle->addWidget(new ElidedLabel(row.product, PhoneElements::_style(14, 600), AppTheme::current().text(),
                                          QStringLiteral("phoneRowTitle")));
    else
        middle->addWidget(new ElidedLabel(m_host.phoneLinksCatalogue() ? QStringLiteral("کالا را انتخاب کنید")
                                                                       : QStringLiteral("نام کالا را بنویسید"),
                                          PhoneElements::_style(14, 500), accent, QStringLiteral("phoneRowTitle")));
    if (!row.note.trimmed().isEmpty())
        middle->addWidget(new ElidedLabel(row.note, PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                          QStringLiteral("phoneRowNote")));
    if (named)
        middle->addWidget(new ElidedLabel(rowDetailLine(row.quantity, row.unit, row.price, row.discount),
                                          PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                          QStringLiteral("phoneRowDetail")));
    line->addLayout(middle, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* amount = label(AmountText::formatNumber(row.finalPrice), PhoneElements::_figureFont(14),
                         AppTheme::current().text(), QStringLiteral("phoneRowAmount"));
    amount->setAlignment(Qt::AlignLeft);
    end->addWidget(amount);
    if (tone) {
        auto* warn = new QHBoxLayout;
        warn->setSpacing(3);
        warn->addWidget(glyphLabel(stock->outOfStock ? kError : kWarning, 14, *tone));
        warn->addWidget(label(stockText(stock->outOfStock, stock->available, stock->warehouseName),
                              PhoneElements::_style(11, 500), *tone, QStringLiteral("phoneRowStock")));
        end->addLayout(warn);
    } else if (m_host.phoneRowHasWarehouse(index)) {
        end->addWidget(label(row.warehouse.isEmpty() ? ctrl->rowWarehouse(row) : row.warehouse,
                             PhoneElements::_style(11, 400), PhoneElements::mutedText(),
                             QStringLiteral("phoneRowWarehouse")));
    }
    line->addLayout(end);

    QPointer<FactorPhoneLayout> self(this);
    PhoneCard* card = m_elements._phoneCard(inner, [self, index] {
        if (self) self->_showPhoneItemSheet(index);
    }, tone);
    card->setObjectName(QStringLiteral("phoneRowCard"));
    const QString rowTag = row.tag;
    const QString product = row.product;
    auto* swipe = new PhoneSwipeCard(
        card, [self](Qt::Alignment side) { return self ? self->_phoneDeleteBackground(side) : new QWidget; },
        [self, product]() -> QCoro::Task<bool> {
            if (!self) co_return false;
            const bool yes = co_await self->_confirmPhoneDelete(product);
            co_return yes;
        },
        [self, rowTag] {
            if (!self || !self->m_host.phoneCtrl()) return;
            // Found again by identity: positions may have moved while asking.
            const std::vector<InvoiceItem>& rows = self->m_host.phoneCtrl()->items;
            for (int i = 0; i < int(rows.size()); ++i)
                if (rows[std::size_t(i)].tag == rowTag) {
                    self->m_host.phoneRemoveItem(i);
                    break;
                }
            self->hostRedraw();
        });
    swipe->setProperty("rowTag", rowTag);
    return swipe;
}

QWidget* FactorPhoneLayout::_phoneDeleteBackground(Qt::Alignment side) {
    const QColor danger = LedgerTones::of().danger();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("phoneDeleteBackground"));
    box->setProperty("side", int(side));
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, PhoneCard::kGapBelow);
    auto* fill = new QWidget;
    fill->setAttribute(Qt::WA_StyledBackground);
    fill->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(ElementStyle::cssRgba(PhoneElements::tint(danger))));
    auto* row = new QHBoxLayout(fill);
    row->setContentsMargins(18, 0, 18, 0);
    row->addWidget(glyphLabel(kDelete, 24, danger), 0, (side & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft);
    fill->setLayoutDirection(Qt::LeftToRight);
    outer->addWidget(fill);
    return box;
}

QCoro::Task<bool> FactorPhoneLayout::_confirmPhoneDelete(QString name) {
    QPointer<QWidget> host = page();
    if (!host) co_return false;
    const QString message = name.trimmed().isEmpty()
                                ? QStringLiteral("این ردیف حذف شود؟")
                                : QStringLiteral("«") + name + QStringLiteral("» از فاکتور حذف شود؟");
    ConfirmDialogOptions options;
    options.danger = true;
    const bool yes = co_await AppDialog::showConfirmDialog(host, QColor::fromRgba(AppDialog::kDanger), kDelete,
                                                           QStringLiteral("حذف ردیف"), message,
                                                           QStringLiteral("حذف"), options);
    co_return yes;
}

QCoro::Task<void> FactorPhoneLayout::_showPhoneItemSheet(int index) {
    QPointer<FactorPhoneLayout> self(this);
    QPointer<QWidget> host = page();
    InvoiceController* ctrl0 = m_host.phoneCtrl();
    if (!host || !ctrl0 || index < 0 || index >= int(ctrl0->items.size())) co_return;
    QPointer<InvoiceController> ctrl(ctrl0);
    // The sheet works on this row, found by its tag from here on.
    const QString rowTag = ctrl->items[std::size_t(index)].tag;
    auto positionOf = [ctrl, rowTag]() -> int {
        if (!ctrl) return -1;
        for (int i = 0; i < int(ctrl->items.size()); ++i)
            if (ctrl->items[std::size_t(i)].tag == rowTag) return i;
        return -1;
    };
    // Fill a missing stock result.
    if (!ctrl->stockResultAt(index)) ctrl->stockResults[rowTag] = ctrl->stockCheck(index);
    if (ctrl->items[std::size_t(index)].product.trimmed().isEmpty()) {
        QTimer::singleShot(300, host, [host, rowTag] {
            // The goods field of this row's open sheet.
            for (PhoneSheet* sheet : PhoneSheet::openOver(host ? host->window() : nullptr))
                for (QWidget* goods : sheet->contents()->findChildren<QWidget*>(QStringLiteral("phoneGoods")))
                    if (goods->property("rowTag").toString() == rowTag) {
                        QList<QWidget*> inside = tabStops(goods);
                        (inside.isEmpty() ? goods : inside.first())->setFocus(Qt::OtherFocusReason);
                    }
        });
    }
    auto deleted = std::make_shared<bool>(false);
    const QColor accent = _accent();
    const QColor danger = LedgerTones::of().danger();
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("phoneRowDelete"));
    remove->setToolTip(QStringLiteral("حذف ردیف"));
    remove->setAutoRaise(true);
    remove->setText(ElementStyle::glyph(kDelete));
    remove->setFont(ElementStyle::iconFont(22));
    remove->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;}").arg(danger.name()));
    QObject::connect(remove, &QToolButton::clicked, remove, [self, remove, deleted, ctrl, rowTag, positionOf] {
        if (!self) return;
        const int at = positionOf();
        const QString product = at >= 0 ? ctrl->items[std::size_t(at)].product : QString();
        QPointer<QToolButton> button(remove);
        [](QPointer<FactorPhoneLayout> self, QPointer<QToolButton> button, std::shared_ptr<bool> deleted,
           QString product) -> QCoro::Task<void> {
            const bool yes = co_await self->_confirmPhoneDelete(product);
            if (!yes || !self || !self->page() || !button) co_return;
            *deleted = true;
            for (QWidget* w = button; w; w = w->parentWidget())
                if (auto* sheet = qobject_cast<PhoneSheet*>(w)) {
                    sheet->dismiss();
                    break;
                }
        }(self, button, deleted, product);
    });

    PhoneSheetBuilder builder = [self, positionOf](QWidget*) -> QList<QWidget*> {
        QList<QWidget*> fields;
        const int p = positionOf();
        if (!self || p < 0) return fields; // the row is gone
        FactorPhoneLayout& layout = *self;
        FactorPhoneHost& h = layout.m_host;
        const PhoneElements& e = layout.m_elements;
        const InvoiceItem& row = h.phoneCtrl()->items[std::size_t(p)];
        QWidget* goods = e._phoneField(QStringLiteral("کالا"), h.phoneProductCell(p));
        goods->setObjectName(QStringLiteral("phoneGoods"));
        goods->setProperty("rowTag", row.tag);
        fields << goods;
        auto* pair = new QWidget;
        auto* pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        pairRow->addWidget(e._phoneField(QStringLiteral("تعداد"), h.phoneQuantityCell(p)), 3);
        pairRow->addSpacing(8);
        pairRow->addWidget(e._phoneField(QStringLiteral("واحد"), h.phoneUnitCell(p), false), 2);
        fields << pair;
        if (h.phoneRowHasWarehouse(p)) {
            const QString mode = h.phoneMode();
            const bool out = mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuyReturn");
            QWidget* field = e._phoneField(out ? QStringLiteral("خروج از انبار") : QStringLiteral("ورود به انبار"),
                                           h.phoneRowWarehousePicker(p));
            field->setProperty("warehouseLabel", out ? QStringLiteral("خروج از انبار") : QStringLiteral("ورود به انبار"));
            fields << field;
        }
        fields << e._phoneField(QStringLiteral("قیمت واحد"), h.phonePriceCell(p));
        fields << e._phoneField(QStringLiteral("تخفیف"), h.phoneDiscountCell(p), false);
        const QColor accent = layout._accent();
        auto* summary = new QWidget;
        summary->setObjectName(QStringLiteral("phoneRowSummary"));
        summary->setAttribute(Qt::WA_StyledBackground);
        summary->setStyleSheet(QStringLiteral("#phoneRowSummary{background:%1;border-radius:12px;}")
                                   .arg(ElementStyle::cssRgba(PhoneElements::tint(accent))));
        auto* sumRow = new QHBoxLayout(summary);
        sumRow->setContentsMargins(12, 10, 12, 10);
        sumRow->addWidget(label(QStringLiteral("جمع ") + AmountText::formatNumber(row.totalPrice),
                                PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                QStringLiteral("phoneRowTotal")),
                          1);
        sumRow->addWidget(label(QStringLiteral("مبلغ نهایی  ") + AmountText::formatNumber(row.finalPrice),
                                PhoneElements::_figureFont(14), accent, QStringLiteral("phoneRowFinal")));
        fields << summary;
        return fields;
    };
    co_await PhoneElements::_phoneSheet(host, &m_state, accent, std::move(builder),
                                        QStringLiteral("ردیف ") + AmountText::formatNumber(qint64(index + 1)), remove);
    if (!self || !host || !ctrl) co_return;
    const int q = positionOf();
    if (q < 0) co_return; // removed while the sheet was open
    const InvoiceItem& row = ctrl->items[std::size_t(q)];
    const bool keep = !*deleted && (!row.productTag.isEmpty() || !row.product.trimmed().isEmpty() || !isZero(row.price));
    if (!keep) m_host.phoneRemoveItem(q);
    hostRedraw();
}

void FactorPhoneLayout::_phoneAddItem() {
    InvoiceController* ctrl = m_host.phoneCtrl();
    if (!ctrl) return;
    ctrl->addItem();
    ctrl->markDirty();
    hostRedraw();
    _showPhoneItemSheet(int(ctrl->items.size()) - 1);
}

// --- Totals ---------------------------------------------------------------------

QColor FactorPhoneLayout::remainingTone(double remaining) {
    const LedgerTones tones = LedgerTones::of();
    if (remaining == 0) return tones.inflow();
    if (remaining > 0) return tones.outflow();
    return tones.warning(); // below 0, or not a number
}

std::vector<FactorPhoneLayout::BreakdownRow> FactorPhoneLayout::breakdownRows() const {
    std::vector<BreakdownRow> rows;
    InvoiceController* ctrl = m_host.phoneCtrl();
    if (!ctrl) return rows;
    rows.push_back({QStringLiteral("جمع کل"), ctrl->sumOfPurePrices(), 0});
    if (!isZero(ctrl->allItemsDiscount())) rows.push_back({QStringLiteral("تخفیف کالاها"), ctrl->allItemsDiscount(), -1});
    if (!isZero(ctrl->lastTimeDiscount)) rows.push_back({QStringLiteral("تخفیف فاکتور"), ctrl->lastTimeDiscount, -1});
    if (ctrl->vatEnabled) rows.push_back({factorVatLabel(*ctrl), ctrl->vatAmount(), +1});
    if (!isZero(ctrl->sumOfExpences())) rows.push_back({QStringLiteral("هزینه‌ها"), ctrl->sumOfExpences(), +1});
    rows.push_back({QStringLiteral("قیمت نهایی"), ctrl->factorFinalAmount(), 0});
    if (m_host.phoneTakesMoney())
        rows.push_back({m_host.phoneReceiveSide() ? QStringLiteral("مبلغ دریافتی") : QStringLiteral("مبلغ پرداختی"),
                        ctrl->sumOfVouchers(), -1});
    return rows;
}

QWidget* FactorPhoneLayout::buildPhoneTotalsBar() {
    // The keyboard rule: under an open keyboard the bar gives way, unless a
    // sheet of the layout is open.
    if (KeyboardInset::bottom() > 0 && m_state.phoneOpenSheets() == 0) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("phoneTotalsBarHidden"));
        none->setFixedSize(0, 0);
        return none;
    }
    InvoiceController* ctrl = m_host.phoneCtrl();
    const QColor accent = _accent();
    const AppTheme& theme = AppTheme::current();
    const QColor surface = theme.surfaceContainerLow().isValid() ? theme.surfaceContainerLow() : theme.surface();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("phoneTotalsBar"));
    bar->setLayoutDirection(Qt::RightToLeft);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#phoneTotalsBar{background:%1;}").arg(surface.name()));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor line = LedgerTones::line(theme);
    auto divider = [&] {
        auto* d = new QWidget;
        d->setFixedHeight(1);
        d->setAttribute(Qt::WA_StyledBackground);
        d->setStyleSheet(QStringLiteral("background:%1;").arg(line.name()));
        return d;
    };
    column->addWidget(divider());
    if (!ctrl) return bar;

    auto* breakdown = new QWidget;
    breakdown->setObjectName(QStringLiteral("phoneBreakdown"));
    auto* rowsColumn = new QVBoxLayout(breakdown);
    rowsColumn->setContentsMargins(16, 8, 16, 0);
    rowsColumn->setSpacing(2);
    if (m_state.phoneTotalsExpanded) {
        for (const BreakdownRow& r : breakdownRows()) {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("phoneBreakdownRow"));
            w->setProperty("label", r.label);
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(label(r.label, PhoneElements::_style(12, 400), PhoneElements::mutedText()), 1);
            QString sign;
            if (r.sign < 0 && !isZero(r.amount)) sign = QStringLiteral("−");
            else if (r.sign > 0 && r.amount > 0) sign = QStringLiteral("+");
            else if (r.amount < 0) sign = QStringLiteral("−");
            auto* figure = label(AmountText::formatNumber(std::abs(r.amount)), PhoneElements::_figureFont(13),
                                 theme.text(), QStringLiteral("figure"));
            figure->setProperty("sign", sign);
            // The sign stands before the figure, whatever the direction.
            figure->setText(QStringLiteral("\u2066") + sign + figure->text() + QStringLiteral("\u2069"));
            row->addWidget(figure);
            rowsColumn->addWidget(w);
        }
        rowsColumn->addSpacing(4);
        rowsColumn->addWidget(divider());
    }
    column->addWidget(breakdown);
    // The breakdown unfolds upwards over 200 ms.
    if (m_state.phoneTotalsExpanded) {
        auto* grow = new QPropertyAnimation(breakdown, "maximumHeight", breakdown);
        grow->setDuration(200);
        grow->setStartValue(0);
        grow->setEndValue(breakdown->sizeHint().height());
        connect(grow, &QPropertyAnimation::finished, breakdown, [breakdown] { breakdown->setMaximumHeight(QWIDGETSIZE_MAX); });
        if (std::exchange(m_unfold, false)) grow->start(QAbstractAnimation::DeleteWhenStopped);
    }

    auto* bottom = new QWidget;
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 10);
    auto* tap = new QPushButton;
    tap->setObjectName(QStringLiteral("phoneTotalsToggle"));
    tap->setFlat(true);
    tap->setCursor(Qt::PointingHandCursor);
    tap->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;text-align:right;}"));
    auto* lines = new QVBoxLayout(tap);
    lines->setContentsMargins(6, 2, 6, 2);
    lines->setSpacing(0);
    const bool takesMoney = m_host.phoneTakesMoney();
    const double amount = takesMoney ? ctrl->remainingAmount() : ctrl->factorFinalAmount();
    const QColor tone = takesMoney ? remainingTone(amount) : accent;
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    first->addWidget(new ElidedLabel(takesMoney ? QStringLiteral("مبلغ باقیمانده") : QStringLiteral("مبلغ نهایی"),
                                     PhoneElements::_style(12, 400), PhoneElements::mutedText(),
                                     QStringLiteral("phoneTotalsLabel")),
                     1);
    first->addWidget(glyphLabel(m_state.phoneTotalsExpanded ? kArrowDown : kArrowUp, 18, PhoneElements::mutedText()));
    lines->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(0);
    auto* figure = label(AmountText::formatNumber(amount == 0 ? 0.0 : std::abs(amount)), PhoneElements::_figureFont(20),
                         tone, QStringLiteral("phoneTotalsFigure"));
    figure->setProperty("tone", tone);
    second->addWidget(figure);
    second->addWidget(label(QStringLiteral("  ") + Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString())),
                            PhoneElements::_style(11, 400), PhoneElements::mutedText(), QStringLiteral("phoneTotalsUnit")));
    second->addStretch(1);
    lines->addLayout(second);
    tap->setMinimumHeight(lines->sizeHint().height() + 4);
    QPointer<FactorPhoneLayout> self(this);
    connect(tap, &QPushButton::clicked, tap, [self] {
        if (!self) return;
        self->m_state.phoneTotalsExpanded = !self->m_state.phoneTotalsExpanded;
        self->m_unfold = self->m_state.phoneTotalsExpanded;
        self->hostRedraw();
    });
    bottomRow->addWidget(tap, 1);

    auto* save = new QPushButton(ElementStyle::glyphIcon(kSave, Qt::white, 20), QStringLiteral("ذخیره"));
    save->setObjectName(QStringLiteral("phoneSave"));
    save->setFont(PhoneElements::_figureFont(14));
    save->setMinimumHeight(44);
    save->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:12px;"
                                       "padding:0 16px;}QPushButton:disabled{background:%2;}")
                            .arg(accent.name(), ElementStyle::cssRgba(ElementStyle::withAlpha(accent, 97))));
    save->setEnabled(ctrl->dirty());
    // Follows the dirty flag between redraws.
    connect(ctrl, &InvoiceController::dirtyChanged, save, &QWidget::setEnabled);
    connect(save, &QPushButton::clicked, save, [self] {
        if (self) self->m_host.phoneSave();
    });
    bottomRow->addWidget(save);
    column->addWidget(bottom);
    return bar;
}
