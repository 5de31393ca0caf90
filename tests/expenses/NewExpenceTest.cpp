// The expense form through its real widgets: messages only after a first
// save, the focus where the message is, the inline adds, a stored expense
// whose category left the catalogue, the column switch at 1000, the
// hold-to-cancel, and the faults of a save: a double start, a declined cash
// box, a paying account gone meanwhile and books that refuse writes.
#include "expenses/ui/NewExpence.h"
#include "expenses/ui/ExpencesUi.h"

#include "accounts/ui/AccountSearchMenu.h"
#include "core/JalaliDates.h"
#include "support/AnimationClock.h"
#include "support/BidiOrder.h"
#include "support/ControlFits.h"
#include "support/ThemeContrast.h"
#include "support/WindowWheel.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/TextBlock.h"
#include "widgets/WheelGuard.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"

#include "ExpenseScreens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString toastText() { return GlassToast::current() ? GlassToast::current()->message() : QString(); }
QString toastCaption() { return GlassToast::current() ? GlassToast::current()->caption() : QString(); }

} // namespace

class NewExpenceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        AppFonts::load();
        WheelGuard::install();
    }
    void init() { screens = std::make_unique<ExpenseScreens>(); }
    void cleanup() {
        AppTheme::setDarkMode(false);
        screens.reset();
    }

    void messagesAfterTheFirstSaveAndTheFocusFollows();
    void aSavedExpenseClosesTheFormWithItsToast();
    void inlineAddsSelectWhatTheyStore();
    void aDeletedCategoryShowsNoSelection();
    void sectionsStandSideBySideFromAThousand_data();
    void sectionsStandSideBySideFromAThousand();
    void theFormNeedsNoSidewaysScroll_data();
    void theFormNeedsNoSidewaysScroll();
    void theDateFieldShowsOneCalendar();
    void holdToCancel();
    void twoSavesInOneTurnStoreOnce();
    void aDeclinedCashBoxWritesNothingAndLeavesTheFlagClear();
    void aPayingAccountGoneMeanwhileStoresNothing();
    void readOnlyBooksGiveNoSuccess();
    void deleteAsksAndClosesOnlyWhenConfirmed();
    void theWheelLeavesTheKindAlone();
    void anOpenFormFollowsTheThemeSwitch();

  private:
    std::unique_ptr<ExpenseScreens> screens;

    NewExpence* open(std::optional<Json> record = std::nullopt) {
        auto* page = new NewExpence(std::move(record));
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    void fill(NewExpence* page, const char* amount, const char* source) {
        page->chooseCategory(screens->category);
        page->chooseItem(screens->item);
        if (*source) page->chooseSource(QString::fromLatin1(source));
        page->amountField()->setText(QString::fromUtf8(amount));
    }
    static QString sectionMessage(NewExpence* page, const char* section) {
        auto* error = page->findChild<QWidget*>(QString::fromLatin1(section) + QStringLiteral("Error"));
        return error && !error->isHidden() ? error->findChild<TextBlock*>(QStringLiteral("message"))->text() : QString();
    }
};

