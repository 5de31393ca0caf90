#include "pdf/ui/PdfExportUi.h"

#include "core/Log.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfInvoiceService.h"
#include "storage/StorageErrors.h"
#include "widgets/GlassToast.h"
#include "pdf/ui/PdfViewerPage.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/ElementStyle.h"
#include "widgets/FileDragBox.h"
#include "widgets/Glyphs.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <atomic>

namespace {
constexpr QRgb kTileFill = 0xFFF5F5F5;
constexpr QRgb kTileBorder = 0xFFE0E0E0;
constexpr QRgb kSuccessGreen = 0xFF4CAF50;

class SystemPrintDialog final : public PdfPrintDialog {
public:
    bool choose(QPrinter& printer, QWidget* parent) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool canPrint() const override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }
};

SystemPrintDialog systemPrintDialog;
std::atomic<PdfPrintDialog*> installedPrintDialog{nullptr};

QString glyphText(char32_t glyph) { return QString::fromUcs4(&glyph, 1); }

// A button with a symbol of the icon font beside its text.
QPushButton* symbolButton(char32_t glyph, const QString& text, const QString& name) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    row->addStretch();
    auto* symbol = new QLabel(glyphText(glyph));
    symbol->setObjectName(QStringLiteral("symbol"));
    QFont icons(AppFonts::icons());
    icons.setPixelSize(18);
    symbol->setFont(icons);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(symbol);
    row->addWidget(label);
    row->addStretch();
    for (QLabel* l : {symbol, label}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(40);
    return button;
}

void styleButton(QPushButton* button, const QColor& accent, bool filled) {
    const QString a = accent.name();
    button->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;border:1px solid %1;border-radius:10px;}"
                                                  "QLabel{color:white;}")
                                       .arg(a)
                                 : QStringLiteral("QPushButton{background:transparent;border:1px solid %1;"
                                                  "border-radius:10px;} QLabel{color:%1;}")
                                       .arg(a));
}

QLabel* sectionLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = AppFonts::textFont(QStringLiteral("IRANSansXFaNum"), 10.5);
    f.setBold(true);
    label->setFont(f);
    return label;
}

bool sameSize(const PdfPageFormat& a, const PdfPageFormat& b) { return a == b; }
} // namespace

PdfPrintDialog& PdfPrintDialog::current() {
    PdfPrintDialog* dialog = installedPrintDialog.load();
    return dialog ? *dialog : systemPrintDialog;
}

void PdfPrintDialog::install(PdfPrintDialog* dialog) { installedPrintDialog.store(dialog); }

