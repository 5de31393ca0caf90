// The two questions of a return through their real dialogs: the reference
// list and its search, and the rows with what each still allows.
#include "accounting/ui/ReturnSourceDialogs.h"

#include "../accounts/AccountScreens.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace Accounting;

class ReturnSourceDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        Json rows = Json::array({Json::object({{"Tag", "A"}, {"Product", "قند"}, {"Quantity", 5}}),
                                 Json::object({{"Tag", "B"}, {"Product", "چای"}, {"Quantity", 1}})});
        QVERIFY(await(Database::sellCTRL().write(
                          QStringLiteral("AccSellFactorsList"),
                          Json::array({Json::object({{"Tag", "S12"}, {"ID", 12}, {"BuyerName", "رضا"}, {"CreateDate", 2},
                                                     {"FinalValue", 1000}, {"Items", rows}}),
                                       Json::object({{"Tag", "S7"}, {"ID", 7}, {"BuyerName", "سارا"}, {"CreateDate", 3}})})))
                    .isStored());
        QVERIFY(await(Database::sellCTRL().write(
                          QStringLiteral("AccSellReturnFactorsList"),
                          Json::array({Json::object({{"Tag", "R1"}, {"Items", Json::array({Json::object(
                                                                        {{"SourceItemTag", "A"}, {"Quantity", 2}}),
                                                                                               Json::object(
                                                                        {{"SourceItemTag", "B"}, {"Quantity", 1}})})}})})))
                    .isStored());
    }
    void cleanup() {
        QList<QPointer<AppDialogWindow>> open;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<AppDialogWindow*>(w)) open << d;
        for (const QPointer<AppDialogWindow>& d : open) delete d.data();
        screens.reset();
    }

    void theReferenceIsChosenFromASearchedList();
    void rowsOfferWhatIsLeftAndAddWhatIsTicked();

  private:
    std::unique_ptr<AccountScreens> screens;

    template <typename T> static T* shown() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) return found;
        return nullptr;
    }
    static QPushButton* button(const char* name) {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->objectName() == QLatin1String(name))
                return b;
        return nullptr;
    }
};

void ReturnSourceDialogsTest::theReferenceIsChosenFromASearchedList() {
    QCoro::Task<std::optional<Json>> picking = _showSourceInvoicePicker(screens->window.get(), QStringLiteral("AccSellReturn"));
    QCoreApplication::processEvents();
    SourceInvoiceBody* body = shown<SourceInvoiceBody>();
    QVERIFY(body);
    QCOMPARE(body->entries()->count(), 2);
    QVERIFY(body->entries()->item(0)->text().startsWith(QStringLiteral("#7  سارا")));
    typeText(body->searchField(), QStringLiteral("۱۲"));
    QCOMPARE(body->entries()->count(), 1);
    QVERIFY(body->entries()->item(0)->text().contains(QStringLiteral("مبلغ نهایی: 1,000")));
    body->searchField()->setText(QStringLiteral("nobody"));
    QVERIFY(body->emptyLabel()->isVisible());
    body->searchField()->setText(QStringLiteral("12"));
    Q_EMIT body->entries()->itemClicked(body->entries()->item(0));
    const std::optional<Json> chosen = await(std::move(picking));
    QVERIFY(chosen);
    QCOMPARE((*chosen)["Tag"], Json("S12"));

    QCoro::Task<std::optional<Json>> cancelled = _showSourceInvoicePicker(screens->window.get(), QStringLiteral("AccSellReturn"));
    QCoreApplication::processEvents();
    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    QVERIFY(!await(std::move(cancelled)));
}

void ReturnSourceDialogsTest::rowsOfferWhatIsLeftAndAddWhatIsTicked() {
    const Json reference = Database::sellCTRL().get("AccSellFactorsList")[0];
    // One of A is already a row of this return, as it stands in the editor.
    QCoro::Task<std::vector<std::pair<Json, Decimal>>> adding =
        _showSourceItemsPicker(screens->window.get(), QStringLiteral("AccSellReturn"), reference, QStringLiteral("R2"),
                               {{QStringLiteral("A"), Decimal::fromInt(1)}});
    QCoreApplication::processEvents();
    SourceItemsBody* body = shown<SourceItemsBody>();
    QVERIFY(body);
    QCOMPARE(body->status(0)->text(), QStringLiteral("قابل برگشت: 2 از 5"));
    QCOMPARE(body->status(1)->text(), QStringLiteral("قبلاً به طور کامل برگشت داده شده"));
    QVERIFY(!body->tick(1)->isEnabled());
    QVERIFY(!body->quantityField(0)->isEnabled());
    body->tick(0)->setChecked(true);
    QVERIFY(body->quantityField(0)->isEnabled());
    body->quantityField(0)->setText(QStringLiteral("۴"));
    QTest::mouseClick(button("add"), Qt::LeftButton);
    const auto added = await(std::move(adding));
    QCOMPARE(added.size(), std::size_t(1));
    QCOMPARE(added[0].first["Tag"], Json("A"));
    QVERIFY(added[0].second == Decimal::fromInt(2));
}

QTEST_MAIN(ReturnSourceDialogsTest)
#include "ReturnSourceDialogsTest.moc"
