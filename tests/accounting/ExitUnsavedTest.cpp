// Closing the program while an invoice editor holds unsaved changes, through
// the real exit guard and workspace: the question names the invoice; "save"
// stores it and goes on to the question about leaving; a refused save keeps
// the program open with the invoice unsaved; staying keeps everything; and
// leaving it unsaved drops only what the user chose to drop. A person form
// typed into is asked about beside it, one question for both.
#include "AccEditorPages.h"
#include "WorkspaceTestKit.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "backup/ExitFlush.h"
#include "backup/ui/ExitGuard.h"
#include "persons/ui/Newperson.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/TextBlock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace AccEditor;
using WorkspaceTestKit::makeUnsavable;
using WorkspaceTestKit::ready;

namespace {

QList<AppDialogWindow*> euDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

template <typename T = QWidget>
T* euInDialog(const char* name) {
    const QList<AppDialogWindow*> open = euDialogs();
    return open.isEmpty() ? nullptr : open.back()->findChild<T*>(QString::fromLatin1(name));
}

// The question's text as written (the text block keeps line breaks as U+2028).
QString euUnsavedText() {
    QString text = euInDialog<TextBlock>("exitUnsavedText")->text();
    return text.replace(QChar(0x2028), QLatin1Char(0x0A));
}

} // namespace

class ExitUnsavedTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        QVERIFY(WorkspaceBooks::start(books));
        setProducts(Json::array({good("P1", "پیچ")}));
        WorkspaceBooks::letEveryoneIn();
        ControllerRegistry::make<AccountController>();
        AccountService::accountCTRL().setActivePhone(PersonsPages::kPhone);
        guard = new ExitGuard(books.window);
        quits = 0;
        previousQuit = BackupService::installQuit([this] { ++quits; });
    }
    void cleanup() {
        for (AppDialogWindow* dialog : euDialogs()) dialog->finish(std::nullopt);
        QCoreApplication::processEvents();
        BackupService::installQuit(previousQuit);
        WorkspaceBooks::stop(books);
    }

    void theQuestionNamesTheInvoiceAndSavingStoresIt();
    void aRefusedSaveKeepsTheProgramOpen();
    void stayingKeepsEverything();
    void leavingItUnsavedDropsIt();
    void aPersonFormIsNamedAndSavedWithTheInvoice();

  private:
    _BuySellFactorsListState* openWithUnsavedInvoice(bool savable) {
        auto* page = new _BuySellFactorsListState(AccBuySellFactorsList{QStringLiteral("AccSell")});
        books.nav->push(page);
        QCoreApplication::processEvents();
        page->_openNewFactorTab();
        AccBuySellTableState* editor = ready(page, 0);
        if (savable)
            fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
        else
            makeUnsavable(editor);
        return page->tabUnsaved(0) ? page : nullptr;
    }
    // A close request; true once the unsaved question names every item.
    bool askAndExpect(const QStringList& items) {
        guard->closeRequested();
        QCoreApplication::processEvents();
        if (!euInDialog("exitUnsavedDialog")) return false;
        return euUnsavedText() == ExitGuard::unsavedNote(items);
    }

    PersonsPages books;
    ExitGuard* guard = nullptr;
    int quits = 0;
    std::function<void()> previousQuit;
};

