#include "payroll/ui/PayslipExport.h"

namespace {

PayslipPdfExport* g_payslipExporter = nullptr;

} // namespace

PayslipExportRequest PayslipExportRequest::of(PayslipExportKind kind, const PayrollRun& run,
                                              std::optional<Payslip> only) {
    PayslipExportRequest request;
    request.kind = kind;
    request.run = run;
    request.only = std::move(only);
    const bool summary = kind == PayslipExportKind::summary;
    request.title = summary ? QStringLiteral("خروجی لیست حقوق") : QStringLiteral("خروجی فیش حقوقی");
    request.initialLandscape = summary;
    return request;
}

void PayslipPdfExport::install(PayslipPdfExport* exporter) {
    g_payslipExporter = exporter;
}

PayslipPdfExport* PayslipPdfExport::installed() {
    return g_payslipExporter;
}
