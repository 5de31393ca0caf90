// Pictures of the voucher pages in both themes under gallery/: the form for
// a cash receipt and for a cheque, the receipts list in selection mode, the
// cheque book with a cheque of every status and a cheque's actions dialog.
// Any Qt warning while they are drawn fails the test.
#include "../accounts/AccountScreens.h"
#include "core/JalaliDates.h"
#include "invoice/ui/PersonSearchField.h"
#include "support/Gallery.h"
#include "support/TypeText.h"
#include "vouchers/ui/CheckbookList.h"
#include "vouchers/ui/NewTransfer.h"
#include "vouchers/ui/TransfersList.h"
#include "widgets/AppDialogShell.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList withoutPlatformNotes(QStringList warnings) {
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return warnings;
}

// `shown` acts on the page once it is on screen and laid out.
QStringList shoot(const QString& name, const std::function<std::unique_ptr<QWidget>()>& build, QSize size,
                  const std::function<void(QWidget*)>& shown = {}) {
    Gallery::WarningCatcher catcher;
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        std::unique_ptr<QWidget> widget = build();
        widget->setLayoutDirection(Qt::RightToLeft);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        widget->resize(size);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (shown) {
            shown(widget.get());
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        const QString file =
            Gallery::folder() + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        if (!widget->grab().save(file)) catcher.warnings << QStringLiteral("could not save ") + name;
    }
    AppTheme::setDarkMode(false);
    return withoutPlatformNotes(catcher.warnings);
}

Json voucher(const char* tag, int id, const char* type, const char* person, const char* price, const char* date) {
    Json r = Json::object({{"ID", id}, {"voucherID", id}, {"voucherTag", tag}, {"hasInvoice", false}, {"invoiceID", -1},
                           {"invoiceTag", ""}, {"voucherType", type}, {"date", date}, {"price", price},
                           {"personName", person}, {"moneyUnit", "IRT"}});
    return r;
}

// Names the voucher's person as a user does: types part of the name and
// takes the match with Enter.
void pickPerson(QWidget* page, const QString& typed) {
    QLineEdit* input = static_cast<NewTransfer*>(page)->personField()->input();
    input->setFocus();
    typeText(input, typed);
    QTest::keyClick(input, Qt::Key_Return);
}

} // namespace

class VouchersGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        screens->clock->set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        AccountScreens::setBanks(Json::array({AccountScreens::account("BNK_1", "حساب جاری ملت", 12500000)}));
        await(Database::personCTRL().write(
            QStringLiteral("PersonsList"),
            Json::array({Json::object({{"Tag", "PRS_1"}, {"ID", 1}, {"Name", "علی"}, {"Family", "رضایی"},
                                       {"Mobiles", Json::array({"09121234567"})}}),
                         Json::object({{"Tag", "PRS_3"}, {"ID", 3}, {"Name", "شرکت آرین"}})})));
        AccountScreens::setBoxes(Json::array({AccountScreens::account("CSH_A", "صندوق فروشگاه", 3400000)}));
        Json receipts = Json::array({voucher("R1", 1, "Cash", "علی رضایی", "2,750,000", "1404/12/18"),
                                     voucher("R2", 2, "Transfer", "مینا کاظمی", "12,000,000", "1404/12/15"),
                                     voucher("R3", 3, "Check", "شرکت آرین", "45,000,000", "1405/01/20"),
                                     voucher("R4", 4, "POS", "", "860,000", "1404/12/19")});
        receipts[0]["accountTag"] = "CSH_A";
        receipts[0]["accountName"] = "صندوق فروشگاه";
        receipts[0]["accountKind"] = "cash";
        receipts[1]["accountName"] = "حساب جاری ملت";
        receipts[1]["fromBank"] = "سامان";
        receipts[1]["id"] = "88213";
        receipts[2]["hasInvoice"] = true;
        receipts[2]["invoiceTag"] = "SEL_12";
        receipts[2]["invoiceID"] = 12;
        receipts[2]["id"] = "556677";
        receipts[2]["bank"] = "صادرات";
        receipts[2]["checkStatus"] = "pending";
        await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), receipts));
    }
    void cleanup() { screens.reset(); }

    void theFormForACashReceiptAndACheque();
    void theReceiptsListSelecting();
    void theChequeBookAndItsActions();

  private:
    std::unique_ptr<AccountScreens> screens;
};

