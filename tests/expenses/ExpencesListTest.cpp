// The expenses page through its real widgets: the empty state, the summary
// in exact decimals rounded once, pills that count every record, the
// filter going back to "همه" when its category is deleted, a Persian-digit
// search, and a deletion from a card.
#include "expenses/ui/ExpencesList.h"

#include "expenses/ui/ExpenceCategoryManager.h"
#include "expenses/ui/ExpenceReport.h"
#include "expenses/ui/NewExpence.h"
#include "widgets/EscapeToBack.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerStat.h"
#include "widgets/TextBlock.h"

#include "ExpenseScreens.h"
#include "support/TextFits.h"
#include "support/ThemeContrast.h"
#include "widgets/AppTheme.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class ExpencesListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<ExpenseScreens>(); }
    void cleanup() {
        AppTheme::setDarkMode(false);
        screens.reset();
    }

    void anEmptyListShowsTheEmptyState_data();
    void anEmptyListShowsTheEmptyState();
    void theSummaryAddsExactlyAndRoundsOnce();
    void pillsCountEveryRecordAndTheFilterFollowsTheCatalogue();
    void aPersianDigitQueryFindsLatinDates();
    void aCardDeletesItsExpenseAfterTheQuestion();
    void theListKeysWorkAfterTheDeletionDialog_data();
    void theListKeysWorkAfterTheDeletionDialog();
    void theReportTotalsPerCategory();
    void theManagerAndTheReportFollowTheThemeSwitch_data();
    void theManagerAndTheReportFollowTheThemeSwitch();
    void theManagerAsksBeforeACategoryGoesAndNotBeforeAnItem();
    void theManagerSaysWhyTheBooksRefusedAChange_data();
    void theManagerSaysWhyTheBooksRefusedAChange();
    void theCategoryDialogSavesOnEnterAndRefusesABlankName_data();
    void theCategoryDialogSavesOnEnterAndRefusesABlankName();

  private:
    std::unique_ptr<ExpenseScreens> screens;

    ExpencesList* open() {
        auto* page = new ExpencesList;
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    // Redrawn parts leave later; let them go.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList stats(const QWidget* page) {
        QStringList out;
        const QWidget* summary = page->findChild<QWidget*>(QStringLiteral("summary"));
        for (const LedgerStat* stat : summary->findChildren<LedgerStat*>())
            out << stat->label() + QLatin1Char('|') + stat->value() + QLatin1Char('|') + stat->unit();
        return out;
    }
    void seedTwoCategories() {
        Json a = ExpenseScreens::expense("EXP_A", 1, "تاکسی", 1000.5, "B1", "bank", "1405/01/12", 10);
        a["CategoryTag"] = screens->category.toStdString();
        a["CategoryName"] = "حمل و نقل";
        Json b = ExpenseScreens::expense("EXP_B", 2, "اتوبوس", 2000, "C1", "cash", "1405/02/01", 20);
        b["CategoryTag"] = screens->category.toStdString();
        b["CategoryName"] = "حمل و نقل";
        Json c = ExpenseScreens::expense("EXP_C", 3, "دفتر", 5, "B1", "bank", "1405/01/12", 30);
        c["Currency"] = "USD";
        c.erase("CategoryName");
        ExpenseScreens::setExpenses(Json::array({a, b, c}));
    }
};

void ExpencesListTest::anEmptyListShowsTheEmptyState_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
    QTest::newRow("wide") << 1000;
    QTest::newRow("narrow") << 420;
}

void ExpencesListTest::anEmptyListShowsTheEmptyState() {
    QFETCH(int, width);
    screens->window->resize(width, 800);
    ExpencesList* page = open();
    QWidget* empty = page->findChild<QWidget*>(QStringLiteral("emptyState"));
    QVERIFY(empty);
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("manageCategories")));
    // Its title and text are shown whole.
    QTest::qWait(10);
    const QStringList cut = TextFits::cutTexts(empty);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    // The only "new expense" button is the app bar's, and only when wide.
    const QList<QPushButton*> news = page->findChildren<QPushButton*>(QStringLiteral("expence-new"));
    QCOMPARE(news.size(), width >= 600 ? 1 : 0);
    page->setSearch(QStringLiteral("x"));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
}

