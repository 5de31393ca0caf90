// The export road on real widgets, offscreen: the options sheet, each action
// against desktop and printer doubles, the success dialog, the viewer, and a
// page closed while its sheet is open.
#include "PdfTools.h"
#include "support/AnimationClock.h"
#include "support/Await.h"
#include "support/Gallery.h"

#include "pdf/PdfFileWriter.h"
#include "pdf/PdfStatement.h"
#include "pdf/ui/PdfExportUi.h"
#include "pdf/ui/PdfViewerPage.h"
#include "pdf/ui/ReportPdfExport.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/RecordingDesktopShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QFontInfo>
#include <QLabel>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QColor kAccent(0x2A, 0x41, 0x6A);

// Prints into a PDF file instead of asking for a printer.
class FilePrintDialog final : public PdfPrintDialog {
public:
    explicit FilePrintDialog(QString path) : m_path(std::move(path)) { PdfPrintDialog::install(this); }
    ~FilePrintDialog() override { PdfPrintDialog::install(nullptr); }
    bool choose(QPrinter& printer, QWidget*) override {
        ++shown;
        jobName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        return true;
    }
    bool canPrint() const override { return true; }
    int shown = 0;
    QString jobName;

private:
    QString m_path;
};

std::shared_ptr<const PdfBlock> tableOf(int rows) {
    auto t = std::make_shared<PdfTable>();
    t->header = {QStringLiteral("شرح"), QStringLiteral("مبلغ")};
    t->widths = {2, 1};
    for (int i = 0; i < rows; ++i)
        t->rows.push_back({{QStringLiteral("ردیف %1").arg(i + 1)}, {QString::number(i * 100), PdfTone::normal, false, true}});
    return t;
}
} // namespace

class PdfExportUiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sheetMarksOnlyTheSizesItKnows_data();
    void sheetMarksOnlyTheSizesItKnows();
    void summaryChoice_data();
    void summaryChoice();
    void sheetClosedWithoutActionGivesNothing();
    void eachActionThenTheSuccessDialog_data();
    void eachActionThenTheSuccessDialog();
    void printingFromTheSuccessDialogKeepsItOpen();
    void theSuccessDialogShowsThePathWholeAndTheDateAsDated();
    void theSavedPathReadsInOrderAndBreaksOnlyBetweenFolders();
    void viewerShowsEveryPageOrTheError();
    void aPageClosedWhileTheSheetIsOpenBuildsNothing();
    void statementExportSavesAndReportsFailures();
    void reportPdfButtonTakesTheWindowsForm_data();
    void reportPdfButtonTakesTheWindowsForm();
    void screens();

