// The payslip documents of a run page: the page says what is to be printed
// (every payslip, one payslip, or the month's list) and with which page
// orientation the options sheet starts; the exporter installed by the PDF
// area asks the options, makes the document and does what was chosen. Until
// one is installed a stand-in only says that the documents come later.
#pragma once

#include "payroll/PayrollRun.h"
#include "payroll/Payslip.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

enum class PayslipExportKind { payslips, summary };

struct PayslipExportRequest {
    PayslipExportKind kind = PayslipExportKind::payslips;
    PayrollRun run{};
    // One payslip; none: every payslip of the run (or the list).
    std::optional<Payslip> only{};
    // The options sheet's title and where its orientation starts.
    QString title{};
    bool initialLandscape = false;

    // The request of the run page: the list in landscape, payslips in portrait.
    static PayslipExportRequest of(PayslipExportKind kind, const PayrollRun& run,
                                   std::optional<Payslip> only = std::nullopt);
};

class PayslipPdfExport {
  public:
    virtual ~PayslipPdfExport() = default;
    virtual QCoro::Task<void> exportPayslips(QWidget* context, PayslipExportRequest request) = 0;

    // Not owned; nullptr puts the stand-in back.
    static void install(PayslipPdfExport* exporter);
    // The installed exporter, else the stand-in.
    static PayslipPdfExport* installed();
    static bool isStandIn(const PayslipPdfExport* exporter);
};

// Writes nothing: an info toast that payslip PDFs come in a later version.
class PayslipPdfStandIn final : public PayslipPdfExport {
  public:
    static QString laterText();
    QCoro::Task<void> exportPayslips(QWidget* context, PayslipExportRequest request) override;
};