PdfPrintOptionsSheet::PdfPrintOptionsSheet(const QColor& accent, const PdfPrintOptionsRequest& request, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_format(request.initialFormat), m_landscape(request.initialLandscape) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto tileRow = [&](const QString& label, std::initializer_list<std::tuple<QString, char32_t, QString, std::function<void()>>> tiles) {
        column->addWidget(sectionLabel(label));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const auto& [name, glyph, text, tap] : tiles) {
            QPushButton* tile = symbolButton(glyph, text, name);
            connect(tile, &QPushButton::clicked, this, [this, tap = tap] {
                tap();
                refresh();
            });
            row->addWidget(tile, 1);
        }
        column->addLayout(row);
    };
    tileRow(QStringLiteral("اندازه کاغذ"),
            {{QStringLiteral("tile-a4"), Glyphs::description, QStringLiteral("A4"), [this] { m_format = PdfPageFormat::a4(); }},
             {QStringLiteral("tile-a5"), Glyphs::description, QStringLiteral("A5"), [this] { m_format = PdfPageFormat::a5(); }}});
    tileRow(QStringLiteral("جهت کاغذ"),
            {{QStringLiteral("tile-landscape"), Glyphs::cropLandscape, QStringLiteral("افقی"), [this] { m_landscape = true; }},
             {QStringLiteral("tile-portrait"), Glyphs::cropPortrait, QStringLiteral("عمودی"), [this] { m_landscape = false; }}});
    tileRow(QStringLiteral("رنگ چاپ"),
            {{QStringLiteral("tile-color"), Glyphs::palette, QStringLiteral("رنگی"), [this] { m_colorMode = true; }},
             {QStringLiteral("tile-bw"), Glyphs::contrast, QStringLiteral("سیاه‌وسفید"), [this] { m_colorMode = false; }}});
    if (request.showSummaryOption)
        tileRow(QStringLiteral("نوار خلاصه"),
                {{QStringLiteral("tile-show"), Glyphs::visibility, QStringLiteral("نمایش"), [this] { m_showSummary = true; }},
                 {QStringLiteral("tile-hide"), Glyphs::visibilityOff, QStringLiteral("پنهان"), [this] { m_showSummary = false; }}});
    column->addSpacing(6);
    auto closeWith = [this](QPushButton* button, PdfExportAction action) {
        connect(button, &QPushButton::clicked, this,
                [this, action] { AppDialog::close(this, QVariant::fromValue(choices(action))); });
    };
    QPushButton* print = symbolButton(Glyphs::print, QStringLiteral("چاپ"), QStringLiteral("action-print"));
    styleButton(print, accent, true);
    closeWith(print, PdfExportAction::print);
    column->addWidget(print);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    QPushButton* view = symbolButton(Glyphs::visibility, QStringLiteral("مشاهده در برنامه"), QStringLiteral("action-view"));
    QPushButton* open = symbolButton(Glyphs::openInNew, QStringLiteral("باز کردن با برنامه خارجی"), QStringLiteral("action-open"));
    for (QPushButton* b : {view, open}) {
        styleButton(b, accent, false);
        pair->addWidget(b, 1);
    }
    closeWith(view, PdfExportAction::view);
    closeWith(open, PdfExportAction::open);
    column->addLayout(pair);
    QPushButton* save = symbolButton(Glyphs::save, QStringLiteral("فقط ذخیره"), QStringLiteral("action-save"));
    styleButton(save, accent, false);
    closeWith(save, PdfExportAction::save);
    column->addWidget(save);
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this); });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    refresh();
}

PdfPrintOptions PdfPrintOptionsSheet::choices(PdfExportAction action) const {
    return PdfPrintOptions{m_format, m_landscape, m_colorMode, m_showSummary, action};
}

QAbstractButton* PdfPrintOptionsSheet::tile(const QString& name) const { return findChild<QPushButton*>(name); }

bool PdfPrintOptionsSheet::isChosen(const QString& name) const {
    if (name == QLatin1String("tile-a4")) return sameSize(m_format, PdfPageFormat::a4());
    if (name == QLatin1String("tile-a5")) return sameSize(m_format, PdfPageFormat::a5());
    if (name == QLatin1String("tile-landscape")) return m_landscape;
    if (name == QLatin1String("tile-portrait")) return !m_landscape;
    if (name == QLatin1String("tile-color")) return m_colorMode;
    if (name == QLatin1String("tile-bw")) return !m_colorMode;
    if (name == QLatin1String("tile-show")) return m_showSummary;
    if (name == QLatin1String("tile-hide")) return !m_showSummary;
    return false;
}

double PdfPrintOptionsSheet::tileLevel(const QString& name) const {
    QAbstractButton* t = tile(name);
    return t ? t->property("level").toDouble() : 0;
}

void PdfPrintOptionsSheet::paintTile(QAbstractButton* tile, double level) {
    tile->setProperty("level", level);
    auto mix = [level](QColor from, QColor to) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * level),
                                float(from.greenF() + (to.greenF() - from.greenF()) * level),
                                float(from.blueF() + (to.blueF() - from.blueF()) * level));
    };
    const QColor fill = mix(QColor::fromRgba(kTileFill), m_accent);
    const QColor border = mix(QColor::fromRgba(kTileBorder), m_accent);
    const QColor text = mix(QColor(0x21, 0x21, 0x21), Qt::white);
    const QColor symbol = mix(QColor(0x9E, 0x9E, 0x9E), Qt::white);
    tile->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:10px;}"
                                       "QLabel{color:%3;} QLabel#symbol{color:%4;}")
                            .arg(fill.name(), border.name(), text.name(), symbol.name()));
}

