// The narrow invoice editor's body: the buyer card and sheet, the account
// status and the conversion card.
#include "narrow/FactorPhoneLayout.h"
#include "narrow/FactorPhoneParts.h"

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
#include "widgets/ThemeRules.h"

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
        // The figure counts this invoice in; without this line it reads as the person's balance of today.
        auto* title = label(QStringLiteral("مانده با این فاکتور"), PhoneElements::_style(10, 400),
                            PhoneElements::mutedText(), QStringLiteral("phoneBalanceTitle"));
        title->setAlignment(Qt::AlignLeft);
        end->addWidget(title);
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
                              .arg(Database::fillUnder(accent).name()));
    connect(button, &QPushButton::clicked, button, [onTap = action.onTap] {
        if (onTap) onTap();
    });
    column->addWidget(button);
    return card;
}