void NewExpenceTest::messagesAfterTheFirstSaveAndTheFocusFollows() {
    NewExpence* page = open();
    // Nothing chosen, nothing typed: still no message.
    QCOMPARE(page->kindError(), std::nullopt);
    QCOMPARE(page->moneyError(), std::nullopt);
    QCOMPARE(sectionMessage(page, "kind"), QString());
    QCOMPARE(sectionMessage(page, "money"), QString());

    await(page->save());
    QCOMPARE(sectionMessage(page, "kind"), QStringLiteral("دسته هزینه را انتخاب کنید"));
    QVERIFY(page->categoryMenu()->hasFocus());

    page->chooseCategory(screens->category);
    await(page->save());
    QCOMPARE(sectionMessage(page, "kind"), QStringLiteral("نوع هزینه را انتخاب کنید"));
    QVERIFY(page->itemMenu()->hasFocus());

    page->chooseItem(screens->item);
    page->noteField()->setFocus();
    await(page->save());
    QCOMPARE(sectionMessage(page, "kind"), QString());
    QCOMPARE(sectionMessage(page, "money"), QStringLiteral("مبلغ را وارد کنید"));
    QVERIFY(page->amountField()->hasFocus());

    // An amount but no account: the source message, the focus stays.
    page->amountField()->setText(QStringLiteral("۱۲۵,۰۰۰"));
    page->noteField()->setFocus();
    await(page->save());
    QCOMPARE(sectionMessage(page, "money"), QStringLiteral("منبع پرداخت (بانک یا صندوق) را انتخاب کنید"));
    QVERIFY(page->noteField()->hasFocus());
    QVERIFY(ExpenseScreens::expenses().empty());
    QVERIFY(!page->isSaving());
    QVERIFY(page->saveButton()->isEnabled());
    QCOMPARE(screens->nav->top(), page);
    QVERIFY(!GlassToast::current());
}

void NewExpenceTest::aSavedExpenseClosesTheFormWithItsToast() {
    QPointer<NewExpence> page = open();
    fill(page, "۱۲۵,۰۰۰", "B1");
    QCOMPARE(page->currency(), QStringLiteral("IRT"));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("previewAmount"))->text(),
             QStringLiteral("\u200E-۱۲۵,۰۰۰"));
    QVERIFY(!page->findChild<TextBlock*>(QStringLiteral("amountWords"))->isHidden());
    page->noteField()->setPlainText(QStringLiteral("  کرایه  "));
    QTest::keyClick(page->amountField(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!page);
    QCOMPARE(ExpenseScreens::expenses().size(), std::size_t(1));
    const Json record = ExpenseScreens::expenses()[0];
    QCOMPARE(record["Amount"], Json(125000.0));
    QCOMPARE(record["Note"], Json("کرایه"));
    QCOMPARE(record["Date"], Json(JalaliDates::formatJalali(Jalali::today()).toStdString()));
    QCOMPARE(ExpenseScreens::storedExpenses(), ExpenseScreens::expenses());
    QCOMPARE(toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(toastText(), QStringLiteral("تاکسی از ملت کسر شد"));
}

void NewExpenceTest::inlineAddsSelectWhatTheyStore() {
    NewExpence* page = open();
    // A cancelled name adds nothing.
    page->chooseCategory(NewExpence::kAddValue);
    QVERIFY(ExpenseScreens::answerDialog("cancel"));
    QCOMPARE(ExpenceCatalogue::groups().size(), std::size_t(1));
    // A blank name neither.
    page->chooseCategory(NewExpence::kAddValue);
    QVERIFY(ExpenseScreens::answerDialog("add", QStringLiteral("   ")));
    QCOMPARE(ExpenceCatalogue::groups().size(), std::size_t(1));

    page->chooseCategory(NewExpence::kAddValue);
    QVERIFY(ExpenseScreens::answerDialog("add", QStringLiteral("  قبوض ")));
    QTRY_COMPARE(ExpenceCatalogue::groups().size(), std::size_t(2));
    const Json& groups = ExpenceCatalogue::groups();
    const QString added = QString::fromStdString(std::prev(groups.end()).key());
    QCOMPARE(groups[added.toStdString()]["Name"], Json("قبوض"));
    QCOMPARE(groups[added.toStdString()]["Order"], Json(1));
    QTRY_COMPARE(page->categoryTag(), added);
    QCOMPARE(page->categoryMenu()->currentText(), QStringLiteral("قبوض"));
    QVERIFY(page->itemTag().isEmpty());
    // A category without items: the note, and only the add entry.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("hintNote"))->isVisibleTo(page));
    QCOMPARE(page->itemMenu()->count(), 1);
    const QString addEntry = page->itemMenu()->itemText(0);
    QVERIFY(addEntry.startsWith(QStringLiteral("افزودن نوع به «قبوض»")));
    // The popup list lays its entries out left to right; the closing
    // guillemet still closes the name, on its left.
    QVERIFY(BidiOrder::writtenRightToLeft(addEntry, int(addEntry.lastIndexOf(u'»')), page->itemMenu()->font()));

    page->chooseItem(NewExpence::kAddValue);
    QVERIFY(ExpenseScreens::answerDialog("add", QStringLiteral("برق")));
    QTRY_VERIFY(!page->itemTag().isEmpty());
    QCOMPARE(ExpenceCatalogue::groups()[added.toStdString()]["Items"][0]["Name"], Json("برق"));
    QCOMPARE(page->itemMenu()->currentText(), QStringLiteral("برق"));
    QCOMPARE(Database::expenceCTRL().store()->read(QStringLiteral("ExpencesGroups"))->dump(),
             ExpenceCatalogue::groups().dump());
}

void NewExpenceTest::aDeletedCategoryShowsNoSelection() {
    Json record = ExpenseScreens::expense("EXP_1", 3, "تاکسی", 40, "C1", "cash", "1405/01/02", 5);
    record["CategoryTag"] = "GONE";
    record["CategoryName"] = "قدیمی";
    record["ItemTag"] = "GONE_ITEM";
    NewExpence* page = open(record);
    QCOMPARE(page->categoryMenu()->currentIndex(), -1);
    QCOMPARE(page->itemMenu()->currentIndex(), -1);
    QVERIFY(!page->itemMenu()->isEnabled());
    QCOMPARE(page->itemMenu()->placeholderText(), QStringLiteral("اول دسته را انتخاب کنید"));
    QCOMPARE(page->findChild<LedgerBadge*>(QStringLiteral("previewCategory"))->shownText(),
             QStringLiteral("دسته انتخاب نشده"));
    QCOMPARE(page->amountField()->text(), QStringLiteral("40"));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("previewId"))->text(), QStringLiteral("شناسه 3"));
    await(page->save());
    QCOMPARE(page->kindError(), QStringLiteral("دسته هزینه را انتخاب کنید"));
}

