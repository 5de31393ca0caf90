// The movement history's print action as the program installs it: the
// options sheet it asks with, the document saved under the product's name,
// and a failed save told in an error toast.
#include "app/ExchangeReportPdf.h"

#include "pdf/ui/PdfExportUi.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class ExchangeReportPdfTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init();
    void cleanup();
    void asksWithItsSheetAndSavesUnderTheProductsName();
    void aFailedSaveIsToldInAnErrorToast();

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
    QStringList reports() const {
        return QDir(Folders::current().documents() + QStringLiteral("/Accounting/Reports"))
            .entryList(QDir::Files);
    }
    static Json table() {
        return Json{{"Tag", "P1"},   {"ID", 4},    {"Type", "product"},
                    {"Name", "میز"}, {"Stock", 2}, {"BaseStock", 2}};
    }

    QTemporaryDir dir_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QWidget* window_ = nullptr;
    QWidget* page_ = nullptr;
};

void ExchangeReportPdfTest::init() {
    folders_ = std::make_unique<FixedFolders>(dir_.path());
    Folders::install(folders_.get());
    BooksRun::registerControllers();
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2024, 8, 2), QTime(12, 0))); // 1403/05/12
    window_ = new QWidget;
    auto* nav = new Navigator;
    (new QVBoxLayout(window_))->addWidget(new EscapeToBack(nav));
    nav->push(new QWidget);
    page_ = new QWidget;
    nav->push(page_);
    window_->resize(900, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void ExchangeReportPdfTest::cleanup() {
    delete window_;
    clock_.reset();
    BooksRun::forget();
    Folders::install(nullptr);
    folders_.reset();
}

void ExchangeReportPdfTest::asksWithItsSheetAndSavesUnderTheProductsName() {
    ExchangeReportPdf printer;
    auto task = printer.printReport(page_, table());
    QTRY_VERIFY(openDialog());
    auto* sheet = openDialog()->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a5")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-landscape")));
    QVERIFY(!sheet->tile(QStringLiteral("tile-show")));
    auto* shell = openDialog()->findChild<AppDialogShell*>();
    QVERIFY(shell);
    QCOMPARE(shell->titleText()->text(), QStringLiteral("خروجی گزارش کالا و خدمت"));
    QCOMPARE(shell->accent().rgba(), 0xFF604E94u);
    click(QStringLiteral("action-save"));
    click(QStringLiteral("close"));
    await(std::move(task));
    QCOMPARE(reports(), QStringList{QStringLiteral("گزارش_میز_1403-05-12.pdf")});
}

void ExchangeReportPdfTest::aFailedSaveIsToldInAnErrorToast() {
    const QStringList before = reports();
    FaultyFileSystem fs;
    fs.setDiskFull(true);
    ExchangeReportPdf printer;
    auto task = printer.printReport(page_, table());
    click(QStringLiteral("action-save"));
    await(std::move(task));
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("خطا"));
    QVERIFY(!GlassToast::current()->message().isEmpty());
    QTRY_VERIFY(!openDialog());
    QCOMPARE(reports(), before);
}

QTEST_MAIN(ExchangeReportPdfTest)
#include "ExchangeReportPdfTest.moc"
