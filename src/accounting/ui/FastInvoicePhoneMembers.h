// What the fast invoice editor ("Sell", "Buy", "PreSell", "PreBuy") offers the
// narrow-screen layouts beyond the accounting editor's members: each member
// is the wide page's own operation, read again at every narrow build.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class FastInvoicePhoneMembers {
  public:
    virtual ~FastInvoicePhoneMembers() = default;

    // An action of the narrow app bar menu and body.
    struct Action {
        char32_t icon = 0;
        QString label;
        std::function<void()> onTap;
    };

    // True only when the store took the record.
    virtual QCoro::Task<bool> phoneSave() = 0;
    virtual QString phoneTitle() const = 0;
    virtual QString phonePersonRole() const = 0;
    virtual char32_t phoneIcon() const = 0;
    virtual bool phoneReceiveSide() const = 0;    // sell side
    virtual bool phoneHasReference() const = 0;   // buy side: the reference number
    virtual bool phoneLinksPeople() const = 0;    // pre-invoices pick a person
    virtual bool phoneLinksCatalogue() const = 0; // pre-invoices pick products
    virtual bool phoneTakesMoney() const = 0;     // false on pre-invoices
    virtual void phoneOnPersonTyped(const QString& text) = 0;
    virtual void phonePickTime() = 0;
    virtual void phoneVoucherDialog(std::optional<int> editIndex) = 0;
    virtual void phoneEditVat() = 0;
    virtual void phoneShowDiscountDialog() = 0;
    // The conversion of a pre-invoice, only where the user may make the
    // accounting invoice; none on "Sell" and "Buy".
    virtual std::optional<Action> phoneConvertAction() = 0;
};
