// The payslip documents of a run page: the page says what is to be printed
// (every payslip, one payslip, or the month's list) and with which page
// orientation the options sheet starts; the exporter installed by the PDF
// area asks the options, makes the document and does what was chosen. The
// program installs it at start.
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

    // Not owned; nullptr takes it out.
    static void install(PayslipPdfExport* exporter);
    // The installed exporter; nullptr before the program installs one.
    static PayslipPdfExport* installed();
};
