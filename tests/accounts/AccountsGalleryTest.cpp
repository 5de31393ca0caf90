// Pictures of the account screens in both themes under gallery/: the banks
// list as cards and as rows, the cash-box list, a ledger, the form and the
// transfer dialog. Any Qt warning while they are drawn fails the test.
#include "accounts/ui/AccountLedger.h"
#include "accounts/ui/AccountMovementDialog.h"
#include "accounts/ui/AccountPicker.h"
#include "accounts/ui/AccountsList.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/NewAccount.h"
#include "support/Gallery.h"
#include "widgets/AppDialogShell.h"

#include "AccountScreens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList withoutPlatformNotes(QStringList warnings) {
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return warnings;
}

std::unique_ptr<QWidget> framed(QWidget* page) {
    std::unique_ptr<QWidget> sheet = Gallery::sheet({page}, 0);
    return sheet;
}

// As Gallery::render, letting the layouts settle first: shortcut hints
// appear only once the window is wide, and the bars make room for them.
QStringList shoot(const QString& name, const std::function<std::unique_ptr<QWidget>()>& build, QSize size) {
    Gallery::WarningCatcher catcher;
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        std::unique_ptr<QWidget> widget = build();
        widget->setLayoutDirection(Qt::RightToLeft);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        widget->resize(size);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QString file =
            Gallery::folder() + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        if (!widget->grab().save(file)) catcher.warnings << QStringLiteral("could not save ") + name;
    }
    AppTheme::setDarkMode(false);
    return catcher.warnings;
}

} // namespace

class AccountsGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        Json melat = AccountScreens::account("B1", "حساب جاری ملت", 12500000);
        melat["BankName"] = "ملت";
        melat["Branch"] = "مرکزی";
        melat["AccountNumber"] = "4587-2210-33";
        melat["CardNumber"] = "6104 3378 1122 9087";
        melat["CreateDate"] = QDateTime(QDate(2026, 1, 5), QTime(9, 0)).toMSecsSinceEpoch();
        melat["Movements"].push_back(AccountScreens::movement("M1", "deposit", 4000000, 1000, "1404/11/02"));
        melat["Movements"].push_back(AccountScreens::movement("M2", "receipt", 2750000, 2000, "1404/11/09", "RCP_1"));
        melat["Movements"][1]["Note"] = "دریافت از علی رضایی";
        melat["Movements"].push_back(AccountScreens::movement("M3", "withdraw", -1200000, 3000, "1404/11/15"));
        melat["Movements"][2]["Note"] = "اجاره دفتر";
        melat["Movements"].push_back(AccountScreens::movement("M4", "expense", -380000, 4000, "1404/11/20", "EXP_1"));
        melat["Movements"][3]["Note"] = "قبض برق";
        Json meli = AccountScreens::account("B2", "پس‌انداز ملی", -350000);
        meli["BankName"] = "ملی";
        meli["AccountNumber"] = "0112-9876";
        Json usd = AccountScreens::account("B3", "حساب ارزی", 1200, "USD");
        AccountScreens::setBanks(Json::array({melat, meli, usd}));
        AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق فروشگاه", 3400000),
                                              AccountScreens::account("C2", "تنخواه", 150000)}));
        await(AccountConfig::postAccountTransfer(QStringLiteral("1404/11/25"), QStringLiteral("B1"),
                                                 QStringLiteral("شارژ صندوق"), QStringLiteral("C1"), 500000));
    }
    void cleanup() { screens.reset(); }

    void shootsTheScreens();

  private:
    std::unique_ptr<AccountScreens> screens;
};

void AccountsGalleryTest::shootsTheScreens() {
    await(Database::mainCTRL().setAccountsView(QStringLiteral("grid")));
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("accounts-banks-grid"),
                 [] { return framed(new AccountsList(AccountConfig::banks())); }, QSize(1100, 760))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("accounts-sandogh"),
                 [] { return framed(new AccountsList(AccountConfig::sandogh())); }, QSize(900, 640))),
             QStringList());
    await(Database::mainCTRL().setAccountsView(QStringLiteral("list")));
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("accounts-banks-rows"),
                 [] { return framed(new AccountsList(AccountConfig::banks())); }, QSize(1000, 700))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("account-ledger"),
                 [] { return framed(new AccountLedger(AccountConfig::banks(), QStringLiteral("B1"))); },
                 QSize(1000, 1050))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("account-form"),
                 [] {
                     auto* form = new NewAccount(AccountConfig::banks(), AccountScreens::banks()[0]);
                                          form->field(QStringLiteral("Sheba"))->setText(QStringLiteral("IR12 0120 0000 0004 5872 2103"));
                     return framed(form);
                 },
                 QSize(900, 1000))),
             QStringList());
    QCOMPARE(withoutPlatformNotes(shoot(
                 QStringLiteral("account-movement-transfer"),
                 [] {
                     auto* body = new AccountMovementDialog(AccountConfig::banks(), QStringLiteral("transfer"),
                                                            QStringLiteral("B1"));
                     body->destinationPicker()->combo()->activated(2);
                     body->amountField()->setText(QStringLiteral("2,500,000"));
                     body->noteField()->setText(QStringLiteral("شارژ تنخواه"));
                     AppDialogShellOptions options;
                     options.actions = {body->cancelButton(), body->submitButton()};
                     options.maxWidth = 560;
                     auto* shell = new AppDialogShell(0xEA18, AccountMovementDialog::titleOf(QStringLiteral("transfer")),
                                                      AccountsUi::movementTone(AccountConfig::banks()), body, options);
                     return framed(shell);
                 },
                 QSize(600, 980))),
             QStringList());
}

QTEST_MAIN(AccountsGalleryTest)
#include "AccountsGalleryTest.moc"
