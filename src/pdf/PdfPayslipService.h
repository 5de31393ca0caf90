// A payroll month on paper: one fixed page per payslip (identity, earnings
// beside deductions, the net pay, and at the page's foot the insurance note
// and the signatures), or the month's payroll list with its totals. Amounts
// are whole numbers; files are named after the month, not the day of saving.
#pragma once

#include "container/JsonTape.h"
#include "payroll/PayrollRun.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"

#include <QColor>
#include <QString>
#include <map>
#include <optional>
#include <vector>

enum class PayslipDocument { payslips, summary };

// The texts of an employee's payroll profile that a payslip prints; an
// empty one prints "-".
struct PayslipProfileTexts {
    QString nationalId;
    QString insuranceNumber;
    QString employmentDate;
};

// The profiles the documents print, by person tag; an employee without one
// prints "-".
using PayslipProfiles = std::map<QString, PayslipProfileTexts>;

class PdfPayslipService {
  public:
    // `payslips` empty: every payslip of the run; the list always covers the
    // whole run. `size` as chosen, turned here.
    PdfPayslipService(const PayrollRun& run, std::optional<std::vector<Payslip>> payslips,
                      PayslipDocument document, const PdfPageFormat& size, bool landscape, bool colorMode,
                      PayslipProfiles profiles);

    // Builds and saves the document in the reports folder; throws on any
    // failure (nothing partial is returned).
    static PdfOutput generate(bool colorMode, PayslipDocument document, bool landscape,
                              const PdfPageFormat& size, const PayrollRun& run,
                              const PayslipProfiles& profiles,
                              std::optional<std::vector<Payslip>> payslips = std::nullopt);

    // The document generate paints, not saved.
    PdfDocument buildDocument() const;
    const std::vector<Payslip>& printed() const { return m_payslips; }

    // The profiles of the run's employees from a persons list, each the
    // first person of the tag whose record holds a "Payroll" map. The second
    // form reads the persons controller.
    static PayslipProfiles profilesOf(JsonView persons, const PayrollRun& run);
    static PayslipProfiles profilesOf(const PayrollRun& run);

    // Rounded to a whole number, halves away from zero, grouped by ","; never
    // decimals. NaN and the infinities count as 0.
    static QString _fmt(double value);
    static QString _fmt(const Decimal& value);
    static QString _currencyName(const PayrollRun& run);

    static QColor _accent(bool colorMode);
    static QColor _tint(bool colorMode);

  private:
    void payslipPage(PdfDocument& doc, int page, const Payslip& slip) const;
    void emptyPage(PdfDocument& doc) const;
    void summaryDocument(PdfFlow& flow) const;
    // Returns the height used from `top`.
    double header(PdfDocument& doc, int page, double left, double width, double top,
                  const QString& title) const;

    PayrollRun m_run;
    std::vector<Payslip> m_payslips;
    PayslipDocument m_document;
    PdfPageFormat m_size;
    bool m_landscape;
    bool m_color;
    PayslipProfiles m_profiles;
};

// "فیش_حقوقی" (with "_" and the employee's name when one payslip is
// printed) or "لیست_حقوق", then "-", the month's name, "-", the year and
// ".pdf"; the whole name made safe, so a name's "/" or line break cannot
// reach the file system.
QString payslipPdfFileName(PayslipDocument document, const PayrollRun& run,
                           const std::vector<Payslip>& printed);
