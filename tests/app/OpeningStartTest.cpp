// The window while books open: it shows at once and follows each section as
// it opens (the server's reads are held and let go one by one), then the
// login page; a section that fails leaves the opening page under the failure
// window, and starting again opens the books in the same window; confirming
// a number on the phone page shows the same progress. The opening page is
// also saved as a picture in both themes under gallery/ beside the test.
#include "app/MainWindow.h"
#include "app/OpeningPage.h"
#include "app/StartFailureDialog.h"
#include "app/StartUp.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "core/AmountText.h"
#include "storage/testing/FakeServer.h"
#include "support/BackupsSettled.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/BooksOpeningView.h"
#include "widgets/TextBlock.h"

#include "auth/SignInBooks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {


StartFailureDialog* shownOpeningDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StartFailureDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QString shownText(const QWidget* view, const char* name) {
    auto* block = view->findChild<TextBlock*>(QString::fromLatin1(name));
    return block ? block->text() : QString();
}

} // namespace

class OpeningStartTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>(false);
        QVERIFY(books->valid());
        server = std::make_unique<FakeServer>();
        // The books are on the (fake) server, whose reads the test holds.
        SignInBooks::registerAll();
        SignInBooks::start();
        await(StorageService::saveConfig(StorageKind::postgres));
        await(AccountService::_db()->flush());
        SignInBooks::forget();
    }
    void cleanup() {
        QVERIFY(backupsSettled());
        window.reset();
        // A dialog that went with the window tells its waiting caller from
        // the event loop: let it, before the books go.
        QTest::qWait(10);
        books.reset();
        server.reset();
    }

    void theWindowShowsEachSectionAsItOpensThenTheLoginPage();
    void aFailedSectionIsToldOverTheOpeningPageAndRetriedInTheSameWindow();
    void confirmingANumberShowsTheSectionsOpeningOnThePhonePage();

  private:
    // The number remembered, as after a confirmation on an earlier run.
    void rememberPhone() {
        SignInBooks::registerAll();
        SignInBooks::start();
        SignInBooks::rememberLastPhone(kPhone);
        SignInBooks::storePhone(kPhone);
        await(AccountService::_db()->flush());
        SignInBooks::forget();
    }
    void holdEverySection() {
        for (const Database::SectionEntry& section : Database::_sections())
            server->holdLoads.insert(section.name);
    }
    void shoot(const QString& name) {
        QVERIFY2(Gallery::shootWindow(*window, name, [this] { clock.advance(400); }), qPrintable(name));
    }

    std::unique_ptr<SignInBooks> books;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<MainWindow> window;
    AnimationClock clock;
};

void OpeningStartTest::theWindowShowsEachSectionAsItOpensThenTheLoginPage() {
    rememberPhone();
    holdEverySection();
    QCoro::Task<bool> starting = startUp(window);
    // Before any section is read.
    QVERIFY(window && window->isVisible());
    window->resize(1100, 780);
    auto* opening = window->findChild<OpeningPage*>();
    QVERIFY(opening);
    BooksOpeningView* view = opening->progress();
    QCOMPARE(view->opened(), 0);
    QCOMPARE(view->total(), int(Database::_sections().size()));
    QVERIFY(view->following());
    // What the view showed at each report (it goes with the opening page
    // once the last section opened).
    struct Shown {
        QString section;
        int opened;
        QString status;
        QString count;
    };
    QList<Shown> shown;
    connect(view, &BooksOpeningView::progressed, this, [&] {
        shown.append({view->lastSection(), view->opened(), shownText(view, "openingStatus"),
                      shownText(view, "openingCount")});
    });

    int opened = 0;
    for (const Database::SectionEntry& section : Database::_sections()) {
        QTRY_COMPARE(server->heldLoads(section.name), 1);
        QCOMPARE(shown.size(), opened);
        QVERIFY(!window->findChild<LoginPage*>());
        QVERIFY(!window->findChild<PhoneLoginPage*>());
        server->releaseLoads(section.name);
        ++opened;
        QTRY_COMPARE(shown.size(), opened);
        const Shown& last = shown.last();
        QCOMPARE(last.section, section.name);
        QCOMPARE(last.opened, opened);
        QVERIFY2(last.status.contains(BooksOpeningView::sectionTitle(section.name)),
                 qPrintable(section.name));
        QCOMPARE(last.count,
                 AmountText::localizeDigits(
                     QStringLiteral("%1 از %2 بخش").arg(opened).arg(Database::_sections().size())));
        if (opened == 5) shoot(QStringLiteral("opening-page"));
    }

    QVERIFY(await(std::move(starting)));
    QVERIFY(window->findChild<LoginPage*>());
    QVERIFY(!window->findChild<OpeningPage*>());
    QCOMPARE(AccountService::accountCTRL().activePhone(), kPhone);
    // Nothing follows the opening any more.
    QVERIFY(!Database::hooks().openingProgress);
}

