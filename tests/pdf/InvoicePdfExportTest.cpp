// The invoice's export road on real widgets, offscreen: cancelling, saving
// with the progress dialog nobody can click away, a second save beside the
// first, the editor closing while the file is written, and failures ending
// in the error dialog.
#include "support/Await.h"
#include "support/BooksRun.h"

#include "core/BusinessLogo.h"
#include "core/MainController.h"
#include "invoice/InvoiceController.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/ui/InvoicePdfExport.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/RecordingDesktopShell.h"
#include "widgets/ElementStyle.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Calls back when a widget of the name is shown anywhere.
class ShowWatch final : public QObject {
public:
    ShowWatch(QString name, std::function<void()> onShown) : m_name(std::move(name)), m_onShown(std::move(onShown)) {
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == m_name && m_onShown) {
            auto call = std::move(m_onShown);
            m_onShown = nullptr;
            call();
        }
        return false;
    }

private:
    QString m_name;
    std::function<void()> m_onShown;
};

} // namespace

class InvoicePdfExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppFonts::load();
        QVERIFY(dir_.isValid());
    }
    void init();
    void cleanup();
    void cancelledOptionsBuildNothing();
    void savedWhileTheProgressCannotBeClickedAway();
    void aSecondSaveKeepsTheFirstAndTheDialogNamesIt();
    void anEditorClosedMeanwhileKeepsTheFileAndShowsNothing();
    void failuresEndInTheErrorDialog_data();
    void failuresEndInTheErrorDialog();

private:
    AppDialogWindow* openDialog() const {
        for (AppDialogWindow* d : window_->findChildren<AppDialogWindow*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    void click(const QString& name) {
        QTRY_VERIFY2(openDialog() && openDialog()->findChild<QPushButton*>(name), qPrintable(name));
        QTest::mouseClick(openDialog()->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    QStringList invoices() const {
        return QDir(Folders::current().documents() + QStringLiteral("/Accounting/PDF")).entryList(QDir::Files);
    }
    QCoro::Task<std::optional<QString>> run() {
        return InvoicePdfExport::runInvoiceExport(page_, controller_.get(), QStringLiteral("Sell"), Json::object());
    }

    QTemporaryDir dir_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<RecordingDesktopShell> shell_;
    std::unique_ptr<InvoiceController> controller_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    QWidget* page_ = nullptr;
};

void InvoicePdfExportTest::init() {
    folders_ = std::make_unique<FixedFolders>(dir_.path());
    Folders::install(folders_.get());
    BooksRun::registerControllers();
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0)));
    shell_ = std::make_unique<RecordingDesktopShell>();
    controller_ = std::make_unique<InvoiceController>();
    controller_->mode = QStringLiteral("Sell");
    controller_->number = 7;
    controller_->buyerNameText = QStringLiteral("مشتری");
    InvoiceItem& row = controller_->addItem();
    row.product = QStringLiteral("پیچ");
    row.quantity = 3;
    row.price = 2500;
    controller_->recalculate(0);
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

void InvoicePdfExportTest::cleanup() {
    delete window_;
    controller_.reset();
    shell_.reset();
    clock_.reset();
    BooksRun::forget();
    Folders::install(nullptr);
    folders_.reset();
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
}

void InvoicePdfExportTest::cancelledOptionsBuildNothing() {
    auto task = run();
    click(QStringLiteral("cancel"));
    QCOMPARE(await(std::move(task)), std::nullopt);
    QVERIFY(invoices().isEmpty());
    QTRY_VERIFY(!openDialog());
}

void InvoicePdfExportTest::savedWhileTheProgressCannotBeClickedAway() {
    bool progressShown = false;
    bool dismissible = true;
    ShowWatch watch(QLatin1String(InvoicePdfExport::kProgressName), [&] {
        progressShown = true;
        AppDialogWindow* progress = openDialog();
        dismissible = !progress || EscapeToBack::isBarrierDismissible(progress);
    });
    auto task = run();
    click(QStringLiteral("action-save"));
    // The success dialog after the saved file.
    click(QStringLiteral("close"));
    const std::optional<QString> path = await(std::move(task));
    QVERIFY(progressShown);
    QVERIFY(!dismissible);
    QVERIFY(path);
    QCOMPARE(*path, PdfFileWriter::invoicesFolder() + QStringLiteral("/فاکتور_فروش بیسند_7_مشتری_1403-05-12.pdf"));
    QVERIFY(QFile::exists(*path));
    QTRY_VERIFY(!openDialog());
}

void InvoicePdfExportTest::aSecondSaveKeepsTheFirstAndTheDialogNamesIt() {
    // A5 in colour, then A4 in black and white: one name for both.
    auto first = run();
    click(QStringLiteral("action-save"));
    click(QStringLiteral("close"));
    const std::optional<QString> firstPath = await(std::move(first));
    QVERIFY(firstPath);
    QTRY_VERIFY(!openDialog());
    QFile firstFile(*firstPath);
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = firstFile.readAll();
    firstFile.close();

    auto second = run();
    click(QStringLiteral("tile-a4"));
    click(QStringLiteral("tile-bw"));
    click(QStringLiteral("action-save"));
    const QString stepped =
        PdfFileWriter::invoicesFolder() + QStringLiteral("/فاکتور_فروش بیسند_7_مشتری_1403-05-12 (2).pdf");
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QLabel*>(QStringLiteral("path")));
    // The path stands as one left-to-right run.
    QCOMPARE(openDialog()->findChild<QLabel*>(QStringLiteral("path"))->text(),
             ElementStyle::pathText(stepped));
    click(QStringLiteral("close"));
    const std::optional<QString> secondPath = await(std::move(second));
    QCOMPARE(secondPath, std::optional<QString>(stepped));
    QCOMPARE(invoices().size(), 2);
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    QCOMPARE(firstFile.readAll(), firstBytes);
    QFile secondFile(stepped);
    QVERIFY(secondFile.open(QIODevice::ReadOnly));
    QVERIFY(secondFile.readAll() != firstBytes);
    QTRY_VERIFY(!openDialog());
}

