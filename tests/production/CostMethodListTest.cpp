// The cost method list through its real widgets over books in a temporary
// folder: the empty state, each card's figures, chips, pill and date, the
// statistics, a search in either digits, the view switch and the grid rule,
// duplicating and deleting (also on read-only books), and its screenshots.
#include "production/CostMethodModel.h"
#include "production/ui/CostMethod.h"
#include "production/ui/CostMethodList.h"

#include "core/Database.h"
#include "rates/ExchangeRates.h"
#include "core/MainController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/Gallery.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Books in a temporary folder, a still clock and a window with a page stack.
class CmlScreens {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    CmlScreens() : folders(tmp.path()) {
        Folders::install(&folders);
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1000, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(nav);
        nav->push(new QWidget);
        window->show();
    }
    ~CmlScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        BooksRun::forget();
        server.reset();
        Folders::install(nullptr);
        AppTheme::setDarkMode(false);
    }
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
    }
    static void refuseWrites() {
        dynamic_cast<PostgresBackend*>(Database::productionCTRL().store()->backend().get())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
        return open;
    }
    static AppDialogWindow* topDialog() {
        const QList<AppDialogWindow*> open = dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }

    QTemporaryDir tmp;
    FixedFolders folders;
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

Json cmlItem(const char* name, const char* currency, double total, bool enabled = true, Json quantity = 0,
             const char* unit = "") {
    return Json::object({{"Tag", std::string("ROW_") + name}, {"Name", name}, {"Enable", enabled},
                         {"Quantity", quantity}, {"Price", 0.0}, {"Total", total}, {"Unit", unit}, {"Sign", ""},
                         {"Currency", currency}, {"Ref", 1.0}});
}

Json cmlMethod(const char* tag, const char* name, Json items, Json extra = Json::object()) {
    Json m = Json::object({{"Name", name}, {"Tag", tag}, {"Lock", false}, {"CreateDate", 1700000000000LL},
                           {"EditDate", 1700000000000LL}, {"Items", std::move(items)}, {"FinalCurrency", nullptr},
                           {"FinalRates", Json::object()}, {"AdjustPercent", 0.0}});
    for (const auto& [key, value] : extra.items()) m[key] = value;
    return m;
}

void cmlSetMethods(Json list) {
    QVERIFY(await(Database::productionCTRL().write(QStringLiteral("MasterList"), std::move(list))).isStored());
}
void cmlSetRuns(Json runs) {
    QVERIFY(await(Database::productionCTRL().write(QStringLiteral("ProductionsList"), std::move(runs))).isStored());
}
const Json& cmlMethods() { return Database::productionCTRL().get(QStringLiteral("MasterList")); }

void cmlSettle() {
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString cmlText(const QWidget* root, const char* name) {
    const auto* block = root ? root->findChild<TextBlock*>(QString::fromLatin1(name)) : nullptr;
    return block ? block->text() : QStringLiteral("<none>");
}

QStringList cmlTexts(const QWidget* root, const char* name) {
    QStringList out;
    if (root)
        for (const TextBlock* block : root->findChildren<TextBlock*>(QString::fromLatin1(name))) out << block->text();
    return out;
}

} // namespace

class CostMethodListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<CmlScreens>(); }
    void cleanup() { screens.reset(); }

    void anEmptyListShowsOnlyTheEmptyState_data();
    void anEmptyListShowsOnlyTheEmptyState();
    void cardsShowTheirFigures_data();
    void cardsShowTheirFigures();
    void aRecipeWithADeletedMaterialIsMarked();
    void chipsStopAtTheLimitOfTheForm_data();
    void chipsStopAtTheLimitOfTheForm();
    void theDateFollowsEditThenCreate_data();
    void theDateFollowsEditThenCreate();
    void searchMatchesNamesInEitherDigits_data();
    void searchMatchesNamesInEitherDigits();
    void theViewSwitchAndTheGridRule_data();
    void theViewSwitchAndTheGridRule();
    void duplicateAndDeleteChangeTheListAndItsStatistics();
    void aCancelledDeletionChangesNothing();
    void readOnlyBooksKeepTheListAndSaySo();
    void screenshots();

  private:
    std::unique_ptr<CmlScreens> screens;

    CostMethodList* open(int width = 1000) {
        screens->window->resize(width, 800);
        auto* page = new CostMethodList;
        screens->nav->push(page);
        cmlSettle();
        return page;
    }
    static QWidget* card(const QWidget* page, const char* tag) {
        return page->findChild<QWidget*>(QStringLiteral("cost-method-") + QString::fromLatin1(tag));
    }
    static QStringList stats(const QWidget* page) {
        QStringList out;
        if (const QWidget* box = page->findChild<QWidget*>(QStringLiteral("stats")))
            for (const LedgerStat* stat : box->findChildren<LedgerStat*>()) out << stat->label() + u'|' + stat->value();
        return out;
    }
};

void CostMethodListTest::anEmptyListShowsOnlyTheEmptyState_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1000;
    QTest::newRow("narrow") << 420;
}

void CostMethodListTest::anEmptyListShowsOnlyTheEmptyState() {
    QFETCH(int, width);
    CostMethodList* page = open(width);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("stats")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("viewSwitch")));
    // The bar's new button only on wide windows; the empty state has its own.
    QCOMPARE(page->findChildren<QPushButton*>(QStringLiteral("cost-method-new")).size(), width >= 600 ? 1 : 0);
    page->setSearch(QStringLiteral("x"));
    cmlSettle();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
    // Its action opens the editor for a new method.
    page->findChild<EmptyStateCard*>(QStringLiteral("emptyState"))->actionButton()->click();
    auto* editor = qobject_cast<CostMethod*>(screens->nav->top());
    QVERIFY(editor);
    QVERIFY(!editor->isEdit());
}

void CostMethodListTest::cardsShowTheirFigures_data() {
    QTest::addColumn<Json>("method");
    QTest::addColumn<QString>("figure");   // the one-currency amount, or empty
    QTest::addColumn<QString>("currency"); // its name
    QTest::addColumn<QStringList>("lines"); // the several-currency column otherwise
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<double>("dollar"); // the books' toman for one dollar, 0 for none

    const Json toman = Json::array({cmlItem("الف", "IRT", 400), cmlItem("ب", "IRT", 600)});
    const Json mixed = Json::array({cmlItem("الف", "IRT", 1000000), cmlItem("ب", "USD", 2)});
    QTest::newRow("one currency, 10 % on top")
        << cmlMethod("M", "م", toman, {{"AdjustPercent", 10.0}}) << "۱,۱۰۰" << "تومان ایران" << QStringList() << false
        << "افزوده کلی|\u200E+۱۰٪" << 0.0;
    QTest::newRow("two currencies, no conversion")
        << cmlMethod("M", "م", mixed) << "" << "" << QStringList{"۱,۰۰۰,۰۰۰ تومان ایران", "۲ دلار آمریکا"} << false
        << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("converted into dollars")
        << cmlMethod("M", "م", mixed, {{"FinalCurrency", "USD"}}) << "۲۲" << "دلار آمریکا" << QStringList() << false
        << "درصد کلی|بدون تعدیل" << 50'000.0;
    // A rate kept in the method is not the run's: no total from it.
    QTest::newRow("a rate only in the method")
        << cmlMethod("M", "م", mixed, {{"FinalCurrency", "USD"}, {"FinalRates", {{"IRT", 50000.0}}}}) << "" << ""
        << QStringList{"۱,۰۰۰,۰۰۰ تومان ایران", "۲ دلار آمریکا"} << true << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("a rate missing")
        << cmlMethod("M", "م", mixed, {{"FinalCurrency", "USD"}, {"AdjustPercent", -2.5}}) << ""
        << "" << QStringList{"۹۷۵,۰۰۰ تومان ایران", "۱٫۹۵ دلار آمریکا"} << true << "کاهش کلی|\u200E-۲٫۵٪" << 0.0;
    QTest::newRow("final toman, items only in euro")
        << cmlMethod("M", "م", Json::array({cmlItem("الف", "EUR", 30)}), {{"FinalCurrency", "IRT"}}) << "۳۰"
        << "یورو" << QStringList() << false << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("final currency, nothing totalled")
        << cmlMethod("M", "م", Json::array(), {{"FinalCurrency", "IRT"}}) << "۰" << "تومان ایران" << QStringList()
        << false << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("nothing totalled") << cmlMethod("M", "م", Json::array({cmlItem("الف", "", 5)})) << "" << ""
                                      << QStringList{"—"} << false << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("a half rounds up in the figure")
        << cmlMethod("M", "م", Json::array({cmlItem("الف", "IRT", 12.5)})) << "۱۳" << "تومان ایران" << QStringList()
        << false << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("a half stays in the column")
        << cmlMethod("M", "م", Json::array({cmlItem("الف", "IRT", 12.5), cmlItem("ب", "USD", 1)})) << "" << ""
        << QStringList{"۱۲٫۵ تومان ایران", "۱ دلار آمریکا"} << false << "درصد کلی|بدون تعدیل" << 0.0;
    QTest::newRow("a disabled and a blank item add nothing")
        << cmlMethod("M", "م",
                     Json::array({cmlItem("الف", "IRT", 100), cmlItem("ب", "IRT", 900, false), cmlItem("  ", "IRT", 50)}))
        << "۱۰۰" << "تومان ایران" << QStringList() << false << "درصد کلی|بدون تعدیل" << 0.0;
}

