// What happens to an invoice editor's controller after the editor went, for
// both invoice editors: the controller leaves the registry, a new invoice
// left clean gives its number back, a save the books never stored is taken
// back and, where the editor moves stock, the products' stock returns to the
// saved invoice.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class InvoiceController;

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
