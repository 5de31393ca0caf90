#include "pdf/ui/InvoicePdfExport.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/MainController.h"
#include "invoice/InvoiceController.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfInvoiceService.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/DevLog.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace {

// Open from the chosen options until the file is saved or the export fails.
AppDialogWindow* showInvoiceProgress(QWidget* page) {
    auto* card = new QWidget;
    card->setObjectName(QLatin1String(InvoicePdfExport::kProgressName));
    card->setLayoutDirection(Qt::RightToLeft);
    card->setMaximumWidth(360);
    card->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(60);
    row->addWidget(busy);
    row->addWidget(TextBuilders::text(QStringLiteral("در حال ساخت PDF ..."), 13, QFont::Normal), 1);
    auto* dialog = new AppDialogWindow(page, card);
    EscapeToBack::setBarrierDismissible(dialog, false);
    dialog->open();
    return dialog;
}

QCoro::Task<void> showInvoicePdfError(QWidget* page, QString message) {
    auto* body = TextBuilders::text(message, 12.5, QFont::Normal);
    body->setObjectName(QLatin1String(InvoicePdfExport::kErrorName));
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), QColor::fromRgba(AppDialog::kDanger));
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    AppDialogShellOptions options;
    options.actions.append(close);
    options.maxWidth = AppDialog::kConfirmWidth;
    co_await AppDialog::showAppDialog(page, QColor::fromRgba(AppDialog::kDanger), Glyphs::error, QStringLiteral("خطا"),
                                      body, options);
}

} // namespace

QCoro::Task<std::optional<QString>> InvoicePdfExport::runInvoiceExport(QWidget* page,
                                                                        QPointer<const InvoiceController> controller,
                                                                        QString mode, Json invoice, double balanceAfter,
                                                                        double balanceBefore, bool includeAccountStatus) {
    QPointer<QWidget> guard(page);
    const QColor accent = QColor::fromRgba(Database::modeFactorColor(mode));
    const std::optional<PdfPrintOptions> options = co_await PdfExportUi::showPdfPrintOptions(page, accent);
    if (!options || !PdfExportUi::stillShown(guard) || !controller) co_return std::nullopt;

    // What the document prints is taken now; the editor may go meanwhile.
    PdfInvoiceService::Inputs inputs;
    inputs.content = PdfInvoiceContent::of(*controller, mode, invoice);
    inputs.business = Database::mainCTRL().jobSpec();
    inputs.includeAccountStatus = includeAccountStatus;
    inputs.balanceBefore = balanceBefore;
    inputs.balanceAfter = balanceAfter;
    inputs.size = options->size;
    inputs.landscape = options->landscape;
    inputs.colorMode = options->colorMode;
    inputs.language = Database::mainCTRL().language();

    QPointer<AppDialogWindow> progress = showInvoiceProgress(guard);
    // One turn so the progress dialog is drawn before the work starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    std::exception_ptr failure;
    PdfOutput output;
    try {
        inputs.logo = PdfInvoiceService::readLogo();
        const PdfInvoiceService service(std::move(inputs));
        const QByteArray bytes = service.buildBytes();
        output = PdfOutput{service.saveBytes(bytes), bytes, options->format()};
    } catch (...) {
        failure = std::current_exception();
    }
    if (progress) progress->finish(std::nullopt);
    if (!failure && PdfExportUi::stillShown(guard)) {
        try {
            co_await PdfExportUi::finishPdfExport(accent, options->action, guard, output);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        QString what;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
            what = QStringLiteral("unknown error");
        }
        DevLog::write(QStringLiteral("❌ PDF error: ") + what + QStringLiteral("\n(invoice export, mode ") + mode +
                      QStringLiteral(")"));
        if (PdfExportUi::stillShown(guard)) co_await showInvoicePdfError(guard, PdfFileWriter::pdfErrorMessage(failure));
        co_return std::nullopt;
    }
    co_return output.path;
}
