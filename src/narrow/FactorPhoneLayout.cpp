// The narrow invoice editor: its view, the redraw that keeps the focus and
// the scroll place, and the app bar with its menu and details sheet.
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
#include "narrow/FactorPhoneParts.h"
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

#include "moc_FactorPhoneLayout.cpp"