void InvoicePdfExportTest::anEditorClosedMeanwhileKeepsTheFileAndShowsNothing() {
    // The editor goes as soon as the progress shows: the document was taken
    // from it already.
    ShowWatch watch(QLatin1String(InvoicePdfExport::kProgressName), [&] {
        nav_->pop();
        controller_.reset();
    });
    auto task = run();
    click(QStringLiteral("action-save"));
    const std::optional<QString> path = await(std::move(task));
    QVERIFY(path);
    QVERIFY(QFile::exists(*path));
    QTRY_VERIFY(!openDialog());
    QVERIFY(shell_->opened.isEmpty());
}

void InvoicePdfExportTest::failuresEndInTheErrorDialog_data() {
    QTest::addColumn<bool>("badLogo");
    QTest::newRow("the disk refuses") << false;
    QTest::newRow("the logo is no SVG") << true;
}

void InvoicePdfExportTest::failuresEndInTheErrorDialog() {
    QFETCH(bool, badLogo);
    std::unique_ptr<FaultyFileSystem> faulty;
    if (badLogo) {
        FileSystem::current().makeFolders(BusinessLogo::folder());
        FileSystem::current().writeAtomic(BusinessLogo::target(), "<svg");
        Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
    } else {
        faulty = std::make_unique<FaultyFileSystem>();
        faulty->setDiskFull(true);
    }
    auto task = run();
    click(QStringLiteral("action-save"));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<TextBlock*>(QLatin1String(InvoicePdfExport::kErrorName)));
    // Only the error dialog is open: the progress closed.
    int visible = 0;
    for (AppDialogWindow* d : window_->findChildren<AppDialogWindow*>()) visible += d->isVisible();
    QCOMPARE(visible, 1);
    QVERIFY(!openDialog()->findChild<QWidget*>(QLatin1String(InvoicePdfExport::kProgressName)));
    click(QStringLiteral("close"));
    QCOMPARE(await(std::move(task)), std::nullopt);
    faulty.reset();
    QVERIFY(invoices().isEmpty());
}

QTEST_MAIN(InvoicePdfExportTest)
#include "InvoicePdfExportTest.moc"