void NewExpenceTest::sectionsStandSideBySideFromAThousand_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("two");
    QTest::newRow("999") << 999 << false;
    QTest::newRow("1000") << 1000 << true;
}

void NewExpenceTest::sectionsStandSideBySideFromAThousand() {
    QFETCH(int, width);
    QFETCH(bool, two);
    screens->window->resize(width, 800);
    NewExpence* page = open();
    QCoreApplication::processEvents();
    QCOMPARE(page->width(), width);
    QCOMPARE(page->twoColumns(), two);
    auto* money = page->findChild<QWidget*>(QStringLiteral("moneySection"));
    auto* kind = page->findChild<QWidget*>(QStringLiteral("kindSection"));
    QCOMPARE(money->mapTo(page, QPoint()).y() < kind->mapTo(page, QPoint()).y() + kind->height(), two);
}

void NewExpenceTest::theFormNeedsNoSidewaysScroll_data() {
    QTest::addColumn<int>("width");
    for (const int width : {420, 1024, 1280}) QTest::addRow("%d", width) << width;
}

// Taller than the window, the form shows a vertical bar; its columns keep
// to the room the bar leaves.
void NewExpenceTest::theFormNeedsNoSidewaysScroll() {
    QFETCH(int, width);
    screens->window->resize(width, 800);
    NewExpence* page = open();
    QCoreApplication::processEvents();
    QCOMPARE(ControlFits::wideScrolls(page), QStringList());
}

// Its calendar button is the field's only calendar: no icon of its own beside it.
void NewExpenceTest::theDateFieldShowsOneCalendar() {
    NewExpence* page = open();
    QCoreApplication::processEvents();
    auto* date = page->findChild<JalaliDateField*>(QStringLiteral("expence-date"));
    QVERIFY(date);
    QVERIFY(date->calendarButton()->isVisible());
    QCOMPARE(date->decoration().icon, char32_t(0));
}