void CostMethodListTest::cardsShowTheirFigures() {
    QFETCH(Json, method);
    QFETCH(QString, figure);
    QFETCH(QString, currency);
    QFETCH(QStringList, lines);
    QFETCH(bool, warning);
    QFETCH(QString, pill);
    QFETCH(double, dollar);
    if (dollar > 0) QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), dollar)).isStored());
    cmlSetMethods(Json::array({method}));
    CostMethodList* page = open();
    QWidget* shown = card(page, "M");
    QVERIFY(shown);
    if (!figure.isEmpty()) {
        QWidget* box = shown->findChild<QWidget*>(QStringLiteral("figure"));
        QVERIFY(box);
        QCOMPARE(cmlText(box, "amount"), figure);
        QCOMPARE(cmlText(box, "currency"), currency);
        QVERIFY(!shown->findChild<QWidget*>(QStringLiteral("multiCurrency")));
    } else {
        QCOMPARE(cmlTexts(shown->findChild<QWidget*>(QStringLiteral("multiCurrency")), "line"), lines);
    }
    QCOMPARE(shown->findChild<TextBlock*>(QStringLiteral("incomplete")) != nullptr, warning);
    QWidget* adjust = shown->findChild<QWidget*>(QStringLiteral("adjustPill"));
    QCOMPARE(cmlText(adjust, "caption") + u'|' + cmlText(adjust, "value"), pill);
}