void ExpencesListTest::theSummaryAddsExactlyAndRoundsOnce() {
    seedTwoCategories();
    ExpencesList* page = open();
    // Currencies in the order they first appear in the newest-first list.
    QCOMPARE(stats(page), (QStringList{"جمع هزینه|3,001|تومان ایران", "جمع هزینه|5|دلار آمریکا",
                                       "تعداد هزینه|3|مورد"}));
    page->setSearch(QStringLiteral("هیچ"));
    settle();
    QCOMPARE(stats(page), (QStringList{"جمع هزینه|۰|", "تعداد هزینه|0|مورد"}));
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("noResults")));
}

void ExpencesListTest::pillsCountEveryRecordAndTheFilterFollowsTheCatalogue() {
    seedTwoCategories();
    const QString other = await(ExpenceCatalogue::addCategory(QStringLiteral("اجاره")));
    ExpencesList* page = open();
    auto count = [page](const QString& key) {
        auto* pill = page->findChild<QPushButton*>(QStringLiteral("pill-") + key);
        return pill ? pill->property("count").toInt() : -1;
    };
    QCOMPARE(count(QStringLiteral("All")), 3);
    QCOMPARE(count(screens->category), 2);
    QCOMPARE(count(other), 0);
    page->findChild<QPushButton*>(QStringLiteral("pill-") + screens->category)->click();
    QCOMPARE(page->filter(), screens->category);
    settle();
    QCOMPARE(page->shown().size(), std::size_t(2));
    QCOMPARE(count(QStringLiteral("All")), 3);
    QCOMPARE(stats(page).first(), QStringLiteral("جمع هزینه — حمل و نقل|3,001|تومان ایران"));

    // The category is deleted in the manager: back to "همه" on return.
    page->_openCategories();
    QVERIFY(qobject_cast<ExpenceCategoryManager*>(screens->nav->top()));
    await(ExpenceCatalogue::deleteCategory(screens->category));
    screens->nav->pop();
    settle();
    QCOMPARE(page->filter(), QStringLiteral("All"));
    QCOMPARE(page->shown().size(), std::size_t(3));
}

void ExpencesListTest::aPersianDigitQueryFindsLatinDates() {
    seedTwoCategories();
    ExpencesList* page = open();
    page->openSearch();
    QVERIFY(page->searchField()->isVisible());
    page->searchField()->setText(QStringLiteral("۱۴۰۵/۰۲"));
    QCOMPARE(page->shown().size(), std::size_t(1));
    settle();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("expence-row-EXP_B")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("expence-row-EXP_A")));
    page->closeSearch();
    QCOMPARE(page->shown().size(), std::size_t(3));
    page->setSortKey(QStringLiteral("amount"));
    QCOMPARE(QString::fromStdString(page->shown()[0]["Tag"].get<std::string>()), QStringLiteral("EXP_B"));
}

void ExpencesListTest::aCardDeletesItsExpenseAfterTheQuestion() {
    seedTwoCategories();
    await(AccountConfig::postAccountMovement("1405/02/01", "", "C1", "expense", -2000, Json::object(), "EXP_B"));
    ExpencesList* page = open();
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("expence-row-EXP_B"));
    QVERIFY(card);
    card->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    QVERIFY(ExpenseScreens::answerDialog("confirm"));
    QTRY_COMPARE(ExpenseScreens::expenses().size(), std::size_t(2));
    QCOMPARE(AccountScreens::movesOf(AccountScreens::boxes()[0]), std::size_t(0));
    settle();
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("expence-row-EXP_B")));
}

void ExpencesListTest::theListKeysWorkAfterTheDeletionDialog_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("key");
    QTest::newRow("deleted, then ctrl+n") << "confirm" << int(Qt::Key_N);
    QTest::newRow("deleted, then escape") << "confirm" << int(Qt::Key_Escape);
    QTest::newRow("kept, then ctrl+n") << "cancel" << int(Qt::Key_N);
    QTest::newRow("kept, then escape") << "cancel" << int(Qt::Key_Escape);
}

