// The person ledger dialog's ways out, wired in the window: its print action
// goes through the options sheet to the ledger document and the export's
// last step, and an invoice it lists opens in the accounting workspace.
#pragma once

#include "persons/ui/PersonLedgerDialog.h"

#include <QColor>

class PersonLedgerPdf final : public PersonLedgerDialog::PdfOutput {
  public:
    static constexpr QRgb kAccent = 0xFFB22E55;

    // False when the document could not be made or its last step failed
    // (written to the developer log); true otherwise, also when the sheet
    // was closed without an action.
    QCoro::Task<bool> printPersonLedger(QWidget* context, const PersonLedgerDialog::LedgerPrint& print) override;

    // The workspace of the mode, opened on the saved invoice of the tag.
    static QWidget* invoicePage(const QString& mode, const QString& tag);
    // Installs both into the dialog.
    static void install();
};