void PdfPrintOptionsSheet::refresh() {
    for (QPushButton* tile : findChildren<QPushButton*>()) {
        if (!tile->objectName().startsWith(QLatin1String("tile-"))) continue;
        const bool chosen = isChosen(tile->objectName());
        const QVariant was = tile->property("chosen");
        tile->setProperty("chosen", chosen);
        if (!was.isValid()) {
            paintTile(tile, chosen ? 1 : 0); // the first look is not animated
            continue;
        }
        if (was.toBool() == chosen) continue;
        auto* fade = new QVariantAnimation(tile);
        fade->setDuration(kTileMs);
        fade->setStartValue(tile->property("level").toDouble());
        fade->setEndValue(chosen ? 1.0 : 0.0);
        connect(fade, &QVariantAnimation::valueChanged, tile,
                [this, tile](const QVariant& value) { paintTile(tile, value.toDouble()); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QWidget* PdfExportUi::optionsShell(const QColor& accent, const PdfPrintOptionsRequest& request) {
    auto* shell = new AppDialogShell(Glyphs::pictureAsPdf, request.title, accent, new PdfPrintOptionsSheet(accent, request),
                                     {.subtitle = QString(), .actions = {}, .maxWidth = 460});
    shell->setProperty(AppDialogWindow::kSheetProperty, true);
    return shell;
}

QCoro::Task<std::optional<PdfPrintOptions>> PdfExportUi::showPdfPrintOptions(QWidget* page, QColor accent,
                                                                            PdfPrintOptionsRequest request) {
    const std::optional<QVariant> value = co_await AppDialog::showShell(page, optionsShell(accent, request));
    std::optional<PdfPrintOptions> result;
    if (value && value->canConvert<PdfPrintOptions>()) result = value->value<PdfPrintOptions>();
    co_return result;
}

namespace {
enum SuccessChoice { kClose = 1, kView, kOpen, kFolder };
}

QWidget* PdfExportUi::successShell(const QColor& accent, bool alreadyOpened, const PdfOutput& output,
                                   std::function<void()> print) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new FileDragBox(output.path, output.fileName(), accent, Glyphs::pictureAsPdf,
                                      {.format = FileFormat::pdf(),
                                       .shownName = PdfFileWriter::shownName(output.fileName())}));
    // The path as it is on disk: one left-to-right run, its letters joined.
    auto* path = new QLabel(ElementStyle::pathText(output.path));
    path->setTextFormat(Qt::PlainText);
    path->setObjectName(QStringLiteral("path"));
    path->setAlignment(Qt::AlignCenter);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(ElementStyle::identifierFont(ElementStyle::font(14)));
    column->addWidget(path);

    QList<QWidget*> actions;
    auto closing = [&](const QString& name, const QString& text, int choice, bool filled) {
        QPushButton* b = filled ? AppDialogShell::filledButton(text, accent) : AppDialogShell::textButton(text, accent);
        b->setObjectName(name);
        QObject::connect(b, &QPushButton::clicked, b, [b, choice] { AppDialog::close(b, choice); });
        actions << b;
    };
    closing(QStringLiteral("close"), QStringLiteral("بستن"), kClose, false);
    closing(QStringLiteral("view"), QStringLiteral("مشاهده در برنامه"), kView, false);
    if (!alreadyOpened) closing(QStringLiteral("open"), QStringLiteral("باز کردن با برنامه خارجی"), kOpen, false);
    QPushButton* printButton = AppDialogShell::textButton(QStringLiteral("چاپ"), accent);
    printButton->setObjectName(QStringLiteral("print"));
    // Made here, not in a coroutine: GCC 12 copies a coroutine's captures
    // without their copy constructors.
    if (!print) print = [output] { printPdfOutput(output); };
    QObject::connect(printButton, &QPushButton::clicked, printButton, [print] { print(); });
    actions << printButton;
    closing(QStringLiteral("folder"), QStringLiteral("نمایش در پوشه"), kFolder, true);
    // In the body, wrapping as the width asks: the frame's own action row
    // would squeeze five buttons and paint them in the title's green.
    auto* buttons = new QWidget;
    buttons->setLayoutDirection(Qt::RightToLeft);
    auto* wrap = new WrapLayout(buttons, 8, 8);
    for (QWidget* action : actions) wrap->addWidget(action);
    column->addSpacing(6);
    column->addWidget(buttons);
    return new AppDialogShell(Glyphs::doneAll, QStringLiteral("خروجی با فرمت PDF ساخته شد"), QColor::fromRgba(kSuccessGreen),
                              body, {.subtitle = QString(), .actions = {}, .maxWidth = 460});
}

QCoro::Task<void> PdfExportUi::showPdfSuccessDialog(QColor accent, bool alreadyOpened, QWidget* page, const PdfOutput& output) {
    QPointer<QWidget> guard(page);
    const std::optional<QVariant> choice = co_await AppDialog::showShell(
        page, successShell(accent, alreadyOpened, output, nullptr));
    const int picked = choice ? choice->toInt() : kClose;
    if (picked == kView && stillShown(guard)) {
        co_await PdfViewerPage::openPdfInternally(guard, accent, output.bytes, output.format, output.path);
    } else if (picked == kOpen) {
        PdfInvoiceService::openFile(output.path);
    } else if (picked == kFolder) {
        PdfInvoiceService::openFolder(output.path);
    }
}

QCoro::Task<void> PdfExportUi::exportDocument(QWidget* context, QColor accent, PdfPrintOptionsRequest request,
                                              QString logLine, DocumentMaker make) {
    QPointer<QWidget> page(context);
    QCoro::Task<std::optional<PdfPrintOptions>> asking = showPdfPrintOptions(context, accent, request);
    const std::optional<PdfPrintOptions> options = co_await std::move(asking);
    if (!options || !stillShown(page)) co_return;

    std::exception_ptr failure;
    PdfOutput output;
    try {
        output = make(*options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (!stillShown(page)) co_return;
        try {
            QCoro::Task<void> finishing = finishPdfExport(accent, options->action, page, output);
            co_await std::move(finishing);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) co_return;
    Database::logError(logLine + QStringLiteral(": ") + describeFailure(failure));
    if (page)
        GlassToast::showGlassToast(PdfFileWriter::pdfErrorMessage(failure), {.caption = QStringLiteral("خطا"),
                                                                             .context = page,
                                                                             .duration = {},
                                                                             .icon = {},
                                                                             .kind = GlassToastKind::error});
}

QCoro::Task<void> PdfExportUi::finishPdfExport(QColor accent, PdfExportAction action, QWidget* page, const PdfOutput& output) {
    QPointer<QWidget> guard(page);
    switch (action) {
    case PdfExportAction::save:
        break;
    case PdfExportAction::view:
        if (stillShown(guard))
            co_await PdfViewerPage::openPdfInternally(guard, accent, output.bytes, output.format, output.path);
        break;
    case PdfExportAction::open:
        PdfInvoiceService::openFile(output.path);
        break;
    case PdfExportAction::print:
        co_await printPdfOutput(output);
        break;
    }
    if (stillShown(guard)) co_await showPdfSuccessDialog(accent, action == PdfExportAction::open, guard, output);
}

QCoro::Task<void> PdfExportUi::printPdfOutput(const PdfOutput& output) {
    return printPdfBytes(output.bytes, output.format, output.fileName());
}

QCoro::Task<void> PdfExportUi::printPdfBytes(const QByteArray& bytes, const PdfPageFormat& format, const QString& jobName) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(format.pageLayout());
    printer.setDocName(jobName);
    printer.setFullPage(true);
    if (PdfPrintDialog::current().choose(printer, nullptr)) renderToPrinter(bytes, printer);
    co_return;
}

bool PdfExportUi::renderToPrinter(const QByteArray& bytes, QPrinter& printer) {
    // QPdfDocument reads files synchronously; the bytes go through a
    // temporary copy, never the saved file (which may have moved on).
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return false;
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const int dpi = std::min(printer.resolution(), 300);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !printer.newPage()) break;
        const QRectF target = printer.pageLayout().fullRectPixels(printer.resolution());
        const QSizeF points = document.pagePointSize(i);
        if (points.isEmpty()) continue;
        const double scale = std::min(target.width() / points.width(), target.height() / points.height());
        const QSizeF drawn = points * scale;
        const QRectF place(target.left() + (target.width() - drawn.width()) / 2,
                           target.top() + (target.height() - drawn.height()) / 2, drawn.width(), drawn.height());
        const QSize pixels = (points * (dpi / 72.0)).toSize();
        const QImage image = document.render(i, pixels);
        painter.drawImage(place, image);
    }
    painter.end();
    return true;
}

#include "moc_PdfExportUi.cpp"
