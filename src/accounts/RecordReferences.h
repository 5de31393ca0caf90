// What in the books refers to a person, a product or an account, counted so
// that a delete can name it before it leaves those records pointing at
// nothing: employees (a person's payroll profile), cost-method recipes,
// invoices of every kind, vouchers and movements.
#pragma once

#include <QString>
#include <QStringList>

namespace RecordReferences {

struct Uses {
    int employees = 0;
    int recipes = 0;
    int invoices = 0;
    int vouchers = 0;
    int movements = 0;

    bool any() const { return employees + recipes + invoices + vouchers + movements > 0; }
    Uses& operator+=(const Uses& other);
    bool operator==(const Uses&) const = default;
};

// A person: invoices whose party it is, vouchers to or from it, and its
// payroll profile.
Uses ofPerson(const QString& tag);
// A product: cost methods with a row of it, invoices with a row of it, and
// its own stock movements.
Uses ofProduct(const QString& tag);
// A bank account or cash box: its movements and the vouchers paid through it.
Uses ofAccount(const QString& tag);

// The counts as one sentence for the delete question, e.g. «این شخص در ۳
// فاکتور و ۱ کارمند به کار رفته است.»; empty when nothing refers. The
// subject is "این شخص", "این کالا", "این موارد" …; plural subjects take the
// plural verb.
QString sentence(const QString& subject, const Uses& uses, bool plural = false);

} // namespace RecordReferences
