// An invoice editor's controller from its start to after the editor went,
// for both invoice editors: the controller registered under the tab's tag,
// the leave asked through the host, and the closing: the controller leaves
// the registry, a new invoice left clean gives its number back, a save the
// books never stored is taken back and, where the editor moves stock, the
// products' stock returns to the saved invoice.
#pragma once

#include "accounting/ui/AccInvoiceHost.h"
#include "container/Json.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class InvoiceController;
class QWidget;

// The controller of the invoice in `data` (its "Tag", or a new tag of the
// mode's kind, in `controllerTag`), registered under that tag; one already
// registered there stays.
InvoiceController* takeEditorController(const Json& data, const QString& mode, QString& controllerTag);

// Fills the controller from the invoice `data` (`fillGaps` as the
// controller takes it); false when that failed (logged under `tag`) or the
// controller went meanwhile.
QCoro::Task<bool> fillEditorController(QPointer<InvoiceController> ctrl, std::shared_ptr<Json> data, bool isEdit,
                                       QString mode, bool fillGaps, QString tag);

// Leaves through `leave`: at once when nothing is unsaved; otherwise after
// asking `question` over `page`, and after a stored `save` when the answer
// is yes. Nothing happens once `page` went.
struct EditorLeave {
    QColor accent;
    QString question;
    std::optional<QColor> yesTint;
    std::function<QCoro::Task<bool>()> save;
    std::function<void(AccInvoiceHost::Leave why)> leave;
};
QCoro::Task<void> leaveEditor(QWidget* page, QPointer<InvoiceController> ctrl, EditorLeave how);

// The opening of an editor's invoice: it ends once, opened or not, and may
// outlive the editor.
class EditorOpenGate final : public QObject {
    Q_OBJECT
  public:
    bool done = false;
    void finish();
  Q_SIGNALS:
    void finished();
};

struct EditorClosing {
    QPointer<InvoiceController> ctrl;
    QString controllerTag;
    QString mode;
    bool isEdit = false;
    // Still running: the closing waits for it before reading the invoice.
    std::shared_ptr<EditorOpenGate> opening;
    // Waits for the stock writes of the last edits and puts the products'
    // stock back to the saved invoice when it was left unsaved.
    bool reconcilesStock = false;
};

// Starts the closing; AccEditorClosings counts it until it ends.
void closeEditorController(EditorClosing closing);
