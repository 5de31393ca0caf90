// The narrow invoice editor's rows (cards, the row sheet, deleting and
// adding) and its totals bar.
#include "narrow/FactorPhoneLayout.h"
#include "narrow/FactorPhoneParts.h"
#include "widgets/ThemeRules.h"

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
        end->addWidget(label(ctrl->rowWarehouseName(row),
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
            if (r.sign < 0 && !isZero(r.amount)) sign = QStringLiteral("-");
            else if (r.sign > 0 && r.amount > 0) sign = QStringLiteral("+");
            else if (r.amount < 0) sign = QStringLiteral("-");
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
                            .arg(Database::fillUnder(accent).name(),
                                 ElementStyle::cssRgba(ElementStyle::withAlpha(accent, 97))));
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