void CostMethodListTest::aRecipeWithADeletedMaterialIsMarked() {
    QVERIFY(await(Database::productCTRL().write(
                      QStringLiteral("ProductsList"),
                      Json::array({Json::object({{"Tag", "KEPT"}, {"Name", "چوب"}, {"Type", "product"}})})))
                .isStored());
    const auto row = [](const char* name, const char* productTag, bool enabled = true) {
        Json item = cmlItem(name, "IRT", 100, enabled);
        item["ProductTag"] = productTag;
        return item;
    };
    const struct {
        const char* tag;
        Json items;
        bool marked;
    } cases[] = {
        {"KEPT_ROW", Json::array({row("چوب", "KEPT")}), false},
        {"GONE_ROW", Json::array({row("چوب", "KEPT"), row("پیچ", "GONE")}), true},
        {"GONE_OFF", Json::array({row("چوب", "KEPT"), row("پیچ", "GONE", false)}), false}, // a row left out counts not
        {"FREE_TEXT", Json::array({cmlItem("دستمزد", "IRT", 50)}), false},
    };
    Json methods = Json::array();
    for (const auto& c : cases) methods.push_back(cmlMethod(c.tag, c.tag, c.items));
    cmlSetMethods(methods);
    CostMethodList* page = open();
    for (const auto& c : cases) {
        QWidget* shown = card(page, c.tag);
        QVERIFY2(shown, c.tag);
        auto* badge = shown->findChild<QWidget*>(QStringLiteral("goneBadge"));
        QVERIFY2((badge != nullptr) == c.marked, c.tag);
        if (badge) QCOMPARE(badge->toolTip(), CostMethodModel::goneTotalText({QStringLiteral("پیچ")}));
    }
}

void CostMethodListTest::chipsStopAtTheLimitOfTheForm_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("chips");
    QTest::addColumn<QString>("more");
    QTest::newRow("list") << "list" << 8 << "و ۲ قلم دیگر";
    QTest::newRow("grid") << "grid" << 4 << "و ۶ قلم دیگر";
}

void CostMethodListTest::chipsStopAtTheLimitOfTheForm() {
    QFETCH(QString, view);
    QFETCH(int, chips);
    QFETCH(QString, more);
    Json items = Json::array();
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "قلم" + std::to_string(i);
        items.push_back(cmlItem(name.c_str(), "IRT", 10, true, i == 1 ? Json(2.5) : Json(0), i == 1 ? " متر " : ""));
    }
    items.push_back(cmlItem("خاموش", "IRT", 10, false));
    items.push_back(cmlItem(" ", "IRT", 10));
    cmlSetMethods(Json::array({cmlMethod("M", "م", items)}));
    await(Database::mainCTRL().setCostMethodView(view));
    CostMethodList* page = open(1200);
    QWidget* shown = card(page, "M");
    QVERIFY(shown);
    QCOMPARE(shown->property("compact").toBool(), view == QLatin1String("grid"));
    const QStringList labels = cmlTexts(shown, "chip");
    QCOMPARE(labels.size(), chips);
    // The quantity in Persian digits, the unit as stored but trimmed.
    QCOMPARE(labels.first(), QStringLiteral("قلم1 × ۲٫۵ متر"));
    QCOMPARE(labels.at(1), QStringLiteral("قلم2"));
    QCOMPARE(cmlText(shown, "more"), more);
    QCOMPARE(shown->findChild<LedgerBadge*>(QStringLiteral("itemsBadge"))->shownText(), QStringLiteral("۱۰ قلم"));

    // Without enabled items: the warning alone.
    cmlSetMethods(Json::array({cmlMethod("M", "م", Json::array({cmlItem("خاموش", "IRT", 10, false)}))}));
    cmlSettle();
    shown = card(page, "M");
    QVERIFY(cmlTexts(shown, "chip").isEmpty());
    QCOMPARE(cmlText(shown, "noItems"), QStringLiteral("هنوز قلمی به این محاسبه اضافه نشده"));
}

void CostMethodListTest::theDateFollowsEditThenCreate_data() {
    QTest::addColumn<Json>("extra");
    QTest::addColumn<QString>("date");
    // 1403/07/09 at noon in Tehran; 1404/12/10 (2026-03-01).
    const qint64 mehr = QDateTime(QDate(2024, 9, 30), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 esfand = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).toMSecsSinceEpoch();
    QTest::newRow("edit date") << Json::object({{"EditDate", esfand}, {"CreateDate", mehr}}) << "۱۴۰۴/۱۲/۱۰";
    QTest::newRow("create date alone") << Json::object({{"EditDate", nullptr}, {"CreateDate", mehr}}) << "۱۴۰۳/۰۷/۰۹";
    QTest::newRow("a text of digits")
        << Json::object({{"EditDate", std::to_string(mehr)}}) << "۱۴۰۳/۰۷/۰۹";
    QTest::newRow("neither") << Json::object({{"EditDate", nullptr}, {"CreateDate", nullptr}}) << "<none>";
}

