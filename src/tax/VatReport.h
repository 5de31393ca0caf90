// The VAT report of one period: its documents and totals, its payments, the
// four seasons of the year it ends in, the income tax withheld per payroll
// month and the balance to date. Amounts are in the report currency.
#pragma once

#include "rates/CurrencyConverter.h"
#include "tax/VatDocument.h"
#include "tax/VatPayment.h"
#include "tax/VatTotals.h"

#include <QString>
#include <QStringList>
#include <vector>

// One quarter of a Jalali year: season 1 is months 1 to 3, 4 months 10 to 12.
struct VatSeason {
    int year = 0;
    int season = 1;
    // The documents dated in the season, wherever the period lies.
    VatTotals totals;
    // The VAT payments dated in the season.
    double paid = 0;

    // "بهار", "تابستان", "پاییز" or "زمستان".
    QString name() const { return seasonName(season); }
    static QString seasonName(int season);
};

// A payroll month whose payslips withheld income tax.
struct PayrollTaxMonth {
    // The month's name, a blank and the year.
    QString label;
    double withheld = 0;
    // The tax payments recorded on the month's run.
    double paid = 0;
};

struct VatReport {
    VatTotals totals;
    // The period's documents, newest first.
    std::vector<VatDocument> documents;
    // The period's payments, newest first.
    std::vector<VatPayment> payments;
    // Season 1 first.
    std::vector<VatSeason> seasons;
    // Over every document and payment, also outside the period: positive
    // when VAT is owed, negative a credit.
    double balanceToDate = 0;
    // Oldest month first.
    std::vector<PayrollTaxMonth> payrollMonths;
    QString currency = QStringLiteral("IRT");
    // The converter after every conversion of the report, for showing which
    // rates were used.
    CurrencyConverter converter;
    // The converter's notes, then the report's own.
    QStringList notes;

    // The period's payments, each converted from its currency.
    double paidInPeriod() const { return m_paidInPeriod; }
    double payrollWithheld() const;
    double payrollPaid() const;

    // The report's own notes, after the converter's.
    static const QStringList& fixedNotes();

  private:
    friend class TaxService;
    double m_paidInPeriod = 0;
};