void ExpencesListTest::theListKeysWorkAfterTheDeletionDialog() {
    QFETCH(QString, answer);
    QFETCH(int, key);
    seedTwoCategories();
    // The program's frame: Escape goes back a page.
    QWidget window;
    auto* nav = new Navigator;
    (new QVBoxLayout(&window))->addWidget(new EscapeToBack(nav));
    auto* home = new QWidget;
    nav->push(home);
    auto* page = new ExpencesList;
    nav->push(page);
    window.resize(1100, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The card's delete button holds the focus, and goes with its card.
    auto* remove = page->findChild<QWidget*>(QStringLiteral("expence-row-EXP_B"))
                       ->findChild<QAbstractButton*>(QStringLiteral("delete"));
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    QTRY_VERIFY(ExpenseScreens::topDialog());
    QVERIFY(QTest::qWaitForWindowActive(ExpenseScreens::topDialog()));
    QVERIFY(ExpenseScreens::answerDialog(answer.toLatin1().constData()));
    QTRY_VERIFY(!ExpenseScreens::topDialog());
    QTRY_COMPARE(ExpenseScreens::expenses().size(), std::size_t(answer == QLatin1String("confirm") ? 2 : 3));
    settle();
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key),
                    key == Qt::Key_N ? Qt::ControlModifier : Qt::NoModifier);
    if (key == Qt::Key_N) {
        QTRY_VERIFY(qobject_cast<NewExpence*>(nav->top()));
    } else {
        QTRY_COMPARE(nav->top(), home);
    }
}

void ExpencesListTest::theReportTotalsPerCategory() {
    seedTwoCategories();
    auto* report = new ExpenceReport;
    screens->nav->push(report);
    QCoreApplication::processEvents();
    QCOMPARE(report->findChild<TextBlock*>(QStringLiteral("grand-IRT"))->text(), QStringLiteral("3,000.5"));
    QCOMPARE(report->findChild<TextBlock*>(QStringLiteral("grand-USD"))->text(), QStringLiteral("5"));
    const QWidget* bare = report->findChild<QWidget*>(QStringLiteral("category-none"));
    QVERIFY(bare);
    QCOMPARE(bare->findChild<TextBlock*>(QStringLiteral("name"))->text(), QStringLiteral("—"));
    const QWidget* card = report->findChild<QWidget*>(QStringLiteral("category-") + screens->category);
    QVERIFY(card);
    QCOMPARE(card->findChild<TextBlock*>(QStringLiteral("subtitle"))->text(),
             QStringLiteral("2 مورد  •  3,000.5 تومان ایران"));
    ExpenseScreens::setExpenses(Json::array());
    settle();
    QVERIFY(report->findChild<QWidget*>(QStringLiteral("emptyState")));
}

void ExpencesListTest::theManagerAndTheReportFollowTheThemeSwitch_data() {
    QTest::addColumn<bool>("report");
    QTest::newRow("manager") << false;
    QTest::newRow("report") << true;
}

// Opened in the light theme and switched to the dark one (and back), the
// cards take the surface of the theme in force and each text reads on what
// is painted behind it.
void ExpencesListTest::theManagerAndTheReportFollowTheThemeSwitch() {
    QFETCH(bool, report);
    seedTwoCategories();
    QWidget* page = report ? static_cast<QWidget*>(new ExpenceReport) : new ExpenceCategoryManager;
    screens->nav->push(page);
    settle();
    for (const bool dark : {true, false}) {
        AppTheme::setDarkMode(dark);
        settle();
        auto* card = page->findChild<QWidget*>(QStringLiteral("category-") + screens->category);
        QVERIFY(card);
        QCOMPARE(ThemeContrast::paintedAt(card, QPoint(card->width() / 2, 4)).name(),
                 AppTheme::current().surface().name());
        QCOMPARE(ThemeContrast::faultsOf(page), QStringList());
    }
}

void ExpencesListTest::theManagerAsksBeforeACategoryGoesAndNotBeforeAnItem() {
    seedTwoCategories();
    const Json before = ExpenseScreens::expenses();
    auto* manager = new ExpenceCategoryManager;
    screens->nav->push(manager);
    QCoreApplication::processEvents();
    auto card = [manager](const QString& tag) {
        return manager->findChild<QWidget*>(QStringLiteral("category-") + tag);
    };
    QCOMPARE(card(screens->category)->findChild<TextBlock*>(QStringLiteral("count"))->text(), QStringLiteral("1 آیتم"));

    // Rename: the text as typed, trimmed by the catalogue.
    card(screens->category)->findChild<QAbstractButton*>(QStringLiteral("rename"))->click();
    QVERIFY(ExpenseScreens::answerDialog("save", QStringLiteral(" جابجایی "), "text"));
    settle();
    QCOMPARE(ExpenceCatalogue::groups()[screens->category.toStdString()]["Name"], Json("جابجایی"));

    // An item goes at once.
    manager->setExpanded(screens->category, true);
    settle();
    card(screens->category)->findChild<QAbstractButton*>(QStringLiteral("deleteItem-") + screens->item)->click();
    settle();
    QVERIFY(!ExpenseScreens::topDialog());
    QVERIFY(ExpenceCatalogue::groups()[screens->category.toStdString()]["Items"].empty());

    // A category only after "حذف"; the expenses stay as they were.
    card(screens->category)->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    QVERIFY(ExpenseScreens::answerDialog("cancel"));
    QCOMPARE(ExpenceCatalogue::groups().size(), std::size_t(1));
    card(screens->category)->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    QVERIFY(ExpenseScreens::answerDialog("confirm"));
    QTRY_VERIFY(ExpenceCatalogue::groups().empty());
    settle();
    QVERIFY(manager->findChild<QWidget*>(QStringLiteral("emptyState")));
    QCOMPARE(ExpenseScreens::expenses(), before);
}

