// The vouchers of an accounting invoice: each one stored at once as a
// receipt or payment linked to the invoice, edited or removed from it.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/InvoiceVouchers.h"
#include "accounting/ReturnLimits.h"
#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/FactorDialogs.h"
#include "platform/Clock.h"
#include "widgets/GlassToast.h"

#include <QDateTime>

QCoro::Task<void> AccBuySellTableState::_showVoucherDialog(std::optional<int> editIndex) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || !m_open) co_return;
    std::optional<ReceiptEntry> edited;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size()))
        edited = ctrl->vouchers[std::size_t(*editIndex)];
    else
        editIndex.reset();
    if (ctrl->buyerTag.isEmpty()) {
        GlassToast::showGlassToast(QStringLiteral("طرف حساب مشخص نیست"),
                                   {.context = this, .kind = GlassToastKind::error});
        co_return;
    }
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).date();
    const QString todayText = JalaliDates::formatJalali(Jalali::fromGregorian(today));
    const bool receives = AccountingModes::isReceiveSide(m_in.mode);
    // The account its stored record went through; the invoice's copy holds none.
    QString account;
    if (edited)
        if (const std::optional<Json> stored =
                Vouchers::findVoucher(Database::transferModeForFactor(m_in.mode), edited->voucherTag))
            account = JsonFields::anyTextOf(*stored, "accountTag");
    FactorVoucherInputs inputs{.accent = accent(),
                               .defaultDate = todayText,
                               .entry = edited,
                               .moneyUnit = ctrl->factorMoneyUnit,
                               .receives = receives,
                               .withNote = true,
                               .offersAccount = true,
                               .accountTag = account};
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<std::optional<FactorVoucherAnswer>> asking = showFactorVoucherDialog(this, std::move(inputs));
    const std::optional<FactorVoucherAnswer> answer = co_await std::move(asking);
    if (!self || !ctrl || !answer) co_return;
    if (answer->deleted) {
        if (!editIndex || *editIndex >= int(ctrl->vouchers.size())) co_return;
        const QString voucherTag = ctrl->vouchers[std::size_t(*editIndex)].voucherTag;
        ctrl->removeVoucher(*editIndex);
        refreshTotals();
        // Without a stored record the removal waits for the user's save.
        if (voucherTag.isEmpty()) co_return;
        co_await _removeVoucherFromTransferDb(voucherTag);
        if (self && _ctrl && _ctrl->dirty()) _save();
        co_return;
    }
    const QString editedTag = edited ? edited->voucherTag : QString();
    co_await _submitVoucher(*answer, editIndex, editedTag);
}

QCoro::Task<void> AccBuySellTableState::_submitVoucher(FactorVoucherAnswer answer, std::optional<int> editIndex,
                                                        QString editedTag) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return;
    Accounting::InvoiceLink link;
    link.mode = m_in.mode;
    link.invoiceTag = ctrl->tag;
    link.invoiceId = ctrl->number;
    link.personName = ctrl->buyerNameText;
    link.personTag = ctrl->buyerTag;
    link.moneyUnit = ctrl->factorMoneyUnit;
    Accounting::VoucherAnswer fields;
    fields.voucherType = answer.voucherType;
    fields.date = answer.date;
    fields.price = answer.price;
    fields.fromBank = answer.fromBank;
    fields.bank = answer.bank;
    fields.id = answer.id;
    fields.note = answer.note;
    fields.accountTag = answer.accountTag;
    // Money paid out of a cash box asks first when the box would go below
    // zero, as the voucher form does.
    if (!AccountingModes::isReceiveSide(m_in.mode) && !answer.accountTag.isEmpty()) {
        AccountConfig::Outflows outflows{{answer.accountTag, AmountText::parseAmount(answer.price)}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(std::move(outflows), editedTag);
        if (!go || !self || !ctrl) co_return;
    }
    // A new voucher (or one never stored) takes the next number of its side.
    std::shared_ptr<InvoiceManager> numbers;
    if (editedTag.isEmpty()) {
        numbers = std::make_shared<InvoiceManager>(Database::transferModeForFactor(m_in.mode), false);
        co_await numbers->load();
    }
    const Accounting::SubmitResult submitted =
        co_await Accounting::_submitVoucher(link, fields, editedTag, numbers.get());
    if (!submitted.result.ok) {
        if (self)
            GlassToast::showGlassToast(submitted.result.message, {.caption = QStringLiteral("رسید ذخیره نشد"),
                                                                  .context = self.data(),
                                                                  .kind = GlassToastKind::error});
        co_return;
    }
    // An edited voucher no longer stored: the invoice keeps its copy.
    if (!ctrl || !submitted.record) co_return;
    const ReceiptEntry entry = ReceiptEntry::fromMap(*submitted.record);
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size()))
        ctrl->updateVoucher(*editIndex, entry);
    else
        ctrl->addVoucher(entry);
    if (!self) co_return;
    refreshTotals();
    // An edit of a stored voucher waits for the user's save; a new record
    // goes into the invoice's copy now.
    if (editedTag.isEmpty() && _ctrl && _ctrl->dirty()) _save();
}

QCoro::Task<void> AccBuySellTableState::_removeVoucherFromTransferDb(QString voucherTag) {
    QPointer<AccBuySellTableState> self(this);
    const QString mode = m_in.mode;
    const Vouchers::Result removed = co_await Accounting::_removeVoucherFromTransferDb(mode, voucherTag);
    if (!removed.ok && self)
        GlassToast::showGlassToast(removed.message, {.caption = QStringLiteral("رسید حذف نشد"),
                                                     .context = self.data(),
                                                     .kind = GlassToastKind::error});
}