void NewExpenceTest::holdToCancel() {
    AnimationClock clock;
    QPointer<NewExpence> page = open();
    fill(page, "50", "B1");
    HoldToCancelButton* cancel = page->cancelButton();
    cancel->setFocus();
    // The first frame under the clock carries the real time since the last.
    clock.advance(16);
    QTest::mousePress(cancel, Qt::LeftButton);
    clock.advance(300);
    QTest::mouseRelease(cancel, Qt::LeftButton);
    QCOMPARE(screens->nav->top(), page.data());
    QCOMPARE(toastCaption(), QStringLiteral("انصراف"));
    QCOMPARE(toastText(), QStringLiteral("برای انصراف و بستن فرم، دکمه را نگه دارید — با ماوس یا کلید Enter"));

    delete GlassToast::current();
    cancel->setFocus();
    QTest::mousePress(cancel, Qt::LeftButton);
    clock.advance(700);
    QTest::mouseRelease(cancel, Qt::LeftButton);
    QTRY_VERIFY(!page);
    QVERIFY(ExpenseScreens::expenses().empty());
    QCOMPARE(AccountScreens::movesOf(AccountScreens::banks()[0]), std::size_t(0));
}

void NewExpenceTest::twoSavesInOneTurnStoreOnce() {
    NewExpence* page = open();
    fill(page, "30", "B1");
    QSignalSpy ended(page, &NewExpence::saveEnded);
    page->save();
    page->save();
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ExpenseScreens::expenses().size(), std::size_t(1));
    QCOMPARE(AccountScreens::movesOf(AccountScreens::banks()[0]), std::size_t(1));
}

void NewExpenceTest::aDeclinedCashBoxWritesNothingAndLeavesTheFlagClear() {
    int asked = 0;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    NewExpence* page = open();
    fill(page, "150", "C1");
    await(page->save());
    QCOMPARE(asked, 1);
    QVERIFY(!page->isSaving());
    QVERIFY(page->saveButton()->isEnabled());
    QCOMPARE(screens->nav->top(), page);
    QVERIFY(ExpenseScreens::expenses().empty());
    QCOMPARE(AccountScreens::movesOf(AccountScreens::boxes()[0]), std::size_t(0));
    QVERIFY(!GlassToast::current());
}

void NewExpenceTest::aPayingAccountGoneMeanwhileStoresNothing() {
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق اصلی", 100),
                                          AccountScreens::account("C2", "تنخواه", 10)}));
    Json record = ExpenseScreens::expense("EXP_1", 1, "تاکسی", 40, "C1", "cash", "1405/01/02", 5);
    record["CategoryTag"] = screens->category.toStdString();
    record["ItemTag"] = screens->item.toStdString();
    ExpenseScreens::setExpenses(Json::array({record}));
    await(AccountConfig::postAccountMovement("1405/01/02", "", "C1", "expense", -40, Json::object(), "EXP_1"));
    const Json listBefore = ExpenseScreens::expenses();
    // The new cash box is deleted while its warning is open.
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        AccountScreens::setBoxes(Json::array({AccountScreens::boxes()[0]}));
        co_return true;
    };
    QPointer<NewExpence> page = open(record);
    page->chooseSource(QStringLiteral("C2"));
    await(page->save());
    QVERIFY(page);
    QCOMPARE(screens->nav->top(), page.data());
    QVERIFY(!page->isSaving());
    QCOMPARE(ExpenseScreens::expenses(), listBefore);
    QCOMPARE(AccountScreens::boxes().size(), std::size_t(1));
    QCOMPARE(AccountScreens::movesOf(AccountScreens::boxes()[0]), std::size_t(1));
    QCOMPARE(AccountConfig::accountBalance(AccountScreens::boxes()[0]), 60.0);
    QCOMPARE(toastCaption(), QStringLiteral("ذخیره نشد"));
}

