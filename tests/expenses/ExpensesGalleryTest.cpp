// Pictures of the expense pages in both themes under gallery/: the form new
// and with its messages, the list wide, narrow and empty, the category
// manager and the report. Any Qt warning while they are drawn fails the test.
#include "expenses/ui/ExpenceCategoryManager.h"
#include "expenses/ui/ExpenceReport.h"
#include "expenses/ui/ExpencesList.h"
#include "expenses/ui/NewExpence.h"
#include "support/Gallery.h"
#include "widgets/AppFonts.h"

#include "ExpenseScreens.h"

#include <QLineEdit>
#include <QtTest>

namespace {

QStringList withoutPlatformNotes(QStringList warnings) {
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return warnings;
}

QStringList shoot(const QString& name, const std::function<QWidget*()>& build, QSize size) {
    Gallery::WarningCatcher catcher;
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        std::unique_ptr<QWidget> widget = Gallery::sheet({build()}, 0);
        widget->setLayoutDirection(Qt::RightToLeft);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        widget->resize(size);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QString file = Gallery::folder() + QLatin1Char('/') + name +
                             (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        if (!widget->grab().save(file)) catcher.warnings << QStringLiteral("could not save ") + name;
    }
    AppTheme::setDarkMode(false);
    return catcher.warnings;
}

} // namespace

class ExpensesGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<ExpenseScreens>(); }
    void cleanup() { screens.reset(); }

    void shootsTheEmptyPages();
    void shootsTheScreens();

  private:
    std::unique_ptr<ExpenseScreens> screens;

    void seed() {
        const QString bills = await(ExpenceCatalogue::addCategory(QStringLiteral("قبوض")));
        const QString power = await(ExpenceCatalogue::addItem(bills, QStringLiteral("برق")));
        await(ExpenceCatalogue::addItem(bills, QStringLiteral("آب")));
        const QString rent = await(ExpenceCatalogue::addCategory(QStringLiteral("اجاره")));
        const QString office = await(ExpenceCatalogue::addItem(rent, QStringLiteral("دفتر مرکزی")));
        struct Row {
            const char* tag;
            QString category;
            const char* categoryName;
            QString item;
            const char* itemName;
            double amount;
            const char* source;
            const char* sourceName;
            const char* kind;
            const char* date;
            const char* note;
        };
        const Row rows[] = {
            {"EXP_1", screens->category, "حمل و نقل", screens->item, "تاکسی", 185000, "C1", "صندوق اصلی", "cash",
             "1405/01/12", "رفت و برگشت بانک"},
            {"EXP_2", bills, "قبوض", power, "برق", 1240000, "B1", "ملت", "bank", "1405/01/10", ""},
            {"EXP_3", rent, "اجاره", office, "دفتر مرکزی", 45000000, "B1", "ملت", "bank", "1405/01/01",
             "اجاره فروردین"},
        };
        Json list = Json::array();
        long long id = 1;
        for (const Row& r : rows) {
            Json record = ExpenseScreens::expense(r.tag, id, r.itemName, r.amount, r.source, r.kind, r.date, id * 10);
            record["CategoryTag"] = r.category.toStdString();
            record["CategoryName"] = r.categoryName;
            record["ItemTag"] = r.item.toStdString();
            record["SourceName"] = r.sourceName;
            record["Note"] = r.note;
            list.push_back(record);
            ++id;
        }
        Json production = ExpenseScreens::expense("EXP_4", 4, "مواد اولیه", 320, "B1", "bank", "1405/01/08", 40);
        production["CategoryName"] = "تولید";
        production["Currency"] = "USD";
        production["SourceName"] = "ملت";
        production["ProductionTag"] = "PRD_1";
        list.push_back(production);
        ExpenseScreens::setExpenses(list);
    }
};

void ExpensesGalleryTest::shootsTheEmptyPages() {
    QCOMPARE(withoutPlatformNotes(shoot(QStringLiteral("expenses-list-empty"), [] { return new ExpencesList; },
                                        QSize(1000, 640))),
             QStringList());
}

void ExpensesGalleryTest::shootsTheScreens() {
    seed();
    QCOMPARE(withoutPlatformNotes(shoot(QStringLiteral("expense-form-new"), [] { return new NewExpence; },
                                        QSize(1100, 820))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("expense-form-messages"),
                 [] {
                     auto* form = new NewExpence;
                     form->save();
                     return form;
                 },
                 QSize(900, 1100))),
             QStringList());
    const ExpenseScreens* s = screens.get();
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("expense-form-filled"),
                 [s] {
                     auto* form = new NewExpence(ExpenseScreens::expenses()[0]);
                     form->chooseSource(QStringLiteral("C1"));
                     (void)s;
                     return form;
                 },
                 QSize(1100, 820))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(QStringLiteral("expenses-list-wide"), [] { return new ExpencesList; },
                                        QSize(1100, 760))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(QStringLiteral("expenses-list-narrow"), [] { return new ExpencesList; },
                                        QSize(420, 860))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("expense-categories"),
                 [s] {
                     auto* manager = new ExpenceCategoryManager;
                     manager->setExpanded(s->category, true);
                     return manager;
                 },
                 QSize(800, 640))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("expense-report"),
                 [s] {
                     auto* report = new ExpenceReport;
                     report->setExpanded(s->category, true);
                     return report;
                 },
                 QSize(900, 760))),
             QStringList());
}

QTEST_MAIN(ExpensesGalleryTest)
#include "ExpensesGalleryTest.moc"
