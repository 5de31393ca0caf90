// Both invoice editors as hosts of the narrow layout, at a window width of
// 420, over the eight invoice modes: what each host makes the app bar, the
// menu, the details sheet, the body, the totals and the rows show.
#include "accounting/AccEditorPages.h"
#include "auth/UserService.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "narrow/FactorPhoneLayout.h"
#include "narrow/PhoneSheet.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace AccEditor;

namespace {
void settleHosts() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

class NarrowHostsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        books.window->resize(420, 800);
        setProducts(Json::array({good("P1", "پیچ")}));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        host = HostDouble();
    }
    void cleanup() {
        while (books.nav->canPop()) books.nav->pop();
        for (auto* editor : books.window->findChildren<AccBuySellTableState*>()) delete editor;
        for (auto* editor : books.window->findChildren<FastBuySellTableState*>()) delete editor;
        settleHosts();
        settleClosings();
        UserService::resetForTests();
        books.stop();
    }

    void eightModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("thirdEntry"); // empty: a menu of two
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QString>("money"); // the money header, or "convert"
        QTest::addColumn<bool>("expences");
        QTest::addColumn<QString>("lastBreakdown");
        QTest::addColumn<QString>("placeholder");
        const QString pick = QStringLiteral("کالا را انتخاب کنید");
        const QString type = QStringLiteral("نام کالا را بنویسید");
        const QString received = QStringLiteral("مبلغ دریافتی");
        const QString paid = QStringLiteral("مبلغ پرداختی");
        const QString final = QStringLiteral("قیمت نهایی");
        const QString in = QStringLiteral("دریافت‌ها");
        const QString out = QStringLiteral("پرداخت‌ها");
        const QString reference = QStringLiteral("از فاکتور مرجع");
        const QString convert = QStringLiteral("تبدیل به فاکتور رسمی");
        QTest::newRow("AccSell") << "AccSell" << "فاکتور فروش" << "" << false << in << true << received << pick;
        QTest::newRow("AccBuy") << "AccBuy" << "فاکتور خرید" << "" << true << out << true << paid << pick;
        QTest::newRow("AccSellReturn") << "AccSellReturn" << "برگشت از فروش" << reference << false << out << true
                                       << paid << pick;
        QTest::newRow("AccBuyReturn") << "AccBuyReturn" << "برگشت از خرید" << reference << true << in << true
                                      << received << pick;
        QTest::newRow("Sell") << "Sell" << "فاکتور فروش بی‌سند" << "" << false << in << false << received << type;
        QTest::newRow("Buy") << "Buy" << "فاکتور خرید بی‌سند" << "" << true << out << false << paid << type;
        QTest::newRow("PreSell") << "PreSell" << "فاکتور پیش‌فروش" << convert << false << "convert" << false << final
                                 << pick;
        QTest::newRow("PreBuy") << "PreBuy" << "فاکتور پیش‌خرید" << convert << true << "convert" << false << final
                                << pick;
    }
    void eightModes() {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(QString, thirdEntry);
        QFETCH(bool, reference);
        QFETCH(QString, money);
        QFETCH(bool, expences);
        QFETCH(QString, lastBreakdown);
        QFETCH(QString, placeholder);
        QWidget* editor = open(mode);
        auto* members = dynamic_cast<FactorPhoneHost*>(editor);
        FactorPhoneLayout* narrow = editor->findChild<FactorPhoneLayout*>();
        QVERIFY(members && narrow);
        QVERIFY(narrow->phoneView()->isVisible());

        // App bar and menu.
        QCOMPARE(labelText(narrow->appBar(), "phoneTitle"),
                 title + QStringLiteral("  ") + QString::number(members->phoneCtrl()->number));
        std::unique_ptr<QMenu> menu(narrow->phoneMenu(nullptr));
        QCOMPARE(menu->actions().size(), thirdEntry.isEmpty() ? 2 : 3);
        if (!thirdEntry.isEmpty()) QCOMPARE(menu->actions()[2]->text(), thirdEntry);

        // The details sheet holds the reference number on the buy side only.
        narrow->_showPhoneDetailsSheet();
        settleHosts();
        PhoneSheet* sheet = PhoneSheet::openOver(books.window).value(0);
        QVERIFY(sheet);
        QCOMPARE(bool(sheet->contents()->findChild<QLineEdit*>(QStringLiteral("phoneReference"))), reference);
        sheet->dismiss();
        settleHosts();

        // The money section or the conversion card; the expenses chip.
        QWidget* body = narrow->body();
        QStringList headers;
        for (QLabel* l : body->findChildren<QLabel*>(QStringLiteral("phoneSectionTitle"))) headers << l->text();
        if (money == QLatin1String("convert")) {
            QVERIFY(body->findChild<QWidget*>(QStringLiteral("phoneConvertCard")));
            QVERIFY(!headers.contains(QStringLiteral("دریافت‌ها")) && !headers.contains(QStringLiteral("پرداخت‌ها")));
        } else {
            QVERIFY(headers.contains(money));
            QVERIFY(!body->findChild<QWidget*>(QStringLiteral("phoneConvertCard")));
        }
        bool expenceChip = false;
        for (QPushButton* chip : body->findChildren<QPushButton*>(QStringLiteral("phoneChip")))
            expenceChip = expenceChip || chip->property("chip").toString() == QLatin1String("expences");
        QCOMPARE(expenceChip, expences);

        // The received or paid words of the totals.
        QTest::mouseClick(narrow->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneTotalsToggle")),
                          Qt::LeftButton);
        settleHosts();
        QList<QWidget*> rows = narrow->totalsBar()->findChildren<QWidget*>(QStringLiteral("phoneBreakdownRow"));
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last()->property("label").toString(), lastBreakdown);

        // A row without goods shows the host's placeholder.
        members->phoneCtrl()->addItem();
        settleHosts();
        members->phoneRedraw();
        PhoneSwipeCard* card = narrow->body()->findChild<PhoneSwipeCard*>();
        QVERIFY(card);
        QCOMPARE(labelText(card, "phoneRowTitle"), placeholder);
    }

  private:
    PersonsPages books;
    HostDouble host;

    QWidget* open(const QString& mode) {
        QWidget* page = nullptr;
        if (mode.startsWith(QLatin1String("Acc"))) {
            AccBuySellTable in;
            in.mode = mode;
            in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
            auto* editor = new AccBuySellTableState(in, &host);
            books.nav->push(editor);
            await(editor->whenOpen());
            page = editor;
        } else {
            FastBuySellTable in;
            in.mode = mode;
            in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
            auto* editor = new FastBuySellTableState(in, &host);
            books.nav->push(editor);
            await(editor->whenOpen());
            page = editor;
        }
        settleHosts();
        return page;
    }
};

QTEST_MAIN(NarrowHostsTest)
#include "NarrowHostsTest.moc"
