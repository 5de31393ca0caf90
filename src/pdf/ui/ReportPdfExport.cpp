#include "pdf/ui/ReportPdfExport.h"

#include "pdf/PdfFileWriter.h"
#include "pdf/ui/PdfExportUi.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerUi.h"
#include "widgets/ShortcutLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
void showFailure(QWidget* page, const QString& message) {
    GlassToast::showGlassToast(message, {.caption = QStringLiteral("خطا"), .context = page, .duration = {}, .icon = {},
                                         .kind = GlassToastKind::error});
}
} // namespace

QCoro::Task<void> ReportPdfExport::exportStatementPdf(QWidget* page, QColor accent, std::function<PdfBlocks()> blocks,
                                                      QString fileStem, QRgb pdfColor, QString subtitle, QString title,
                                                      bool landscape) {
    QPointer<QWidget> guard(page);
    PdfPrintOptionsRequest request;
    request.initialFormat = PdfPageFormat::a4();
    request.initialLandscape = landscape;
    request.showSummaryOption = false;
    request.title = QStringLiteral("خروجی ") + title;
    const std::optional<PdfPrintOptions> options = co_await PdfExportUi::showPdfPrintOptions(page, accent, request);
    if (!options || !PdfExportUi::stillShown(guard)) co_return;

    std::exception_ptr failure;
    PdfOutput output;
    try {
        const PdfBlocks built = blocks();
        output = PdfStatementReportService::generate(QColor::fromRgba(pdfColor), built, options->colorMode, fileStem,
                                                     options->landscape, options->size, subtitle, title);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard) showFailure(guard, PdfFileWriter::pdfErrorMessage(failure));
        co_return;
    }
    if (!PdfExportUi::stillShown(guard)) co_return;
    try {
        co_await PdfExportUi::finishPdfExport(accent, options->action, guard, output);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard) showFailure(guard, PdfFileWriter::pdfErrorMessage(failure));
}

ReportPdfButton::ReportPdfButton(const QColor& accent, std::function<void()> action, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("report-pdf"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0); // left 10, right 6
    row->setSpacing(0);

    auto* wide = new QPushButton;
    wide->setObjectName(QStringLiteral("report-pdf-wide"));
    wide->setCursor(Qt::PointingHandCursor);
    QColor outline = accent;
    outline.setAlpha(150);
    wide->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:8px;padding:4px 10px;}")
                            .arg(outline.name(QColor::HexArgb)));
    auto* inside = new QHBoxLayout(wide);
    inside->setContentsMargins(10, 4, 10, 4);
    inside->setSpacing(6);
    inside->setSizeConstraint(QLayout::SetFixedSize);
    auto* symbol = new QLabel(QString::fromUcs4(&Glyphs::print, 1));
    QFont icons(AppFonts::icons());
    icons.setPixelSize(19);
    symbol->setFont(icons);
    symbol->setStyleSheet(QStringLiteral("color:%1;").arg(accent.name()));
    inside->addWidget(symbol);
    inside->addWidget(new ShortcutLabel(QStringLiteral("چاپ / PDF"), QStringLiteral("P"), {.font = {}, .colour = accent}));
    for (QWidget* w : wide->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wide = wide;

    auto* phone = new GlyphButton(Glyphs::print, 22, [accent] { return accent; });
    phone->setObjectName(QStringLiteral("report-pdf-phone"));
    phone->setToolTip(QStringLiteral("چاپ / PDF"));
    m_phone = phone;

    for (QAbstractButton* b : {m_wide, m_phone}) {
        row->addWidget(b);
        connect(b, &QAbstractButton::clicked, this, [action] {
            if (action) action();
        });
    }
    m_phone->hide();
}

bool ReportPdfButton::isPhoneForm() const { return m_phone->isVisibleTo(const_cast<ReportPdfButton*>(this)); }

QAbstractButton* ReportPdfButton::button() const { return isPhoneForm() ? m_phone : m_wide; }

void ReportPdfButton::updateForm() {
    const bool phone = LedgerUi::isPhoneWidth(this);
    m_phone->setVisible(phone);
    m_wide->setVisible(!phone);
}

void ReportPdfButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != m_window) {
        if (m_window) m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    updateForm();
}

bool ReportPdfButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) updateForm();
    return QWidget::eventFilter(watched, event);
}

#include "moc_ReportPdfExport.cpp"
