// An invoice editor's controller from its start to after the editor went:
// registered, filled from the record, the leave asked, and the closing.
#include "accounting/ui/EditorClosing.h"

#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/ui/AccBuySellTable.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Tags.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/ui/EditorParts.h"

#include <QTimer>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

InvoiceController* takeEditorController(const Json& data, const QString& mode, QString& controllerTag) {
    controllerTag = data.contains("Tag") && !data["Tag"].is_null() ? JsonFields::anyTextOf(data, "Tag")
                                                                     : Database::generateTag(tagPrefixForMode(mode));
    auto& created = ControllerRegistry::putTagged(controllerTag, std::make_unique<InvoiceController>());
    InvoiceController* ctrl = ControllerRegistry::findTagged<InvoiceController>(controllerTag);
    if (!ctrl) ctrl = &created;
    ctrl->controllerTag = controllerTag;
    return ctrl;
}

QCoro::Task<bool> fillEditorController(QPointer<InvoiceController> ctrl, std::shared_ptr<Json> data, bool isEdit,
                                       QString mode, bool fillGaps, QString tag) {
    bool failed = false;
    try {
        if (ctrl) co_await ctrl->initFromData(*data, isEdit, mode, fillGaps);
    } catch (const std::exception& error) {
        failed = true;
        Database::logError(QStringLiteral("Opening invoice ") + tag + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    co_return !failed && ctrl;
}

QCoro::Task<void> leaveEditor(QWidget* page, QPointer<InvoiceController> ctrl, EditorLeave how) {
    QPointer<QWidget> self(page);
    if (!ctrl || !ctrl->dirty()) {
        how.leave(AccInvoiceHost::Leave::clean);
        co_return;
    }
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<std::optional<QString>> asking =
        EditorParts::askSaveBeforeLeaving(page, how.accent, how.question, how.yesTint);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    if (*answer == QLatin1String("no")) {
        how.leave(AccInvoiceHost::Leave::discarded);
        co_return;
    }
    const bool stored = co_await how.save();
    if (!self || !stored) co_return;
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(100);
    co_await pause;
    if (self) how.leave(AccInvoiceHost::Leave::saved);
}

void EditorOpenGate::finish() {
    done = true;
    emit finished();
}

namespace {

// What closing an editor does with its invoice, read from its controller.
struct ClosingFacts {
    bool dirty = false;
    bool release = false;
    // A save kept in memory but not stored goes back to `saved`.
    bool takeBack = false;
    QString recordTag;
    std::optional<Json> saved;
    std::shared_ptr<InvoiceManager> manager;
};

ClosingFacts closingFacts(InvoiceController& ctrl, const EditorClosing& closing) {
    ClosingFacts facts;
    facts.dirty = ctrl.dirty();
    facts.recordTag = ctrl.tag;
    facts.release = !facts.dirty && !closing.isEdit;
    if (ctrl.unstoredSave) {
        // The list holds the dropped save itself: what the books stored
        // before it is what the invoice goes back to.
        facts.takeBack = true;
        facts.saved = ctrl.unstoredSave->storedBefore;
    } else if (facts.dirty && closing.reconcilesStock) {
        const QString key = AccountingModes::listKey(closing.mode);
        if (!key.isEmpty())
            for (const JsonView entry : Accounting::controllerOf(Accounting::invoiceListOf(closing.mode)).view(key))
                if (JsonFields::anyTextOf(entry, "Tag") == facts.recordTag) {
                    facts.saved = entry.toJson();
                    break;
                }
    }
    facts.manager = std::move(ctrl.manager);
    return facts;
}

// After the editor is gone: nothing here touches it.
QCoro::Task<void> closeAfter(EditorClosing closing, ClosingFacts known) {
    QPointer<InvoiceController> ctrl = closing.ctrl;
    std::shared_ptr<EditorOpenGate> opening = closing.opening;
    if (opening && !opening->done) co_await qCoro(opening.get(), &EditorOpenGate::finished);
    if (opening && ctrl) known = closingFacts(*ctrl, closing);
    const bool dirty = known.dirty;
    const bool release = known.release;
    const bool takeBack = known.takeBack;
    const QString recordTag = known.recordTag;
    std::optional<Json> saved = known.saved;
    std::shared_ptr<InvoiceManager> manager = known.manager;
    if (closing.reconcilesStock) {
        QTimer frame;
        frame.setSingleShot(true);
        frame.start(0);
        co_await frame;
        // Stock writes of the last edits land before the products are put back.
        while (ctrl && ctrl->pendingStockWrites() > 0)
            co_await qCoro(ctrl.data(), &InvoiceController::stockWriteDone);
    }
    const QString tag = closing.controllerTag;
    if (ctrl && ControllerRegistry::findTagged<InvoiceController>(tag) == ctrl) ControllerRegistry::removeTagged(tag);
    try {
        if (takeBack) {
            const Vouchers::Result taken =
                co_await Accounting::takeBackUnstoredSave(closing.mode, recordTag, saved);
            if (!taken.ok)
                Database::logWarning(QStringLiteral("Dropped invoice not stored yet: ") + recordTag +
                                     QStringLiteral(" (sent again)"));
        } else if (dirty && closing.reconcilesStock) {
            co_await InvoiceController::reconcileFactorExchanges(saved, recordTag, closing.mode);
        }
        if (release && manager && !recordTag.isEmpty()) co_await manager->release(recordTag);
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Closing invoice ") + recordTag + QStringLiteral(": ") +
                           QString::fromUtf8(error.what()));
    }
    AccEditorClosings& closings = AccEditorClosings::instance();
    if (--closings.pending == 0) emit closings.settled();
}

} // namespace

void closeEditorController(EditorClosing closing) {
    if (!closing.ctrl) return;
    // Still opening: the facts are read once the opening ended.
    if (closing.opening && closing.opening->done) closing.opening.reset();
    ClosingFacts known = closing.opening ? ClosingFacts() : closingFacts(*closing.ctrl, closing);
    ++AccEditorClosings::instance().pending;
    closeAfter(std::move(closing), std::move(known));
}

#include "moc_EditorClosing.cpp"