void CostMethodListTest::theDateFollowsEditThenCreate() {
    QFETCH(Json, extra);
    QFETCH(QString, date);
    Json method = cmlMethod("M", "م", Json::array());
    for (const auto& [key, value] : extra.items()) {
        if (value.is_null())
            method.erase(key);
        else
            method[key] = value;
    }
    cmlSetMethods(Json::array({method}));
    CostMethodList* page = open();
    QCOMPARE(cmlText(card(page, "M"), "date"), date);
}

void CostMethodListTest::searchMatchesNamesInEitherDigits_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("empty") << "  " << QStringList{"A", "B", "C"};
    QTest::newRow("Persian digits find ASCII ones") << "۱۲" << QStringList{"A"};
    QTest::newRow("ASCII digits find Persian ones") << "34" << QStringList{"B"};
    QTest::newRow("an enabled item's name") << "چرم" << QStringList{"A"};
    QTest::newRow("a disabled item's name is not searched") << "پنهان" << QStringList();
    QTest::newRow("case does not matter") << " BAG " << QStringList{"C"};
    QTest::newRow("nothing matches") << "هیچ" << QStringList();
}

void CostMethodListTest::searchMatchesNamesInEitherDigits() {
    QFETCH(QString, query);
    QFETCH(QStringList, tags);
    cmlSetMethods(Json::array({cmlMethod("A", "کیف 12", Json::array({cmlItem("چرم", "IRT", 1),
                                                                      cmlItem("پنهان", "IRT", 1, false)})),
                               cmlMethod("B", "میز ۳۴", Json::array()), cmlMethod("C", "Bag", Json::array())}));
    CostMethodList* page = open();
    page->openSearch();
    QVERIFY(page->searchField()->isVisible());
    QVERIFY(page->searchField()->property("viewerAllowed").toBool());
    page->searchField()->setText(query);
    cmlSettle();
    QStringList shown;
    for (const Json& method : page->shown()) shown << QString::fromStdString(method["Tag"].get<std::string>());
    QCOMPARE(shown, tags);
    for (const char* tag : {"A", "B", "C"})
        QCOMPARE(card(page, tag) != nullptr, tags.contains(QString::fromLatin1(tag)));
    // The statistics and the switch stay over all methods.
    QCOMPARE(stats(page).first(), QStringLiteral("تعداد الگو|3"));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("viewSwitch")));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("noResults")) != nullptr, tags.isEmpty());
    page->closeSearch();
    cmlSettle();
    QCOMPARE(page->shown().size(), std::size_t(3));
}

void CostMethodListTest::theViewSwitchAndTheGridRule_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("700") << 700 << 2 << 344;
    QTest::newRow("340") << 340 << 1 << 340;
    QTest::newRow("1100") << 1100 << 3 << 358;
    QTest::newRow("wider than 1200") << 1600 << 3 << 392;
}

