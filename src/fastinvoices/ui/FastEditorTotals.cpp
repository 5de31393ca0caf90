// The fast editor's description, totals and vouchers: a voucher is kept in
// the record alone, without a receipt, account or cheque.
#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/EditorBody.h"
#include "core/JalaliDates.h"
#include "fastinvoices/FastInvoices.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/FactorDialogs.h"
#include "platform/Clock.h"
#include "widgets/SaveActionButton.h"

#include <QDateTime>
#include <QGridLayout>
#include <QPushButton>
#include <utility>

QGridLayout* FastBuySellTableState::totalsGrid() const { return m_body->totalsGrid(); }

QWidget* FastBuySellTableState::_buildTotalsSection() {
    EditorBody::Totals parts;
    parts.voucherCaption = QStringLiteral("+ ") +
                           (_isSell() ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت")) +
                           (_isPre() ? QString() : QStringLiteral(" (Ctrl+T)"));
    if (_isPre()) parts.noVouchers = QStringLiteral("پیش‌فاکتور مبلغی دریافت یا پرداخت نمی‌کند");
    return buildTotals(std::move(parts));
}

void FastBuySellTableState::refreshTotals() {
    if (!_ctrl) return;
    m_body->refreshTotals(FastInvoices::totalsLines(*_ctrl, m_in.mode));
}

QCoro::Task<void> FastBuySellTableState::_showVoucherDialog(std::optional<int> editIndex) {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || _isPre()) co_return;
    std::optional<ReceiptEntry> entry;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size())) entry = ctrl->vouchers[std::size_t(*editIndex)];
    else editIndex.reset();
    const QString today = JalaliDates::formatJalali(
        Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).date()));
    const std::optional<FactorVoucherAnswer> answer =
        co_await showFactorVoucherDialog(this, accent(), today, entry, ctrl->factorMoneyUnit, _isSell(), false);
    if (!self || !ctrl || !answer || !isVisible()) co_return;
    if (answer->deleted) {
        if (editIndex) ctrl->removeVoucher(*editIndex);
    } else {
        // The record alone keeps the voucher: no receipt, account or cheque.
        ReceiptEntry made;
        made.voucherType = answer->voucherType;
        made.fromBank = answer->fromBank;
        made.bank = answer->bank;
        made.id = answer->id;
        made.date = answer->date;
        made.price = answer->price;
        if (editIndex) ctrl->updateVoucher(*editIndex, made);
        else ctrl->addVoucher(made);
    }
    refreshTotals();
}