void ExpencesListTest::theManagerSaysWhyTheBooksRefusedAChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("rename") << "rename";
    QTest::newRow("item deleted") << "item";
    QTest::newRow("category deleted") << "category";
}

void ExpencesListTest::theManagerSaysWhyTheBooksRefusedAChange() {
    QFETCH(QString, change);
    screens->useServer();
    screens->seed();
    const Json before = ExpenceCatalogue::groups();
    AccountScreens::serverBackend(Database::expenceCTRL())->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    auto* manager = new ExpenceCategoryManager;
    screens->nav->push(manager);
    manager->setExpanded(screens->category, true);
    settle();
    QWidget* card = manager->findChild<QWidget*>(QStringLiteral("category-") + screens->category);
    QVERIFY(card);
    if (change == QLatin1String("rename")) {
        card->findChild<QAbstractButton*>(QStringLiteral("rename"))->click();
        QVERIFY(ExpenseScreens::answerDialog("save", QStringLiteral("نام تازه"), "text"));
    } else if (change == QLatin1String("item")) {
        card->findChild<QAbstractButton*>(QStringLiteral("deleteItem-") + screens->item)->click();
    } else {
        card->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
        QCoreApplication::processEvents();
        QVERIFY(ExpenseScreens::answerDialog("confirm"));
    }
    QTRY_COMPARE(AccountScreens::errorToast(), WriteOutcome::readOnlyText());
    QCOMPARE(ExpenceCatalogue::groups(), before);
}

void ExpencesListTest::theCategoryDialogSavesOnEnterAndRefusesABlankName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("categories");
    QTest::newRow("a name, enter") << QStringLiteral("قبوض") << true << 2;
    QTest::newRow("a name, the button") << QStringLiteral("قبوض") << false << 2;
    QTest::newRow("blank, enter") << QStringLiteral("  ") << true << 1;
    QTest::newRow("blank, the button") << QString() << false << 1;
}

void ExpencesListTest::theCategoryDialogSavesOnEnterAndRefusesABlankName() {
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(int, categories);
    auto* manager = new ExpenceCategoryManager;
    screens->nav->push(manager);
    QCoreApplication::processEvents();
    manager->findChild<QAbstractButton*>(QStringLiteral("newCategory"))->click();
    QTRY_VERIFY(ExpenseScreens::topDialog());
    AppDialogWindow* dialog = ExpenseScreens::topDialog();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("text"));
    field->setText(typed);
    if (byEnter) QTest::keyClick(field, Qt::Key_Return);
    else dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    QCoreApplication::processEvents();
    QTRY_COMPARE(ExpenceCatalogue::groups().size(), std::size_t(categories));
    const bool blank = categories == 1;
    QCOMPARE(ExpenseScreens::topDialog() == dialog, blank);
    if (!blank) return;
    auto* error = dialog->findChild<TextBlock*>(QStringLiteral("error"));
    QVERIFY(error && error->isVisibleTo(dialog));
    QCOMPARE(error->text(), QStringLiteral("نام را وارد کنید"));
    // Typing clears the message; the name is then taken.
    QTest::keyClicks(field, QStringLiteral("x"));
    QVERIFY(!error->isVisibleTo(dialog));
    QTest::keyClick(field, Qt::Key_Enter);
    QTRY_COMPARE(ExpenceCatalogue::groups().size(), std::size_t(2));
    // The dialog has closed and its road has ended.
    QTRY_VERIFY(ExpenseScreens::topDialog() != dialog);
    settle();
}

QTEST_MAIN(ExpencesListTest)
#include "ExpencesListTest.moc"
