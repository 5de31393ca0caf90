// The accounting editor's save: the invoice with its stock movements and
// person postings in one group, asking first over a record changed elsewhere.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/InvoiceVouchers.h"
#include "accounting/ReturnLimits.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/SharedBooks.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/EditorSaveGate.h"
#include "invoice/ui/InvoiceUi.h"
#include "storage/StorageService.h"
#include "widgets/GlassToast.h"

DataController& AccBuySellTableState::sectionOf(const QString& mode) {
    return Accounting::controllerOf(Accounting::invoiceListOf(mode));
}

std::optional<Json> AccBuySellTableState::storedInvoiceOf(const QString& mode, const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    DataController& section = sectionOf(mode);
    const QString key = AccountingModes::listKey(mode);
    // Found by the tag's bytes: a year is searched without a text per record.
    const std::optional<std::size_t> at = section.placeOf(key, tag);
    if (!at) return std::nullopt;
    return section.view(key)[*at].toJson();
}

// --- Saving ----------------------------------------------------------------

QCoro::Task<bool> AccBuySellTableState::saveOnce() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    std::shared_ptr<Json> data = m_in.data;
    if (!AccountingModes::isAccountingMode(mode)) {
        toastUnknownMode();
        co_return false;
    }
    if (!ctrl) co_return false;
    if (ctrl->hasMixedRowMoneyUnits()) {
        toastMixedUnits(*ctrl);
        co_return false;
    }
    // A reference row returned beyond its quantity (this invoice with the
    // saved returns), however the quantities were raised.
    if (mode.endsWith(QLatin1String("Return"))) {
        std::vector<Accounting::ReturnRow> rows;
        for (const InvoiceItem& item : ctrl->items)
            rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
        const std::vector<Accounting::OverReturn> over = Accounting::overReturnedRows(mode, ctrl->tag, rows);
        if (!over.empty()) {
            GlassToast::showGlassToast(Accounting::overReturnMessage(over),
                                       {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                        .context = this,
                                        .kind = GlassToastKind::error});
            co_return false;
        }
    }
    // The other way round: an edit of the sold or bought invoice may not
    // leave a row below what its saved returns took.
    if (mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuy")) {
        std::vector<Accounting::KeptRow> rows;
        for (const InvoiceItem& item : ctrl->items)
            rows.push_back({item.tag, DecimalMath::decOf(item.quantity)});
        const std::vector<Accounting::ReturnedBeyondRow> below =
            Accounting::rowsBelowTheirReturns(mode, ctrl->tag, rows);
        if (!below.empty()) {
            GlassToast::showGlassToast(Accounting::belowReturnsMessage(below),
                                       {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                        .context = this,
                                        .duration = std::chrono::seconds(6),
                                        .kind = GlassToastKind::error});
            co_return false;
        }
    }
    // Changed or removed on another computer since it was opened: ask.
    // Kept, the editor's invoice goes over the live one (its stock entries
    // kept); a removed one is stored again. Taken, nothing is written and the
    // editor shows theirs.
    std::optional<Json> live = storedInvoiceOf(mode, ctrl->tag);
    if (m_opened.stored()) {
        QCoro::Task<bool> settling = settleStale(live);
        const bool writes = co_await std::move(settling);
        if (!writes || !self || !ctrl) co_return false;
        live = storedInvoiceOf(mode, ctrl->tag);
        if (live) *data = *live;
    }
    // A person or product deleted on another computer meanwhile: nothing
    // is written, the number stays reserved and the edits stay.
    std::vector<SharedBooks::Named> named = namedRecordsOf(*ctrl, live);
    QCoro::Task<std::optional<QString>> checking = SharedBooks::namedGone(named);
    const std::optional<QString> gone = co_await std::move(checking);
    if (!self || !ctrl) co_return false;
    if (gone) {
        GlassToast::showGlassToast(
            *gone,
            {.caption = QStringLiteral("فاکتور ذخیره نشد"), .context = this, .kind = GlassToastKind::error});
        co_return false;
    }
    live = storedInvoiceOf(mode, ctrl->tag);
    const QString key = AccountingModes::listKey(mode);
    DataController& section = sectionOf(mode);
    // Read just now, with no pause since: a year is searched once, not again.
    const bool firstSave = !live.has_value();
    if (firstSave) {
        std::optional<int> moved;
        try {
            moved = co_await ctrl->confirmNumber();
        } catch (const NumberClaimFailed& failed) {
            Database::logWarning(QStringLiteral("Number not confirmed: ") + failed.detail());
        }
        if (!self || !ctrl) co_return false;
        if (moved) {
            showNumberMovedToast(this, ctrl->number, *moved, ctrl->numberTakenElsewhere);
            // The header, and the PDF made from the editor, show the number saved.
            refreshHeader();
        }
    }
    // A return credits what its reference charged for the rows, as they
    // stand now.
    if (Accounting::settleReturnCharge(*ctrl, mode)) refreshFigures();
    const quint64 editsSaved = ctrl->editCount();
    const Json record = ctrl->buildSavePayload(*data, mode);
    const QString recordTag = ctrl->tag;
    // The stored record before this save, for putting it back when the save
    // is not stored. A first save paused for its number, but nobody else
    // stores under this editor's tag.
    const std::optional<Json> before = firstSave ? storedInvoiceOf(mode, recordTag) : live;

    std::function<QCoro::Task<WriteOutcome>()> work = [&section, key, record, recordTag,
                                                         mode]() -> QCoro::Task<WriteOutcome> {
        WriteOutcome outcome = WriteOutcome::stored();
        if (section.store()) {
            QString listKey = key;
            QCoro::Task<WriteOutcome> putting = section.putRecord(std::move(listKey), record);
            outcome = co_await std::move(putting);
        }
        const bool taken = outcome.isDone();
        // A list the store did not take leaves the invoice unsaved and its
        // products' stock as the edits left it.
        if (taken) co_await InvoiceController::reconcileFactorExchanges(record, recordTag, mode);
        co_return outcome;
    };
    WriteOutcome outcome;
    QString refusal;
    // The records it names stay in the books until the invoice is stored.
    const SharedBooks::NamedHold held(section.section(), std::move(named));
    // A group of writes that fails (the server dropped it) is a refusal too.
    try {
        outcome = co_await StorageService::batch<WriteOutcome>(std::move(work));
        // Kept whole in the server's outbox: saved as far as the editor goes.
        if (StorageService::lastBatchKept()) outcome = WriteOutcome::keptOffline();
    } catch (const std::exception& error) {
        refusal = QString::fromUtf8(error.what());
        outcome = WriteOutcome::refused(refusal);
    }
    if (held.lost()) {
        refusal = co_await held.refusal(refusal);
        outcome = WriteOutcome::refused(refusal);
    }
    if (!refusal.isEmpty()) {
        Database::logWarning(QStringLiteral("Invoice batch failed: ") + refusal);
    } else if (outcome.status == WriteOutcome::Status::queued) {
        try {
            co_await StorageService::flush();
            if (section.store() && section.store()->hasUnsaved()) refusal = QStringLiteral("تغییر هنوز ذخیره نشده است.");
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
    } else if (!outcome.isDone()) {
        refusal = outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason;
    }
    if (!refusal.isEmpty()) {
        // The list in memory may hold the record all the same, sent again by
        // the store: what was stored before it is what dropping the edits
        // brings back.
        if (ctrl && !ctrl->unstoredSave && Accounting::findInvoice(mode, recordTag) != before)
            ctrl->unstoredSave = InvoiceController::UnstoredSave{before};
        Database::logWarning(QStringLiteral("Invoice not stored: ") + recordTag);
        if (self)
            GlassToast::showGlassToast(refusal, {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                                 .context = self.data(),
                                                 .kind = GlassToastKind::error});
        co_return false;
    }
    // The stored invoice is this editor's now: saving again asks only when
    // it changes again elsewhere.
    if (self) self->m_opened.remember(storedInvoiceOf(mode, recordTag));
    // An edit made while the record was being stored is not in it.
    if (ctrl) {
        ctrl->unstoredSave.reset();
        ctrl->markCleanAfter(editsSaved);
    }
    co_return true;
}
