// The account status of the invoice an editor holds: its balances as the
// editor has it now (possibly unsaved), for the card and the PDF.
#pragma once

#include "accounting/AccountBalances.h"
#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/ExchangeRateController.h"

#include <memory>
#include <optional>
#include <vector>

class InvoiceController;

namespace Accounting {

// The controller's figures, with the moment of the editor's record. The tag
// is the controller's: a new invoice's record holds its tab's tag until the
// first save, while its vouchers are linked to the controller's.
OpenInvoice openInvoiceOf(const InvoiceController& ctrl, const Json& record);

// In the invoice's money unit with the books' rates, at the clock's now.
Balances editorBalances(const InvoiceController& ctrl, const Json& record);

// editorBalances for one editor that redraws on every edit: the books are
// read again only when what that reading depends on changed (the person,
// the invoice's tag, moment and money unit, the rates, a list it reads);
// the invoice's own part comes from the controller every time.
class EditorBalances {
  public:
    Balances of(const InvoiceController& ctrl, const Json& record);
    // How often the books were read.
    int readings() const { return m_readings; }

  private:
    struct Inputs {
        QString personTag;
        QString recordTag;
        QString moneyUnit;
        qint64 cut = 0;
        TomanRates rates;
        // Held weakly, so no list replaced meanwhile stays in memory for it.
        std::vector<JsonHold::Weak> lists;
        bool operator==(const Inputs& other) const;
    };
    std::optional<Inputs> m_inputs;
    std::optional<Decimal> m_before;
    int m_readings = 0;
};

// Whether the PDF prints the balances: the switch on and a person linked.
bool printsAccountStatus(const InvoiceController& ctrl);

} // namespace Accounting