private:
    // The open dialog (one closed a moment ago waits for its deletion).
    AppDialogWindow* openDialog() const {
        for (AppDialogWindow* d : window_->findChildren<AppDialogWindow*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    PdfOutput savedOutput(int rows);
    void click(const QString& name) {
        QTRY_VERIFY2(openDialog() && openDialog()->findChild<QPushButton*>(name), qPrintable(name));
        QTest::mouseClick(openDialog()->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    QStringList reports() const {
        return QDir(Folders::current().documents() + QStringLiteral("/Accounting/Reports")).entryList(QDir::Files);
    }

    QTemporaryDir dir_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<RecordingDesktopShell> shell_;
    std::unique_ptr<FilePrintDialog> printer_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    QWidget* page_ = nullptr;
};

void PdfExportUiTest::initTestCase() {
    AppFonts::load();
    QVERIFY(dir_.isValid());
}

void PdfExportUiTest::init() {
    folders_ = std::make_unique<FixedFolders>(dir_.path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0)));
    shell_ = std::make_unique<RecordingDesktopShell>();
    QFile::remove(dir_.path() + QStringLiteral("/printed.pdf"));
    printer_ = std::make_unique<FilePrintDialog>(dir_.path() + QStringLiteral("/printed.pdf"));
    window_ = new QWidget;
    nav_ = new Navigator;
    (new QVBoxLayout(window_))->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    page_ = new QWidget;
    nav_->push(page_);
    window_->resize(900, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void PdfExportUiTest::cleanup() {
    delete window_;
    printer_.reset();
    shell_.reset();
    clock_.reset();
    Folders::install(nullptr);
    folders_.reset();
}

PdfOutput PdfExportUiTest::savedOutput(int rows) {
    return PdfStatementReportService::generate(kAccent, {tableOf(rows)}, true, QStringLiteral("گزارش"), false,
                                               PdfPageFormat::a4(), QString(), QStringLiteral("گزارش"));
}

void PdfExportUiTest::sheetMarksOnlyTheSizesItKnows_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("A4") << PdfPageFormat::a4().width << "tile-a4";
    QTest::newRow("A5") << PdfPageFormat::a5().width << "tile-a5";
    QTest::newRow("Letter") << 612.0 << "";
}

void PdfExportUiTest::sheetMarksOnlyTheSizesItKnows() {
    QFETCH(double, width);
    QFETCH(QString, chosen);
    PdfPageFormat initial = width == 612.0 ? PdfPageFormat{612, 792, 36, 36, 36, 36}
                                           : (width == PdfPageFormat::a4().width ? PdfPageFormat::a4() : PdfPageFormat::a5());
    PdfPrintOptionsRequest request;
    request.initialFormat = initial;
    request.initialLandscape = false;
    auto shown = PdfExportUi::showPdfPrintOptions(page_, kAccent, request);
    AppDialogWindow* dialog = openDialog();
    QVERIFY(dialog);
    auto* sheet = dialog->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QCOMPARE(dialog->cardGeometry().bottom(), dialog->rect().bottom()); // a sheet on the bottom edge
    for (const QString& tile : {QStringLiteral("tile-a4"), QStringLiteral("tile-a5")})
        QCOMPARE(sheet->tile(tile)->property("chosen").toBool(), tile == chosen);
    QVERIFY(sheet->tile(QStringLiteral("tile-portrait"))->property("chosen").toBool());
    click(QStringLiteral("action-save"));
    const std::optional<PdfPrintOptions> options = await(std::move(shown));
    QVERIFY(options);
    QVERIFY(options->size == initial); // unchanged, not turned
    QCOMPARE(options->action, PdfExportAction::save);
    QVERIFY(options->colorMode);
    QCOMPARE(options->format(), initial.turned(false));
}

void PdfExportUiTest::summaryChoice_data() {
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<bool>("showSummary");
    QTest::newRow("not offered") << false << "" << true;
    QTest::newRow("offered, left alone") << true << "" << true;
    QTest::newRow("offered, hidden") << true << "tile-hide" << false;
}

void PdfExportUiTest::summaryChoice() {
    QFETCH(bool, offered);
    QFETCH(QString, tap);
    QFETCH(bool, showSummary);
    PdfPrintOptionsRequest request;
    request.showSummaryOption = offered;
    auto shown = PdfExportUi::showPdfPrintOptions(page_, kAccent, request);
    auto* sheet = openDialog()->findChild<PdfPrintOptionsSheet*>();
    QCOMPARE(sheet->tile(QStringLiteral("tile-show")) != nullptr, offered);
    if (!tap.isEmpty()) QTest::mouseClick(sheet->tile(tap), Qt::LeftButton);
    QTest::mouseClick(sheet->tile(QStringLiteral("tile-bw")), Qt::LeftButton);
    {
        // The tiles' looks cross over in 180 ms of animation time.
        AnimationClock clock;
        QCOMPARE(sheet->tileLevel(QStringLiteral("tile-a5")), 1.0);
        QTest::mouseClick(sheet->tile(QStringLiteral("tile-a4")), Qt::LeftButton);
        QVERIFY(sheet->tile(QStringLiteral("tile-a4"))->property("chosen").toBool());
        QVERIFY(!sheet->tile(QStringLiteral("tile-a5"))->property("chosen").toBool());
        clock.advance(90);
        QVERIFY(sheet->tileLevel(QStringLiteral("tile-a4")) > 0.2 && sheet->tileLevel(QStringLiteral("tile-a4")) < 0.8);
        clock.advance(100);
        QCOMPARE(sheet->tileLevel(QStringLiteral("tile-a4")), 1.0);
        QCOMPARE(sheet->tileLevel(QStringLiteral("tile-a5")), 0.0);
    }
    click(QStringLiteral("action-print"));
    const auto options = await(std::move(shown));
    QVERIFY(options);
    QCOMPARE(options->showSummary, showSummary);
    QVERIFY(!options->colorMode);
    QVERIFY(options->size == PdfPageFormat::a4());
    QVERIFY(options->landscape); // the default
    QCOMPARE(options->action, PdfExportAction::print);
}

void PdfExportUiTest::sheetClosedWithoutActionGivesNothing() {
    auto shown = PdfExportUi::showPdfPrintOptions(page_, kAccent);
    click(QStringLiteral("cancel"));
    QVERIFY(!await(std::move(shown)));
}

void PdfExportUiTest::eachActionThenTheSuccessDialog_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("save") << int(PdfExportAction::save);
    QTest::newRow("view") << int(PdfExportAction::view);
    QTest::newRow("open") << int(PdfExportAction::open);
    QTest::newRow("print") << int(PdfExportAction::print);
}

void PdfExportUiTest::eachActionThenTheSuccessDialog() {
    QFETCH(int, action);
    const PdfOutput output = savedOutput(90);
    const int pages = pdftools::info(output.path).pages;
    QVERIFY(pages >= 2);
    auto finished = PdfExportUi::finishPdfExport(kAccent, PdfExportAction(action), page_, output);
    if (PdfExportAction(action) == PdfExportAction::view) {
        // The viewer first; the dialog only once the user leaves it.
        auto* viewer = qobject_cast<PdfViewerPage*>(nav_->top());
        QVERIFY(viewer);
        QCOMPARE(viewer->pageCount(), pages);
        QVERIFY(!openDialog());
        nav_->pop();
        QTRY_VERIFY(openDialog());
    }
    AppDialogWindow* dialog = openDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(openDialog()->findChild<QPushButton*>(QStringLiteral("folder")));
    dialog = openDialog();
    const bool opened = PdfExportAction(action) == PdfExportAction::open;
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("open")) != nullptr, !opened);
    QCOMPARE(shell_->opened, opened ? QList<QUrl>{QUrl::fromLocalFile(output.path)} : QList<QUrl>{});
    if (PdfExportAction(action) == PdfExportAction::print) {
        QCOMPARE(printer_->shown, 1);
        QCOMPARE(printer_->jobName, output.fileName());
        const pdftools::Info printed = pdftools::info(dir_.path() + QStringLiteral("/printed.pdf"));
        QCOMPARE(printed.pages, pages);
        QVERIFY(qAbs(printed.width - output.format.width) < 1.5);
    } else {
        QCOMPARE(printer_->shown, 0);
    }
    click(QStringLiteral("folder"));
    await(std::move(finished));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(shell_->opened.last(), QUrl::fromLocalFile(FileSystem::folderOf(output.path)));
}