void VouchersGalleryTest::theFormForACashReceiptAndACheque() {
    QCOMPARE(shoot(QStringLiteral("voucher-form-cash"),
                   [] {
                       auto page = std::make_unique<NewTransfer>(QStringLiteral("Receipt"));
                       page->_chooseType(QStringLiteral("Cash"));
                       page->chooseAccount(QStringLiteral("CSH_A"));
                       typeText(page->field(QStringLiteral("amount")), QStringLiteral("2750000"));
                       page->field(QStringLiteral("note"))->setText(QStringLiteral("تسویه فاکتور ۱۲"));
                       return page;
                   },
                   QSize(1200, 860), [](QWidget* page) { pickPerson(page, QStringLiteral("رضایی")); }),
             QStringList());
    QCOMPARE(shoot(QStringLiteral("voucher-form-cheque"),
                   [] {
                       auto page = std::make_unique<NewTransfer>(QStringLiteral("Payment"), std::nullopt, QStringLiteral("Check"));
                       page->field(QStringLiteral("bank"))->setText(QStringLiteral("صادرات"));
                       page->field(QStringLiteral("number"))->setText(QStringLiteral("556677"));
                       typeText(page->field(QStringLiteral("amount")), QStringLiteral("45000000"));
                       return page;
                   },
                   QSize(760, 1250), [](QWidget* page) { pickPerson(page, QStringLiteral("آرین")); }),
             QStringList());
}

void VouchersGalleryTest::theReceiptsListSelecting() {
    QCOMPARE(shoot(QStringLiteral("receipts-selecting"),
                   [] {
                       auto page = std::make_unique<TransfersList>(QStringLiteral("Receipt"));
                       page->_toggleSelect(QStringLiteral("R1"));
                       page->_toggleSelect(QStringLiteral("R3"));
                       QCoreApplication::processEvents();
                       return page;
                   },
                   QSize(1100, 900)),
             QStringList());
}

void VouchersGalleryTest::theChequeBookAndItsActions() {
    auto cheque = [](const char* tag, const char* direction, const char* status, int dueIn, const char* price) {
        Json r = voucher(tag, 9, "Check", "شرکت آرین", price,
                         JalaliDates::formatJalali(Jalali::fromGregorian(QDate(2026, 3, 10).addDays(dueIn)))
                             .toStdString()
                             .c_str());
        r["checkStatus"] = status;
        r["id"] = std::string("55") + tag;
        r["bank"] = "صادرات";
        r["_direction"] = direction;
        return r;
    };
    Json received = Json::array({cheque("11", "Receipt", "pending", -3, "12,000,000"),
                                 cheque("12", "Receipt", "pending", 5, "7,500,000"),
                                 cheque("13", "Receipt", "cleared", -10, "30,000,000"),
                                 cheque("14", "Receipt", "endorsed", 12, "4,000,000")});
    received[2]["checkAccountName"] = "حساب جاری ملت";
    received[2]["checkClearDate"] = "1404/12/10";
    received[3]["endorsedTo"] = "مینا کاظمی";
    received[3]["endorseDate"] = "1404/12/12";
    Json paid = Json::array({cheque("21", "Payment", "bounced", -20, "9,000,000"),
                             cheque("22", "Payment", "void", 2, "1,200,000"),
                             cheque("23", "Payment", "pending", 30, "18,000,000")});
    for (Json* list : {&received, &paid})
        for (Json& r : *list) r.erase("_direction");
    await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), received));
    await(Database::transferCTRL().write(QStringLiteral("PaymentList"), paid));
    QCOMPARE(shoot(QStringLiteral("checkbook"), [] { return std::make_unique<CheckbookList>(); }, QSize(1100, 1100)),
             QStringList());

    // The actions dialog of a cleared cheque offers its two actions and the deletion.
    Json cleared = received[2];
    cleared["_direction"] = "Receipt";
    std::unique_ptr<AppDialogShell> probe(CheckbookList::actionsShell(cleared));
    QStringList offered;
    for (QPushButton* button : probe->findChildren<QPushButton*>())
        if (button->objectName().startsWith(QLatin1String("action-"))) offered << button->objectName();
    offered.sort();
    QCOMPARE(offered, (QStringList{"action-delete", "action-return", "action-void"}));
    QCOMPARE(shoot(QStringLiteral("cheque-actions"),
                   [cleared] { return Gallery::sheet({CheckbookList::actionsShell(cleared)}, 16, true); }, QSize(540, 640)),
             QStringList());
}

QTEST_MAIN(VouchersGalleryTest)
#include "VouchersGalleryTest.moc"