void OpeningStartTest::aFailedSectionIsToldOverTheOpeningPageAndRetriedInTheSameWindow() {
    rememberPhone();
    holdEverySection();
    server->failLoads.insert(QStringLiteral("BuyDB"));
    QCoro::Task<bool> starting = startUp(window);
    QPointer<MainWindow> first = window.get();
    BooksOpeningView* view = window->findChild<OpeningPage*>()->progress();
    for (const Database::SectionEntry& section : Database::_sections())
        server->releaseLoads(section.name);
    QTRY_VERIFY(shownOpeningDialog());
    QCOMPARE(shownOpeningDialog()->reason(), userFailureText(std::make_exception_ptr(std::runtime_error("x"))));
    // The sections opened before the failure stay shown under the dialog.
    QVERIFY(window->isVisible());
    QCOMPARE(window->findChild<OpeningPage*>()->progress(), view);
    QVERIFY(view->opened() >= 2);
    QVERIFY(view->opened() < view->total());
    QVERIFY(!view->following());
    QVERIFY(!window->findChild<LoginPage*>());

    // Started again, the books open in the same window.
    server->failLoads.clear();
    QTest::mouseClick(shownOpeningDialog()->findChild<QPushButton*>(QStringLiteral("retry")), Qt::LeftButton);
    QVERIFY(await(std::move(starting)));
    QCOMPARE(window.get(), first.data());
    QVERIFY(window->findChild<LoginPage*>());
    QVERIFY(!window->findChild<OpeningPage*>());
}

void OpeningStartTest::confirmingANumberShowsTheSectionsOpeningOnThePhonePage() {
    QVERIFY(await(startUp(window)));
    auto* phonePage = window->findChild<PhoneLoginPage*>();
    QVERIFY(phonePage);
    BooksOpeningView* view = phonePage->openingProgress();
    QVERIFY(!view->isVisible());

    holdEverySection();
    auto* field = phonePage->findChild<QLineEdit*>(QStringLiteral("phoneField"));
    typeText(field, QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(server->heldLoads(QStringLiteral("MainDB")), 1);
    // Nothing opened yet: the page shows its own busy button only.
    QVERIFY(phonePage->isBusy());
    QVERIFY(!view->isVisible());
    server->releaseLoads(QStringLiteral("MainDB"));
    QTRY_COMPARE(view->opened(), 1);
    QVERIFY(view->isVisible());
    QVERIFY(
        shownText(view, "openingStatus").contains(BooksOpeningView::sectionTitle(QStringLiteral("MainDB"))));

    for (const Database::SectionEntry& section : Database::_sections())
        server->releaseLoads(section.name);
    QTRY_VERIFY(window->findChild<LoginPage*>());
    QTRY_VERIFY(!window->findChild<PhoneLoginPage*>());
    QVERIFY(!Database::hooks().openingProgress);
}

QTEST_MAIN(OpeningStartTest)
#include "OpeningStartTest.moc"
