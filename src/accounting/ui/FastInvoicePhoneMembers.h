// What the fast invoice editor ("Sell", "Buy", "PreSell", "PreBuy") offers the
// narrow-screen layouts: the members of FactorPhoneHost (through
// AccInvoicePhoneMembers), each the wide page's own operation, read again at
// every narrow build.
#pragma once

#include "narrow/PhoneFactorAction.h"

class FastInvoicePhoneMembers {
  public:
    virtual ~FastInvoicePhoneMembers() = default;
    // An action of the narrow app bar menu and body.
    using Action = PhoneFactorAction;
};
