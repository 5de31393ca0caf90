// The fast editor's save: the record alone into its mode's list, and what
// the page shows of the outcome.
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
    const FastInvoices::SaveOutcome outcome = co_await FastInvoices::save(ctrl, m_in.data, mode);
    using Status = FastInvoices::SaveOutcome::Status;
    if (!self) co_return outcome.stored();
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
    if (outcome.movedFrom && ctrl && isVisible()) showNumberMovedToast(this, ctrl->number, *outcome.movedFrom);
    refreshHeader();
    co_return outcome.stored();
}
