// What in the books refers to a person, a product or an account, counted so
// that a delete can name it: posted documents (invoices of every kind,
// vouchers, cheques, movements, production runs, payroll payments and the
// payslips of approved months, expenses), which keep the record in the books, and templates (a person's
// payroll profile, cost-method recipes), which a delete may leave behind
// after asking. The delete refusals live here too, so every page and every
// service refuses the same way.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>

namespace RecordReferences {

struct Uses {
    int employees = 0;
    int recipes = 0;
    int invoices = 0;
    int vouchers = 0;
    int movements = 0;
    int cheques = 0;
    int productions = 0;
    int payrollPayments = 0;
    int payslips = 0;
    int expenses = 0;

    bool any() const;
    // Only the posted documents, only the templates.
    Uses posted() const;
    Uses templates() const;
    Uses& operator+=(const Uses& other);
    bool operator==(const Uses&) const = default;
};

// A person: invoices whose party it is, vouchers and cheques to or from it
// (or passed on to it), payroll payments to it, its payslips in approved or
// paid payroll months (a later payment pays them), and its payroll profile.
Uses ofPerson(const QString& tag);
// A product: cost methods with a row of it, invoices with a row of it, its
// own stock movements and the production runs that made or used it.
Uses ofProduct(const QString& tag);
// A bank account or cash box: its movements, the vouchers paid through it,
// the cheques cleared into it, expenses, production costs and payroll
// payments paid from it.
Uses ofAccount(const QString& tag);

// The counts as one sentence for the delete question, e.g. «این شخص در ۳
// فاکتور و ۱ کارمند به کار رفته است.»; empty when nothing refers. The
// subject is "این شخص", "این کالا", "این موارد" …; plural subjects take the
// plural verb.
QString sentence(const QString& subject, const Uses& uses, bool plural = false);

// Why the records cannot be deleted: the posted documents that use each and
// the balance or stock each holds, then what to do first; nothing when none
// is held (templates alone do not hold a record). One record is spoken of
// as "این شخص", "این کالا", "این حساب"; several by their names.
std::optional<QString> personsRefusal(const QStringList& tags);
std::optional<QString> productsRefusal(const QStringList& tags);
std::optional<QString> accountsRefusal(const QStringList& tags);
// The sections each refusal reads.
std::set<QString> personsSections();
std::set<QString> productsSections();
std::set<QString> accountsSections();

// The question's sentence for what a delete leaves behind (templates only),
// summed over the records; empty when nothing.
QString personsQuestion(const QStringList& tags, bool plural = false);
QString productsQuestion(const QStringList& tags, bool plural = false);

} // namespace RecordReferences
