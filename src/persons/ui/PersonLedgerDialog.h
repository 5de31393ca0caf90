// A person's account statement in a dialog: the balance pill, five figures,
// the table of entries with their running balance (optionally each
// invoice's rows), opening an invoice, and printing to PDF. The ledger is
// computed once when the dialog opens.
#pragma once

#include "container/Json.h"
#include "persons/PersonLedger.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class LedgerTones;

namespace PersonLedgerDialog {

// What goes to paper: the ledger the dialog shows, for the person it shows.
struct LedgerPrint {
    Json person;
    PersonLedger::Ledger ledger;
    QString groupLabel;     // the group shown under the name; empty without one
    bool showItems = false; // the switch "نمایش اقلام فاکتورها" when printing was asked
};

// Where the statement goes to paper. True when done (or nothing was asked
// for); false when it failed, and the dialog says so and stays. The caller
// keeps `print` until the task completes.
class PdfOutput {
  public:
    virtual ~PdfOutput() = default;
    virtual QCoro::Task<bool> printPersonLedger(QWidget* context, const LedgerPrint& print) = 0;
};
// The installed output; nullptr before the program installs it at start.
PdfOutput* pdfOutput();
void setPdfOutput(std::shared_ptr<PdfOutput> output);

// The page that opens an invoice of a mode on the invoice with the tag; the
// program installs the accounting workspace. Null (and by default): the
// dialog shows again.
using InvoicePage = std::function<QWidget*(const QString& mode, const QString& tag)>;
InvoicePage& invoicePage();

// The invoice mode and permission key of an entry kind; none for vouchers.
std::optional<std::pair<QString, QString>> _factorScreen(const QString& kind);

// Completes when the dialog (and any invoice opened from it) has closed.
QCoro::Task<void> showPersonLedgerDialog(QWidget* context, Json person, QString subtitle, bool fullscreen = false);

} // namespace PersonLedgerDialog

// The table of a ledger: opening row, entries (and invoice rows), totals.
class _LedgerTable final : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        const PersonLedger::Ledger* ledger = nullptr;
        bool showInvoiceRows = false;
        QSet<QString> expanded{};
        bool fullscreen = false;
        std::function<void(QString)> onToggle{};
        std::function<void(Json)> onOpenInvoice{};
    };
    explicit _LedgerTable(Inputs inputs, QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Inputs m_inputs;
    QHash<QObject*, QString> m_toggles; // entry rows that open or close their invoice rows
};