void CostMethodListTest::theViewSwitchAndTheGridRule() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, cardWidth);
    QCOMPARE(CostMethodGrid::columnsFor(width), columns);
    QCOMPARE(CostMethodGrid::cardWidthFor(width), cardWidth);

    cmlSetMethods(Json::array({cmlMethod("A", "الف", Json::array()), cmlMethod("B", "ب", Json::array()),
                               cmlMethod("C", "ج", Json::array())}));
    // Any value but "grid" is the list.
    await(Database::mainCTRL().setCostMethodView(QStringLiteral("tiles")));
    CostMethodList* page = open();
    QVERIFY(!page->showsGrid());
    QVERIFY(page->findChild<QToolButton*>(QStringLiteral("view-list"))->isChecked());
    QVERIFY(!page->findChild<CostMethodGrid*>());
    page->findChild<QToolButton*>(QStringLiteral("view-grid"))->click();
    QTRY_COMPARE(Database::mainCTRL().costMethodView(), QStringLiteral("grid"));
    cmlSettle();
    auto* grid = page->findChild<CostMethodGrid*>();
    QVERIFY(grid);
    QVERIFY(page->findChild<QToolButton*>(QStringLiteral("view-grid"))->isChecked());
    // The cards as laid out at this width.
    grid->resize(width, grid->heightForWidth(width));
    cmlSettle();
    QCOMPARE(card(page, "A")->width(), cardWidth);
    QCOMPARE(card(page, "A")->y() == card(page, "B")->y(), columns >= 2);
    QCOMPARE(card(page, "B")->y() == card(page, "C")->y(), columns >= 3);
}

void CostMethodListTest::duplicateAndDeleteChangeTheListAndItsStatistics() {
    const Json items = Json::array({cmlItem("الف", "IRT", 400), cmlItem("ب", "IRT", 600), cmlItem("ج", "IRT", 5, false)});
    cmlSetMethods(Json::array({cmlMethod("A", "کیف", items, {{"AdjustPercent", 10.0}}), cmlMethod("B", "میز", Json::array())}));
    cmlSetRuns(Json::array({Json::object({{"Tag", "R1"}, {"CostMethodTag", "A"}, {"Date", "1404/12/01"}}),
                            Json::object({{"Tag", "R2"}, {"CostMethodTag", "A"}, {"Date", "1404/12/02"}}),
                            Json::object({{"Tag", "R3"}, {"CostMethodTag", "A"}, {"Date", "1404/12/03"}})}));
    CostMethodList* page = open();
    QCOMPARE(stats(page), (QStringList{"تعداد الگو|2", "مجموع اقلام|2", "به‌کاررفته در تولید|1"}));
    QCOMPARE(card(page, "A")->findChild<LedgerBadge*>(QStringLiteral("runsBadge"))->shownText(), QStringLiteral("۳ تولید"));
    QVERIFY(!card(page, "B")->findChild<LedgerBadge*>(QStringLiteral("runsBadge")));

    QSignalSpy settled(page, &CostMethodList::writeSettled);
    card(page, "A")->findChild<QAbstractButton*>(QStringLiteral("duplicate"))->click();
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(cmlMethods().size(), std::size_t(3));
    const Json copy = cmlMethods()[2];
    QCOMPARE(QString::fromStdString(copy["Name"].get<std::string>()), QStringLiteral("کیف (رونوشت)"));
    QVERIFY(copy["Tag"] != "A");
    QVERIFY(copy["Items"] == items);
    QCOMPARE(copy["CreateDate"].get<qint64>(), qint64(screens->clock.nowMillis()));
    QVERIFY(copy["AdjustPercent"] == 10.0);
    const Json* stored = Database::productionCTRL().store()->read(QStringLiteral("MasterList"));
    QVERIFY(stored);
    QVERIFY(*stored == cmlMethods());
    cmlSettle();
    QWidget* copied = card(page, copy["Tag"].get<std::string>().c_str());
    QVERIFY(copied);
    QVERIFY(!copied->findChild<LedgerBadge*>(QStringLiteral("runsBadge")));
    QCOMPARE(cmlText(copied->findChild<QWidget*>(QStringLiteral("figure")), "amount"), QStringLiteral("۱,۱۰۰"));
    QCOMPARE(stats(page), (QStringList{"تعداد الگو|3", "مجموع اقلام|4", "به‌کاررفته در تولید|1"}));

    // Deleting a method three runs used is allowed; the runs stay.
    card(page, "A")->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    AppDialogWindow* dialog = CmlScreens::topDialog();
    QVERIFY(dialog);
    const QString message = dialog->findChildren<TextBlock*>().isEmpty() ? QString() : [&] {
        QStringList all;
        for (const TextBlock* block : dialog->findChildren<TextBlock*>()) all << block->text();
        return all.join(u'\n');
    }();
    QVERIFY2(message.contains(QStringLiteral("محاسبه «کیف» به‌همراه 2 قلم آن حذف می‌شود.")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("دست‌نخورده می‌مانند")));
    dialog->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    QTRY_COMPARE(settled.size(), 2);
    QCOMPARE(cmlMethods().size(), std::size_t(2));
    QCOMPARE(Database::productionCTRL().get(QStringLiteral("ProductionsList")).size(), std::size_t(3));
    cmlSettle();
    QVERIFY(!card(page, "A"));
    QCOMPARE(stats(page), (QStringList{"تعداد الگو|2", "مجموع اقلام|2", "به‌کاررفته در تولید|0"}));
}

