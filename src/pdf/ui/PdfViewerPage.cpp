#include "pdf/ui/PdfViewerPage.h"

#include "pdf/PdfInvoiceService.h"
#include "pdf/ui/PdfExportUi.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/PageKit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {
QString loadErrorText(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::None: return {};
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("File not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("Invalid file format");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("Incorrect password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("Unsupported security scheme");
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("Data not yet available");
    case QPdfDocument::Error::Unknown: break;
    }
    return QStringLiteral("Unknown error");
}
} // namespace

PdfViewerPage::PdfViewerPage(const QByteArray& bytes, const QString& path, const QColor& accent,
                             const PdfPageFormat& format, QWidget* parent)
    : QWidget(parent), m_bytes(bytes), m_path(path), m_title(path.section(QLatin1Char('/'), -1)), m_format(format) {
    setObjectName(QStringLiteral("pdf-viewer"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    QColor tint = accent;
    tint.setAlpha(35);
    barPalette.setColor(QPalette::Window, tint);
    bar->setPalette(barPalette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new AppBackButton(accent);
    back->setToolTip(QStringLiteral("بازگشت"));
    row->addWidget(back);
    row->addStretch();
    auto* symbol = new QLabel(QString::fromUcs4(&Glyphs::pictureAsPdf, 1));
    QFont icons(AppFonts::icons());
    icons.setPixelSize(20);
    symbol->setFont(icons);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("title"));
    QFont titleFont = AppFonts::textFont(QStringLiteral("IRANSansXFaNum"), 15);
    name->setFont(titleFont);
    name->setText(QFontMetrics(titleFont).elidedText(m_title, Qt::ElideMiddle, 420));
    name->setToolTip(m_title);
    for (QLabel* l : {symbol, name}) l->setStyleSheet(QStringLiteral("color:%1;").arg(accent.name()));
    row->addWidget(symbol);
    row->addWidget(name);
    row->addStretch();
    auto accentOf = [accent] { return accent; };
    auto* openButton = new GlyphButton(Glyphs::openInNew, 22, accentOf);
    openButton->setObjectName(QStringLiteral("open"));
    openButton->setToolTip(QStringLiteral("باز کردن با برنامه پیش‌فرض"));
    auto* folderButton = new GlyphButton(Glyphs::folderOpen, 22, accentOf);
    folderButton->setObjectName(QStringLiteral("folder"));
    folderButton->setToolTip(QStringLiteral("نمایش در پوشه"));
    connect(openButton, &QAbstractButton::clicked, this, [this] { PdfInvoiceService::openFile(m_path); });
    connect(folderButton, &QAbstractButton::clicked, this, [this] { PdfInvoiceService::openFolder(m_path); });
    row->addWidget(openButton);
    row->addWidget(folderButton);
    column->addWidget(bar);

    // The preview's own action bar: printing only, when the system can print.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(8, 4, 8, 4);
    m_print = AppDialogShell::textButton(QStringLiteral("چاپ"), accent);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setVisible(PdfPrintDialog::current().canPrint());
    connect(m_print, &QPushButton::clicked, this, [this] { PdfExportUi::printPdfBytes(m_bytes, m_format, m_title); });
    actions->addWidget(m_print);
    actions->addStretch();
    column->addLayout(actions);

    m_document = new QPdfDocument(this);
    QPdfDocument::Error error = QPdfDocument::Error::Unknown;
    if (m_copy.open() && m_copy.write(m_bytes) == m_bytes.size() && m_copy.flush())
        error = m_document->load(m_copy.fileName());
    if (error == QPdfDocument::Error::None && m_document->pageCount() > 0) {
        m_view = new QPdfView;
        m_view->setObjectName(QStringLiteral("pages"));
        m_view->setDocument(m_document);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        m_view->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(m_view, 1);
    } else {
        m_print->hide();
        m_error = new QLabel(QStringLiteral("نمایش این فایل ممکن نشد.\n") + loadErrorText(error));
        m_error->setObjectName(QStringLiteral("error"));
        m_error->setAlignment(Qt::AlignCenter);
        m_error->setLayoutDirection(Qt::RightToLeft);
        m_error->setFont(AppFonts::textFont(QStringLiteral("IRANSansXFaNum"), 12));
        column->addWidget(m_error, 1);
    }
}

PdfViewerPage::~PdfViewerPage() = default;

int PdfViewerPage::pageCount() const { return m_view ? m_document->pageCount() : 0; }

QString PdfViewerPage::errorText() const { return m_error ? m_error->text() : QString(); }

QCoro::Task<void> PdfViewerPage::openPdfInternally(QWidget* page, QColor accent, const QByteArray& bytes,
                                                   const PdfPageFormat& format, const QString& path) {
    if (!page) co_return;
    QPointer<PdfViewerPage> viewer = new PdfViewerPage(bytes, path, accent, format);
    PageKit::openPage(page, viewer);
    if (!viewer) co_return;
    // Awaited through a relay of our own: the viewer is gone when it fires.
    auto left = std::make_unique<QAction>();
    QObject::connect(viewer, &QObject::destroyed, left.get(), &QAction::trigger);
    co_await qCoro(left.get(), &QAction::triggered);
}

#include "moc_PdfViewerPage.cpp"
