// The invoice list through its real widgets over books in a temporary
// folder: the cards follow the mode's list, the chips and the search, and
// only a held press on a card's delete mark asks for a deletion.
#include "accounting/ui/AccInvoiceList.h"

#include "../accounts/AccountScreens.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Accounting;

class AccInvoiceListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }

    void chipsSearchAndEmptyTexts();
    void followsTheModesList();
    void thePersonIsTheBuyerOfASaleAndTheSellerOfAPurchase();
    void onlyAHeldPressOnTheMarkAsksToDelete();
    void summaryPerUnit();
    void theChipsTakeTwoRowsWhenNarrow();

  private:
    std::unique_ptr<AccountScreens> screens;

    static qint64 now() { return Clock::current().nowMillis(); }
    static Json invoice(const char* tag, int id, const char* buyer, qint64 created, double value,
                        const char* unit = "IRT") {
        return Json::object({{"Tag", tag}, {"ID", id}, {"BuyerName", buyer}, {"CreateDate", created},
                             {"FinalValue", value}, {"ReceiveValue", 0}, {"RemainingValue", value},
                             {"FactorMoneyUnit", unit}});
    }
    static void setSells(Json list) {
        QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), std::move(list))).isStored());
    }
    AccInvoiceList* open(const char* mode = "AccSell") {
        auto* list = new AccInvoiceList(QString::fromLatin1(mode));
        screens->nav->push(list);
        QCoreApplication::processEvents();
        return list;
    }
    static QStringList shownTags(const AccInvoiceList* list) {
        QStringList tags;
        for (int row = 0; row < list->view()->model()->rowCount(); ++row)
            tags << list->view()->model()->index(row, 0).data(Qt::UserRole).toString();
        return tags;
    }
};

void AccInvoiceListTest::chipsSearchAndEmptyTexts() {
    AccInvoiceList* list = open();
    QCOMPARE(list->emptyLabel()->text(), QStringLiteral("فاکتوری ثبت نشده است"));
    QVERIFY(list->emptyLabel()->isVisible());
    const qint64 day = 86'400'000;
    setSells(Json::array({invoice("A", 12, "Ali", now() - day, 300), invoice("B", 120, "reza", now() - day - 1, 100),
                          invoice("C", 7, "sara", now() + day, 200)}));
    QCOMPARE(shownTags(list), (QStringList{"C", "A", "B"}));
    QVERIFY(list->view()->isVisible());
    // The chips of the receiving side, in their order.
    QVERIFY(list->sortChip(SortField::sellReceiveValue));
    QVERIFY(!list->sortChip(SortField::buyPayValue));
    QVERIFY(list->sortChip(SortField::createDate)->isChecked());
    QVERIFY(list->sortChip(SortField::createDate)->text().endsWith(QStringLiteral("↓")));
    list->sortChip(SortField::finalValue)->click();
    QCOMPARE(shownTags(list), (QStringList{"A", "C", "B"}));
    list->sortChip(SortField::finalValue)->click();
    QCOMPARE(shownTags(list), (QStringList{"B", "C", "A"}));
    QVERIFY(list->sortChip(SortField::finalValue)->text().endsWith(QStringLiteral("↑")));
    list->dateChip(DateFilter::past24h)->click();
    QCOMPARE(shownTags(list), (QStringList{"C", "A"}));
    QVERIFY(list->dateChip(DateFilter::past24h)->isChecked());
    QVERIFY(!list->dateChip(DateFilter::all)->isChecked());
    list->dateChip(DateFilter::all)->click();
    typeText(list->searchField(), QStringLiteral("۱۲"));
    QCOMPARE(shownTags(list), (QStringList{"B", "A"}));
    list->searchField()->setText(QStringLiteral("nobody"));
    QVERIFY(list->emptyLabel()->isVisible());
    QCOMPARE(list->emptyLabel()->text(), QStringLiteral("نتیجه‌ای یافت نشد"));
}

void AccInvoiceListTest::followsTheModesList() {
    AccInvoiceList* list = open();
    setSells(Json::array({invoice("A", 1, "x", now(), 1)}));
    QCOMPARE(shownTags(list), (QStringList{"A"}));
    // Another list of the same controller does not move it.
    QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellReturnFactorsList"),
                                             Json::array({invoice("R", 1, "x", now(), 1)})))
                .isStored());
    QCOMPARE(shownTags(list), (QStringList{"A"}));
    setSells(Json::array());
    QVERIFY(shownTags(list).isEmpty());
    QVERIFY(list->emptyLabel()->isVisible());
}