void PdfExportUiTest::printingFromTheSuccessDialogKeepsItOpen() {
    const PdfOutput output = savedOutput(3);
    auto shown = PdfExportUi::showPdfSuccessDialog(kAccent, false, page_, output);
    QPointer<AppDialogWindow> dialog = openDialog();
    click(QStringLiteral("print"));
    QCOMPARE(printer_->shown, 1);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    click(QStringLiteral("open"));
    await(std::move(shown));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(shell_->opened, QList<QUrl>{QUrl::fromLocalFile(output.path)});
}

void PdfExportUiTest::viewerShowsEveryPageOrTheError() {
    const PdfOutput output = savedOutput(90);
    PdfViewerPage good(output.bytes, output.path, kAccent, output.format);
    QCOMPARE(good.pageCount(), pdftools::info(output.path).pages);
    QVERIFY(good.errorText().isEmpty());
    QCOMPARE(good.title(), output.fileName());
    QVERIFY(good.printButton()->isVisibleTo(&good));
    QCOMPARE(good.view()->pageMode(), QPdfView::PageMode::MultiPage);

    PdfViewerPage broken(QByteArray("%PDF-1.4 not really"), dir_.path() + QStringLiteral("/x.pdf"), kAccent,
                         PdfPageFormat::a4());
    QCOMPARE(broken.pageCount(), 0);
    QVERIFY(broken.errorText().startsWith(QStringLiteral("نمایش این فایل ممکن نشد.\n")));
    QVERIFY(broken.errorText().size() > QStringLiteral("نمایش این فایل ممکن نشد.\n").size());
}

