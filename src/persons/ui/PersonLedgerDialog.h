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

// Where the statement goes to paper. True when done (or nothing was asked
// for); false when it failed, and the dialog says so and stays.
class PdfOutput {
  public:
    virtual ~PdfOutput() = default;
    virtual QCoro::Task<bool> printPersonLedger(QWidget* context, Json person, PersonLedger::Ledger ledger) = 0;
};
// Until the PDF output exists: a toast says it comes later; nothing is written.
class PdfStandIn final : public PdfOutput {
  public:
    QCoro::Task<bool> printPersonLedger(QWidget* context, Json person, PersonLedger::Ledger ledger) override;
};
PdfOutput& pdfOutput();
void setPdfOutput(std::shared_ptr<PdfOutput> output); // null: the stand-in

// The page that opens an invoice of a mode on the invoice with the tag.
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
