// The run page's payslip documents in the running program: the options sheet
// in the payroll accent, the payslips or the month's list saved in the
// reports folder, then the chosen action on the file; a failure is told in a
// toast and the developer log.
#pragma once

#include "payroll/ui/PayslipExport.h"

class PayslipPdf final : public PayslipPdfExport {
  public:
    QCoro::Task<void> exportPayslips(QWidget* context, PayslipExportRequest request) override;

    // The program's one exporter, installed for its whole run.
    static void install();
};