void PdfExportUiTest::aPageClosedWhileTheSheetIsOpenBuildsNothing() {
    int built = 0;
    const QStringList before = reports();
    auto exported = ReportPdfExport::exportStatementPdf(
        page_, kAccent, [&built] { ++built; return PdfBlocks{tableOf(2)}; }, QStringLiteral("سود_و_زیان"), 0xFF42702C,
        QString(), QStringLiteral("صورت سود و زیان"));
    QVERIFY(openDialog());
    QVERIFY(nav_->pop()); // the page closes under the sheet
    click(QStringLiteral("action-print"));
    await(std::move(exported));
    QCOMPARE(built, 0);
    QCOMPARE(reports(), before);
    QCOMPARE(printer_->shown, 0);
}

void PdfExportUiTest::statementExportSavesAndReportsFailures() {
    int built = 0;
    auto exported = ReportPdfExport::exportStatementPdf(
        page_, kAccent, [&built] { ++built; return PdfBlocks{tableOf(2)}; }, QStringLiteral("سود_و_زیان"), 0xFF42702C,
        QStringLiteral("فروردین"), QStringLiteral("صورت سود و زیان"));
    auto* sheet = openDialog()->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a4")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-portrait")));
    click(QStringLiteral("action-save"));
    click(QStringLiteral("close"));
    await(std::move(exported));
    QCOMPARE(built, 1);
    QVERIFY(QFile::exists(Folders::current().documents() + QStringLiteral("/Accounting/Reports/سود_و_زیان_1403-05-12.pdf")));

    // A refused block list fails as a toast, never to the caller.
    auto failing = ReportPdfExport::exportStatementPdf(
        page_, kAccent, [] { return PdfBlocks{std::make_shared<PdfStats>(std::vector<PdfStatItem>{})}; },
        QStringLiteral("مالیات"), 0xFFA3402B, QString(), QStringLiteral("مالیات"));
    click(QStringLiteral("action-save"));
    await(std::move(failing));
    QTRY_VERIFY(!openDialog());
}

void PdfExportUiTest::reportPdfButtonTakesTheWindowsForm_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("phone");
    QTest::newRow("phone") << 480 << true;
    QTest::newRow("desktop") << 1000 << false;
}

void PdfExportUiTest::reportPdfButtonTakesTheWindowsForm() {
    QFETCH(int, width);
    QFETCH(bool, phone);
    int pressed = 0;
    auto* button = new ReportPdfButton(kAccent, [&pressed] { ++pressed; });
    page_->setLayout(new QVBoxLayout);
    page_->layout()->addWidget(button);
    window_->resize(width, 600);
    QTRY_COMPARE(button->isPhoneForm(), phone);
    QCOMPARE(button->objectName(), QStringLiteral("report-pdf"));
    QCOMPARE(window_->findChild<QWidget*>(QStringLiteral("report-pdf")), button);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    QCOMPARE(pressed, 1);
    if (phone) QCOMPARE(button->button()->toolTip(), QStringLiteral("چاپ / PDF"));
}

// The path in a proportional font as one left-to-right run; the document's
// name with its date as the program writes dates.
void PdfExportUiTest::theSuccessDialogShowsThePathWholeAndTheDateAsDated() {
    const std::pair<const char*, const char*> names[] = {
        {"گزارش_1405-09-26.pdf", "گزارش ۱۴۰۵/۰۹/۲۶"},
        {"گزارش_1405-09-26 (2).pdf", "گزارش ۱۴۰۵/۰۹/۲۶ (۲)"},
        {"فاکتور.pdf", "فاکتور"},
    };
    for (const auto& [file, shown] : names)
        QCOMPARE(PdfFileWriter::shownName(QString::fromUtf8(file)), QString::fromUtf8(shown));

    const PdfOutput output = savedOutput(3);
    std::unique_ptr<QWidget> shell(PdfExportUi::successShell(kAccent, false, output, [] {}));
    auto* path = shell->findChild<QLabel*>(QStringLiteral("path"));
    QVERIFY(path);
    QCOMPARE(path->text(), ElementStyle::pathText(output.path));
    const QString family = QFontInfo(path->font()).family();
    QVERIFY2(family != AppFonts::mono() && family != AppFonts::persianFaNum(), qPrintable(family));
    QStringList texts;
    for (const TextBlock* block : shell->findChildren<TextBlock*>()) texts << block->text();
    QVERIFY2(texts.contains(PdfFileWriter::shownName(output.fileName())), qPrintable(texts.join(u'|')));
    QVERIFY2(!texts.join(u'|').contains(QRegularExpression(QStringLiteral("[0-9]{2}-[0-9]{2}"))),
             qPrintable(texts.join(u'|')));
}