void CostMethodListTest::aCancelledDeletionChangesNothing() {
    cmlSetMethods(Json::array({cmlMethod("A", "کیف", Json::array())}));
    CostMethodList* page = open();
    const Json before = cmlMethods();
    QSignalSpy settled(page, &CostMethodList::writeSettled);
    card(page, "A")->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    AppDialogWindow* dialog = CmlScreens::topDialog();
    QVERIFY(dialog);
    // A tap beside the question.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(settled.size(), 1);
    QVERIFY(cmlMethods() == before);
    QVERIFY(card(page, "A"));
}

void CostMethodListTest::readOnlyBooksKeepTheListAndSaySo() {
    screens->useServer();
    cmlSetMethods(Json::array({cmlMethod("A", "کیف", Json::array())}));
    CostMethodList* page = open();
    CmlScreens::refuseWrites();
    const Json before = cmlMethods();
    QSignalSpy settled(page, &CostMethodList::writeSettled);
    card(page, "A")->findChild<QAbstractButton*>(QStringLiteral("duplicate"))->click();
    QTRY_COMPARE(settled.size(), 1);
    QVERIFY(cmlMethods() == before);
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->message(), WriteOutcome::readOnlyText());
    cmlSettle();
    QCOMPARE(page->findChildren<CostMethodCard*>().size(), 1);
    // The search still takes typing.
    page->openSearch();
    page->searchField()->setText(QStringLiteral("کیف"));
    QCOMPARE(page->shown().size(), std::size_t(1));
}

void CostMethodListTest::screenshots() {
    Json mixed = cmlMethod("A", "کیف چرمی", Json::array({cmlItem("چرم", "IRT", 850000, true, 2, "متر"),
                                                          cmlItem("نخ", "IRT", 40000, true, 3, "عدد"),
                                                          cmlItem("سگک", "USD", 3, true, 2, "عدد")}),
                           {{"AdjustPercent", 12.0}, {"FinalCurrency", "USD"}});
    Json single = cmlMethod("B", "میز ناهارخوری", Json::array({cmlItem("چوب", "IRT", 4200000, true, 4, "متر مربع"),
                                                                cmlItem("پیچ", "IRT", 60000, true, 24, "عدد"),
                                                                cmlItem("رنگ", "IRT", 350000, true, 1, "عدد")}),
                            {{"AdjustPercent", -5.0}});
    Json empty = cmlMethod("C", "صندلی", Json::array());
    cmlSetMethods(Json::array({mixed, single, empty}));
    cmlSetRuns(Json::array({Json::object({{"Tag", "R1"}, {"CostMethodTag", "B"}, {"Date", "1404/12/01"}})}));
    QStringList folders{Gallery::folder()};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    CostMethodList* page = open(1000);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        for (const QString& view : {QStringLiteral("list"), QStringLiteral("grid")}) {
            await(Database::mainCTRL().setCostMethodView(view));
            cmlSettle();
            QTest::qWait(20);
            const QImage image = screens->window->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QStringLiteral("/cost-method-list-") + view +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
    }
    Q_UNUSED(page);
}

QTEST_MAIN(CostMethodListTest)
#include "CostMethodListTest.moc"
