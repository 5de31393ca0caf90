// Pictures of the invoice list, the deletion question and a return's rows,
// in both themes, for docs/screens.
#include "accounting/ui/AccInvoiceDeleteDialog.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/ReturnSourceDialogs.h"

#include "../accounts/AccountScreens.h"
#include "support/Gallery.h"

#include <QtTest>

using namespace Accounting;

class InvoiceListGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }
    void pictures();

  private:
    std::unique_ptr<AccountScreens> screens;
};

void InvoiceListGalleryTest::pictures() {
    const qint64 now = Clock::current().nowMillis();
    const char* names[] = {"رضا احمدی", "سارا کریمی", "Ali Moradi", "فروشگاه نور", "مریم حسینی"};
    Json sells = Json::array();
    for (int i = 0; i < 5; ++i) {
        const double total = 1250000.0 * (i + 1);
        const double received = i % 2 ? total : total / 2;
        sells.push_back(Json::object({{"Tag", "S" + std::to_string(i)}, {"ID", 101 + i}, {"BuyerName", names[i]},
                                      {"CreateDate", now - i * 86'400'000LL}, {"FinalValue", total},
                                      {"ReceiveValue", received}, {"RemainingValue", total - received},
                                      {"FactorMoneyUnit", i == 4 ? "USD" : "IRT"}}));
    }
    QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), sells)).isStored());
    QCOMPARE(Gallery::render(QStringLiteral("invoice-list"),
                             [] { return Gallery::sheet({new AccInvoiceList(QStringLiteral("AccSell"))}, 0); }, QSize(1100, 560)),
             QStringList());

    Json invoice = Json::object({{"Tag", "S0"}, {"ID", 101}, {"BuyerName", "رضا احمدی"}});
    invoice["Items"] = Json::array({Json::object({{"Product", "قند"}, {"Quantity", 2}, {"Unit", "Kg"}, {"Final Price", 500000}}),
                                    Json::object({{"Product", "چای"}, {"Quantity", 1}, {"Final Price", 750000}})});
    invoice["Vouchers"] = Json::array({Json::object({{"voucherType", "Check"}, {"price", "625,000"}, {"bank", "ملت"},
                                                     {"date", "1404/12/10"}})});
    QCOMPARE(Gallery::render(QStringLiteral("invoice-delete-dialog"),
                             [invoice] {
                                 return Gallery::sheet({new DeleteFactorBody(QStringLiteral("AccSell"), invoice, true)}, 16, true);
                             },
                             QSize(520, 420)),
             QStringList());

    Json reference = invoice;
    reference["Items"] = Json::array({Json::object({{"Tag", "A"}, {"Product", "قند"}, {"Quantity", 5}}),
                                      Json::object({{"Tag", "B"}, {"Product", "چای"}, {"Quantity", 1}})});
    QCOMPARE(Gallery::render(QStringLiteral("return-rows-dialog"),
                             [reference] {
                                 return Gallery::sheet({new SourceItemsBody(returnChoices(
                                                           reference, QStringLiteral("AccSellReturn"), QStringLiteral("R"),
                                                           {{QStringLiteral("A"), Decimal::fromInt(3)},
                                                            {QStringLiteral("B"), Decimal::fromInt(1)}}))},
                                                       16, true);
                             },
                             QSize(480, 360)),
             QStringList());
}

QTEST_MAIN(InvoiceListGalleryTest)
#include "InvoiceListGalleryTest.moc"