namespace {
// Where each character of a label's text is drawn, from the left, in a
// right-to-left line `width` wide: the line each stands on, then its x.
QList<QPair<int, qreal>> drawnPlaces(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
    layout.endLayout();
    QList<QPair<int, qreal>> places(text.size(), {-1, 0});
    for (int line = 0; line < layout.lineCount(); ++line) {
        const QTextLine l = layout.lineAt(line);
        for (int i = l.textStart(); i < l.textStart() + l.textLength(); ++i) {
            const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
            if (!runs.isEmpty() && !runs.first().positions().isEmpty())
                places[i] = {line, runs.first().positions().first().x()};
        }
    }
    return places;
}
} // namespace

// The saved document's path reads as it is on disk, left to right: each
// folder, the name, its date, "(2)" and ".pdf" in order, and a narrow dialog
// breaks it after a folder, never inside the name.
void PdfExportUiTest::theSavedPathReadsInOrderAndBreaksOnlyBetweenFolders() {
    const QString path = QStringLiteral("/home/ali/Documents/Accounting/PDF/فاکتور_فروش بی‌سند_7_مشتری_1405-09-26 (2).pdf");
    const QString shown = ElementStyle::pathText(path);
    const QFont font = ElementStyle::identifierFont(ElementStyle::font(14));
    // The parts a reader meets from left to right.
    const QStringList parts = {QStringLiteral("home"), QStringLiteral("Accounting"), QStringLiteral("PDF"),
                               QStringLiteral("7"),    QStringLiteral("1405"),       QStringLiteral("09"),
                               QStringLiteral("26"),   QStringLiteral("("),          QStringLiteral(".pdf")};
    const auto places = drawnPlaces(shown, font, 100000);
    qreal last = -1;
    for (const QString& part : parts) {
        const int at = shown.indexOf(part);
        QVERIFY2(at >= 0, qPrintable(part));
        QVERIFY2(places[at].second > last, qPrintable(part + QStringLiteral(" is drawn before what precedes it")));
        last = places[at].second;
    }
    // At the width of a dialog narrower than the path, the lines end only
    // after a separator.
    const auto narrow = drawnPlaces(shown, font, 420);
    const QString name = QStringLiteral("فاکتور_فروش بی‌سند_7_مشتری_1405-09-26 (2).pdf");
    const int nameStart = shown.indexOf(QStringLiteral("فاکتور"));
    int nameLine = -1;
    for (int i = nameStart; i < nameStart + name.size() + 8 && i < shown.size(); ++i) {
        if (narrow[i].first < 0) continue;
        if (nameLine < 0) nameLine = narrow[i].first;
        QCOMPARE(narrow[i].first, nameLine);
    }
    QVERIFY(narrow[shown.indexOf(QStringLiteral("home"))].first < nameLine);
}

void PdfExportUiTest::screens() {
    const PdfOutput output = savedOutput(60);
    PdfPrintOptionsRequest request;
    request.initialFormat = PdfPageFormat::a4();
    request.showSummaryOption = true;
    request.title = QStringLiteral("خروجی گزارش اشخاص");
    QStringList warnings = Gallery::render(QStringLiteral("pdf-options-sheet"), [&] {
        return Gallery::sheet({PdfExportUi::optionsShell(kAccent, request)});
    }, QSize(500, 640));
    warnings += Gallery::render(QStringLiteral("pdf-success-dialog"), [&] {
        return Gallery::sheet({PdfExportUi::successShell(kAccent, false, output, [] {})});
    }, QSize(500, 420));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // The viewer's pages are rendered on a thread of their own; for the
    // picture they are rendered in this one, so one paint requests them and
    // the next shows them.
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        PdfViewerPage viewer(output.bytes, output.path, kAccent, output.format);
        for (QPdfPageRenderer* renderer : viewer.findChildren<QPdfPageRenderer*>())
            renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
        viewer.setAttribute(Qt::WA_DontShowOnScreen);
        viewer.resize(900, 640);
        viewer.show();
        QCoreApplication::processEvents();
        viewer.grab();
        QCoreApplication::processEvents();
        QVERIFY(viewer.grab().save(Gallery::folder() + (dark ? QStringLiteral("/pdf-viewer-dark.png")
                                                               : QStringLiteral("/pdf-viewer-light.png"))));
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(PdfExportUiTest)
#include "PdfExportUiTest.moc"
