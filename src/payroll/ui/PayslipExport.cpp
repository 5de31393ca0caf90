#include "payroll/ui/PayslipExport.h"

#include "widgets/GlassToast.h"

namespace {

PayslipPdfExport* g_payslipExporter = nullptr;

PayslipPdfStandIn& payslipStandIn() {
    static PayslipPdfStandIn standIn;
    return standIn;
}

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
    return g_payslipExporter ? g_payslipExporter : &payslipStandIn();
}

bool PayslipPdfExport::isStandIn(const PayslipPdfExport* exporter) {
    return exporter == &payslipStandIn();
}

QString PayslipPdfStandIn::laterText() {
    return QStringLiteral("خروجی PDF فیش حقوقی در نسخه‌های بعدی می‌آید.");
}

QCoro::Task<void> PayslipPdfStandIn::exportPayslips(QWidget* context, PayslipExportRequest request) {
    Q_UNUSED(request);
    GlassToast::showGlassToast(laterText(), {.caption = QStringLiteral("به‌زودی"),
                                             .context = context,
                                             .duration = {},
                                             .icon = {},
                                             .kind = GlassToastKind::info});
    co_return;
}