void AccInvoiceListTest::thePersonIsTheBuyerOfASaleAndTheSellerOfAPurchase() {
    const struct {
        const char* mode;
        const char* person;
    } cases[] = {{"AccSell", "خریدار"},
                 {"AccSellReturn", "خریدار"},
                 {"AccBuy", "فروشنده"},
                 {"AccBuyReturn", "فروشنده"}};
    for (const auto& c : cases) {
        AccInvoiceList* list = open(c.mode);
        const QString person = QString::fromUtf8(c.person);
        QCOMPARE(list->sortChip(SortField::buyerName)->text(), person);
        QVERIFY2(list->searchField()->placeholderText().startsWith(QStringLiteral("جستجو: ") + person),
                 qPrintable(list->searchField()->placeholderText()));
        screens->nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void AccInvoiceListTest::onlyAHeldPressOnTheMarkAsksToDelete() {
    setSells(Json::array({invoice("Z", 2, "other", now() - 5, 1), invoice("A", 1, "x", now(), 1)}));
    AccInvoiceList* list = open();
    QSignalSpy deletes(list, &AccInvoiceList::deleteRequested);
    QSignalSpy opens(list, &AccInvoiceList::openRequested);
    QWidget* viewport = list->view()->viewport();
    const QPoint mark = list->deleteMarkOf(0).center();
    // A tap on the mark: nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, mark);
    QVERIFY(list->holdTimer()->isActive());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, mark);
    QVERIFY(!list->holdTimer()->isActive());
    QCOMPARE(deletes.count(), 0);
    QCOMPARE(opens.count(), 0);
    // Held: the timer runs out while pressed.
    QTest::mousePress(viewport, Qt::LeftButton, {}, mark);
    list->holdTimer()->stop();
    QVERIFY(QMetaObject::invokeMethod(list->holdTimer(), "timeout", Qt::DirectConnection));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, mark);
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(deletes.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(deletes.at(0).at(1).toInt(), 1);
    QCOMPARE(opens.count(), 0);
    // A tap elsewhere on the card opens it.
    const QPoint middle = list->view()->visualRect(list->view()->model()->index(1, 0)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
    QCOMPARE(opens.count(), 1);
    QCOMPARE(opens.at(0).at(0).toString(), QStringLiteral("Z"));
}

void AccInvoiceListTest::summaryPerUnit() {
    setSells(Json::array({invoice("A", 1, "x", now(), 100, ""), invoice("B", 2, "x", now(), 50, "Toman"),
                          invoice("C", 3, "x", now(), 7, "Rial")}));
    AccInvoiceList* list = open();
    const QStringList totals = list->summaryColumn(2);
    QCOMPARE(totals.size(), 3);
    QVERIFY(totals[0].startsWith(QStringLiteral("۱۵۰ ")));
    QVERIFY(totals[1].startsWith(QStringLiteral("۷ ")));
    QCOMPARE(totals[2], QStringLiteral("جمع فاکتورها"));
    QCOMPARE(list->summaryColumn(3), (QStringList{"۳", "تعداد"}));
    // A sort change keeps the totals; an invoice that aged out of the window meanwhile does not.
    list->dateChip(DateFilter::past24h)->click();
    screens->clock->advanceMillis(86'400'001);
    list->sortChip(SortField::finalValue)->click();
    QCOMPARE(list->summaryColumn(3), (QStringList{"۰", "تعداد"}));
    list->dateChip(DateFilter::all)->click();
    list->searchField()->setText(QStringLiteral("nobody"));
    QCOMPARE(list->summaryColumn(2), (QStringList{"۰", "جمع فاکتورها"}));
    QCOMPARE(list->summaryColumn(3), (QStringList{"۰", "تعداد"}));
}

void AccInvoiceListTest::theChipsTakeTwoRowsWhenNarrow() {
    AccInvoiceList* list = open();
    QWidget* window = list->window();
    const auto rowsOf = [&](int width) {
        window->resize(width, 700);
        QCoreApplication::processEvents();
        const QPushButton* sort = list->sortChip(SortField::createDate);
        const QPushButton* date = list->dateChip(DateFilter::pastYear);
        // Every chip shows whole inside the page.
        const QRect inPage(date->mapTo(list, QPoint(0, 0)), date->size());
        if (!list->rect().contains(inPage)) return -1;
        return sort->mapTo(list, QPoint(0, 0)).y() == date->mapTo(list, QPoint(0, 0)).y() ? 1 : 2;
    };
    QCOMPARE(rowsOf(1280), 1);
    QCOMPARE(rowsOf(700), 2);
    QCOMPARE(rowsOf(1280), 1);
}

QTEST_MAIN(AccInvoiceListTest)
#include "AccInvoiceListTest.moc"