void NewExpenceTest::readOnlyBooksGiveNoSuccess() {
    screens->useServer();
    screens->seed();
    AccountScreens::serverBackend(Database::expenceCTRL())->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    NewExpence* page = open();
    page->chooseCategory(screens->category);
    page->chooseItem(screens->item);
    page->chooseSource(QStringLiteral("B1"));
    page->amountField()->setText(QStringLiteral("20"));
    await(page->save());
    QCOMPARE(screens->nav->top(), page);
    QVERIFY(!page->isSaving());
    QVERIFY(ExpenseScreens::expenses().empty());
    QVERIFY(toastCaption() != QStringLiteral("ذخیره شد"));
    BooksStore::onReadOnlyWrite = nullptr;
}

void NewExpenceTest::deleteAsksAndClosesOnlyWhenConfirmed() {
    Json record = ExpenseScreens::expense("EXP_1", 1, "تاکسی", 40, "C1", "cash", "1405/01/02", 5);
    record["SourceName"] = "صندوق اصلی";
    ExpenseScreens::setExpenses(Json::array({record}));
    await(AccountConfig::postAccountMovement("1405/01/02", "", "C1", "expense", -40, Json::object(), "EXP_1"));
    QPointer<NewExpence> page = open(record);
    QVERIFY(page->deleteButton());
    page->deleteButton()->click();
    QCoreApplication::processEvents();
    AppDialogWindow* dialog = ExpenseScreens::topDialog();
    QVERIFY(dialog);
    QVERIFY(ExpenseScreens::answerDialog("cancel"));
    QCOMPARE(screens->nav->top(), page.data());
    QCOMPARE(ExpenseScreens::expenses().size(), std::size_t(1));

    page->deleteButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(ExpenseScreens::answerDialog("confirm"));
    QTRY_VERIFY(!page);
    QVERIFY(ExpenseScreens::expenses().empty());
    QCOMPARE(AccountScreens::movesOf(AccountScreens::boxes()[0]), std::size_t(0));
}

// A real wheel over the category and type while the caret is in the amount
// (where choosing the type puts it): both stay as chosen (each list ends in
// an "add" entry, which would open its dialog), the caret too.
void NewExpenceTest::theWheelLeavesTheKindAlone() {
    screens->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screens->window.get()));
    NewExpence* page = open();
    page->chooseCategory(screens->category);
    page->chooseItem(screens->item);
    QTRY_VERIFY(page->amountField()->hasFocus());
    for (QComboBox* menu : {page->categoryMenu(), page->itemMenu()}) {
        const QString before = menu->currentText();
        QVERIFY(WindowWheel::bringIntoView(menu));
        for (const int notches : {-1, 1, -1}) {
            QVERIFY(WindowWheel::turnOver(menu, notches));
            QCOMPARE(menu->currentText(), before);
            QVERIFY(!ExpenseScreens::topDialog());
            QVERIFY(page->amountField()->hasFocus());
        }
    }
}

// Opened in the light theme and switched to the dark one (and back), the
// form's sections take the surface of the theme in force and each of its
// texts reads on what is painted behind it.
void NewExpenceTest::anOpenFormFollowsTheThemeSwitch() {
    screens->window->resize(1200, 900);
    NewExpence* page = open();
    fill(page, "125000", "B1");
    for (const bool dark : {true, false}) {
        AppTheme::setDarkMode(dark);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QColor surface = AppTheme::current().surface();
        for (const char* name : {"kindSection", "moneySection", "dateSection"}) {
            auto* section = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(section);
            QCOMPARE(ThemeContrast::paintedAt(section, QPoint(30, 4)).name(), surface.name());
        }
        QCOMPARE(ThemeContrast::faultsOf(page), QStringList());
        QCOMPARE(page->cancelButton()->colour(), ExpencesUi::tone());
    }
}

QTEST_MAIN(NewExpenceTest)
#include "NewExpenceTest.moc"
