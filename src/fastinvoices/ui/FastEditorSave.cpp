// The fast editor's save: the record alone into its mode's list, asking
// first over a record changed elsewhere, and what the page shows of the
// outcome.
#include "fastinvoices/ui/FastBuySellTable.h"

#include "fastinvoices/FastInvoices.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/EditorSaveGate.h"
#include "invoice/ui/InvoiceUi.h"
#include "widgets/GlassToast.h"

#include <utility>

bool FastBuySellTableState::_guardMoneyUnit() const { return _ctrl && !_ctrl->hasMixedRowMoneyUnits(); }

QCoro::Task<bool> FastBuySellTableState::saveOnce() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    std::shared_ptr<Json> data = m_in.data;
    // Changed or removed on another computer since it was opened: ask. Kept,
    // the editor's invoice goes over the live one (a removed one is stored
    // again); taken, nothing is written and the editor shows theirs.
    if (m_opened.stored() && ctrl) {
        QCoro::Task<bool> settling = settleStale(FastInvoices::storedRecordOf(mode, ctrl->tag));
        const bool writes = co_await std::move(settling);
        if (!writes || !self || !ctrl) co_return false;
        if (const std::optional<Json> now = FastInvoices::storedRecordOf(mode, ctrl->tag)) *data = *now;
    }
    const FastInvoices::SaveOutcome outcome = co_await FastInvoices::save(ctrl, data, mode);
    using Status = FastInvoices::SaveOutcome::Status;
    if (!self) co_return outcome.stored();
    // The stored invoice is this editor's now: saving again asks only when
    // it changes again elsewhere.
    if (outcome.stored() && ctrl) m_opened.remember(FastInvoices::storedRecordOf(mode, ctrl->tag));
    switch (outcome.status) {
    case Status::unknownMode: toastUnknownMode(); break;
    case Status::mixedUnits:
        if (ctrl) toastMixedUnits(*ctrl);
        break;
    case Status::refused:
        if (!outcome.reason.isEmpty())
            GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                                        .context = this,
                                                        .kind = GlassToastKind::error});
        break;
    case Status::stored: break;
    }
    if (outcome.movedFrom && ctrl && isVisible()) showNumberMovedToast(this, ctrl->number, *outcome.movedFrom, ctrl->numberTakenElsewhere);
    refreshHeader();
    co_return outcome.stored();
}
