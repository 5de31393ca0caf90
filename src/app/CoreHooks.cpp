#include "app/CoreHooks.h"

#include "app/ExchangeReportPdf.h"
#include "app/InventoryPdf.h"
#include "app/InvoicePdfFlow.h"
#include "app/MainWindow.h"
#include "app/PayslipPdf.h"
#include "app/PersonLedgerPdf.h"
#include "app/ReportTablePdf.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "home/HomeFiguresWiring.h"
#include "home/HomePages.h"
#include "inventory/ui/InventoryPage.h"
#include "accounting/ui/InvoiceWorkspace.h"
#include "inventory/ui/InventoryPrint.h"
#include "payroll/ui/PayslipExport.h"
#include "persons/ui/PersonLedgerDialog.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "products/ui/Newproduct.h"
#include "reports/ui/ReportTablePrint.h"
#include "server/ui/BooksPasswordDialog.h"
#include "server/ui/StoragePanel.h"
#include "invoice/StockRepair.h"
#include "rates/ExchangeRates.h"
#include "server/ui/StoragePage.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

void registerControllers() {
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
    ExchangeRates::install();
    ControllerRegistry::make<AccountController>();
}

QStringList missingHooks() {
    const std::pair<const char*, bool> hooks[] = {
        {"InventoryPage::productFormFactory", bool(InventoryPage::productFormFactory())},
        {"PersonLedgerDialog::pdfOutput", PersonLedgerDialog::pdfOutput() != nullptr},
        {"ExchangeReportPrinter", ExchangeReportPrinter::installed() != nullptr},
        {"InventoryPdfExport", InventoryPdfExport::installed() != nullptr},
        {"PayslipPdfExport", PayslipPdfExport::installed() != nullptr},
        {"ReportTablePdfExport", ReportTablePdfExport::installed() != nullptr},
        {"InvoiceExportFlow", InvoiceExportFlow::installed() != nullptr},
        {"BooksPasswordDialog", bool(BooksPasswordDialog::implementation())},
        {"StoragePage", bool(StoragePage::implementation())},
        {"StoragePanel::backupPage", bool(StoragePanel::backupPage())},
    };
    QStringList missing;
    for (const auto& [name, installed] : hooks)
        if (!installed) missing.push_back(QString::fromLatin1(name));
    return missing;
}

void installCoreHooks(MainWindow& window) {
    // The transfer form's picker offers "new product" through the products area.
    InventoryPage::productFormFactory() = [] { return new Newproduct; };
    PersonLedgerPdf::install();
    // The movement history prints through the PDF documents.
    ExchangeReportPdf::install();
    // The inventory page prints its lists through the inventory document.
    InventoryPdf::install();
    // The run page's payslips and payroll list through their documents.
    PayslipPdf::install();
    // The persons and products reports print through their documents.
    ReportTablePdf::install();
    // Backups before the books open: the daily one runs once they are, and a
    // storage switch is refused without them.
    installBackupServices();
    // The sign-in pages' storage dialogs, and the storage panel's way to backups.
    StoragePage::install([] { return HomePages::makePage(QString::fromLatin1(HomePages::backupPage)); });
    QPointer<MainWindow> target(&window);
    Database::hooks().warningToast = [target](const QString& caption, const QString& text, int durationMs) {
        if (!target) return false;
        GlassToast::showGlassToast(text, {.caption = caption,
                                          .context = target.data(),
                                          .duration = std::chrono::milliseconds(durationMs),
                                          .kind = GlassToastKind::warning});
        return true;
    };
    Database::hooks().redrawAll = [] {
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    };
    MainController::onThemeMode = [](bool dark) { AppTheme::setDarkMode(dark); };
    OutflowWarningDialog::install();
    // Both invoice workspaces print through the document service.
    PdfInvoiceExportFlow::install();
    Database::hooks().popToFirstPage = [target] {
        if (target) target->navigator()->popToFirst();
    };
    Database::hooks().reloadBooks = []() -> QCoro::Task<void> { co_await AccountService::reloadBooks(); };
    // Stock counts only what saved invoices moved, also after a killed editor.
    Database::hooks().booksOpened = []() -> QCoro::Task<void> { co_await StockRepair::reconcileOpenBooks(); };
}