void ExitUnsavedTest::theQuestionNamesTheInvoiceAndSavingStoresIt() {
    _BuySellFactorsListState* page = openWithUnsavedInvoice(true);
    QVERIFY(page);
    const QStringList items = page->unsavedItems();
    QCOMPARE(items.size(), 1);
    QVERIFY2(items[0].startsWith(QStringLiteral("فاکتور")), qPrintable(items[0]));
    QVERIFY(askAndExpect(items));
    QCOMPARE(euUnsavedText(), QStringLiteral("این موارد تغییرات ذخیره‌نشده دارند:\n• ") + items[0]);
    // One question at a time.
    guard->closeRequested();
    QCoreApplication::processEvents();
    QCOMPARE(euDialogs().size(), 1);

    QTest::mouseClick(euInDialog<QPushButton>("exitUnsavedSave"), Qt::LeftButton);
    // Stored, then the question about leaving.
    QTRY_VERIFY_WITH_TIMEOUT(euInDialog<QPushButton>("exitPlain"), 20000);
    QCOMPARE(int(saved().size()), 1);
    QVERIFY(!page->tabUnsaved(0));
    QCOMPARE(quits, 0);
    QTest::mouseClick(euInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
    QCOMPARE(int(saved().size()), 1);
}

void ExitUnsavedTest::aRefusedSaveKeepsTheProgramOpen() {
    _BuySellFactorsListState* page = openWithUnsavedInvoice(false);
    QVERIFY(page);
    QVERIFY(askAndExpect(page->unsavedItems()));
    QTest::mouseClick(euInDialog<QPushButton>("exitUnsavedSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!guard->asking(), 20000);
    QCoreApplication::processEvents();
    QVERIFY(!euInDialog("exitPromptDialog"));
    QCOMPARE(quits, 0);
    QVERIFY(books.window->isVisible());
    QVERIFY(books.nav->top() == page);
    QVERIFY(page->tabUnsaved(0));
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(int(saved().size()), 0);
    // The next close request asks again.
    for (AppDialogWindow* dialog : euDialogs()) dialog->finish(std::nullopt);
    QTRY_VERIFY(euDialogs().isEmpty());
    QVERIFY(askAndExpect(page->unsavedItems()));
}

void ExitUnsavedTest::stayingKeepsEverything() {
    _BuySellFactorsListState* page = openWithUnsavedInvoice(true);
    QVERIFY(page);
    QVERIFY(askAndExpect(page->unsavedItems()));
    QTest::mouseClick(euInDialog<QPushButton>("exitUnsavedStay"), Qt::LeftButton);
    QTRY_VERIFY(!guard->asking());
    QTRY_VERIFY(euDialogs().isEmpty());
    QCOMPARE(quits, 0);
    QVERIFY(books.nav->top() == page);
    QVERIFY(page->tabUnsaved(0));
    QCOMPARE(int(saved().size()), 0);
}

void ExitUnsavedTest::leavingItUnsavedDropsIt() {
    _BuySellFactorsListState* page = openWithUnsavedInvoice(true);
    QVERIFY(page);
    QVERIFY(askAndExpect(page->unsavedItems()));
    QTest::mouseClick(euInDialog<QPushButton>("exitUnsavedDiscard"), Qt::LeftButton);
    QTRY_VERIFY(euInDialog<QPushButton>("exitPlain"));
    QTest::mouseClick(euInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
    QCOMPARE(int(saved().size()), 0);
}

void ExitUnsavedTest::aPersonFormIsNamedAndSavedWithTheInvoice() {
    _BuySellFactorsListState* page = openWithUnsavedInvoice(true);
    QVERIFY(page);
    auto* form = new Newperson;
    books.nav->push(form);
    QCoreApplication::processEvents();
    // An untouched form holds nothing unsaved.
    QVERIFY(form->unsavedItems().isEmpty());
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("name"));
    QVERIFY(name);
    typeText(name, QStringLiteral("مینا"));
    QCOMPARE(form->unsavedItems(), QStringList{QStringLiteral("شخص مینا")});

    QVERIFY(askAndExpect(page->unsavedItems() + form->unsavedItems()));
    QTest::mouseClick(euInDialog<QPushButton>("exitUnsavedSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(euInDialog<QPushButton>("exitPlain"), 20000);
    QCOMPARE(int(saved().size()), 1);
    QCOMPARE(int(PersonsPages::persons().size()), 1);
    QCOMPARE(QString::fromStdString(PersonsPages::persons()[0].value("Name", std::string())), QStringLiteral("مینا"));
    QTest::mouseClick(euInDialog<QPushButton>("exitPlain"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
}

QTEST_MAIN(ExitUnsavedTest)
#include "ExitUnsavedTest.moc"
