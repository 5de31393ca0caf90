// What an accounting invoice editor asks of the place that shows it (the
// invoice workspace), and what it offers to the narrow-screen layouts.
#pragma once

#include "container/Json.h"
#include "narrow/FactorPhoneHost.h"

#include <QString>
#include <optional>

class QWidget;
struct InvoiceItem;

class AccInvoiceHost {
  public:
    virtual ~AccInvoiceHost() = default;

    enum class Leave {
        clean,     // nothing unsaved
        discarded, // the user chose not to save
        saved,     // saved just now
        removed,   // the invoice was removed elsewhere and given up here: only its editor goes
    };
    // The editor is done; the host's own leave check decides whether and
    // what closes (the editor never closes the page itself).
    virtual void requestLeave(Leave why) = 0;
    // Every change of the unsaved-changes flag, once per change.
    virtual void unsavedChanged(bool dirty) = 0;
    // A new title for the tab (the person's name).
    virtual void titleChanged(const QString& title) = 0;
    // The PDF button, Ctrl+P and the narrow layout's PDF action.
    virtual void exportPdf() = 0;
};

// The editor members the narrow layouts build their rows, sheets and bars
// from; each is the wide page's own builder, so a narrow row behaves the same.
// The narrow layout's own state lives with the layout the editor keeps.
class AccInvoicePhoneMembers : public FactorPhoneHost {};
