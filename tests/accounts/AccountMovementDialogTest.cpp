// The deposit, withdrawal and transfer dialog over books in a temporary
// folder: how it starts, what it keeps while the kind changes, how typed
// amounts are read, the cash-box question before money leaves a cash box,
// refused transfers and a double Enter; and the question's own rows.
#include "accounts/ui/AccountMovementDialog.h"

#include "accounts/ui/AccountPicker.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/Units.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include "AccountScreens.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

namespace {

AccountMovementDialog* movementDialog() {
    for (AppDialogWindow* dialog : AccountScreens::dialogs())
        if (auto* body = dialog->findChild<AccountMovementDialog*>()) return body;
    return nullptr;
}

AppDialogWindow* warningDialog() {
    for (AppDialogWindow* dialog : AccountScreens::dialogs())
        if (dialog->findChild<QWidget*>(QStringLiteral("outflowWarning"))) return dialog;
    return nullptr;
}

void click(QWidget* root, const char* name) {
    auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void pressEnter(QWidget* field) {
    QTest::keyClick(field, Qt::Key_Return);
}

// The row of the picker's model that holds a tag, or -1.
int rowOf(const AccountPicker* picker, const QString& tag) {
    for (int row = 0; row < picker->combo()->count(); ++row)
        if (picker->combo()->itemData(row).toString() == tag) return row;
    return -1;
}

} // namespace

class AccountMovementDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        AccountScreens::setBanks(Json::array({AccountScreens::account("B1", "ملت", 1000),
                                              AccountScreens::account("B2", "ملی", 0),
                                              AccountScreens::account("BU", "ارزی", 50, "USD")}));
        AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق اصلی", 100),
                                              AccountScreens::account("C2", "صندوق دوم", 10)}));
    }
    void cleanup() { screens.reset(); }

    void startsAndKeepsItsInputs();
    void transferFromTheListAsksForTheSource();
    void swapWithOnlyASource();
    void persianDigitsWithCommasAreStored();
    void cashBoxOutflowAsksFirst();
    void bankOutflowDoesNotAsk();
    void differentCurrenciesAreRefused();
    void enterTwiceStoresOnce_data();
    void enterTwiceStoresOnce();
    void pickersMuteTheOtherSide();
    void previewShowsBothSides();
    void warningRows();
    void twoCashBoxesInOneQuestion();

  private:
    std::unique_ptr<AccountScreens> screens;

    QCoro::Task<bool> open(const QString& kind, const QString& tag) {
        return showAccountMovementDialog(screens->window.get(), AccountConfig::banks(), kind, tag);
    }
};

void AccountMovementDialogTest::startsAndKeepsItsInputs() {
    AccountMovementDialog unknown(AccountConfig::banks(), QStringLiteral("adjust"), QString());
    QCOMPARE(unknown.kind(), QStringLiteral("deposit"));
    QVERIFY(unknown.kindButton(QStringLiteral("deposit"))->isChecked());
    AccountMovementDialog none(AccountConfig::banks(), QString(), QString());
    QCOMPARE(none.kind(), QStringLiteral("deposit"));

    // Transfer to deposit and back: both accounts, the amount and the note stay.
    AccountMovementDialog dialog(AccountConfig::banks(), QStringLiteral("transfer"), QStringLiteral("B1"));
    dialog.show();
    QComboBox* destination = dialog.destinationPicker()->combo();
    destination->activated(rowOf(dialog.destinationPicker(), QStringLiteral("B2")));
    QCOMPARE(dialog.destinationTag(), QStringLiteral("B2"));
    typeText(dialog.amountField(), QStringLiteral("250"));
    typeText(dialog.noteField(), QStringLiteral("یادداشت"));
    QTest::mouseClick(dialog.kindButton(QStringLiteral("deposit")), Qt::LeftButton);
    QCOMPARE(dialog.kind(), QStringLiteral("deposit"));
    QVERIFY(!dialog.destinationPicker()->isVisible());
    QCOMPARE(dialog.destinationTag(), QStringLiteral("B2"));
    QTest::mouseClick(dialog.kindButton(QStringLiteral("transfer")), Qt::LeftButton);
    QVERIFY(dialog.destinationPicker()->isVisible());
    QCOMPARE(dialog.destinationPicker()->selectedTag(), QStringLiteral("B2"));
    QCOMPARE(dialog.sourcePicker()->selectedTag(), QStringLiteral("B1"));
    QCOMPARE(dialog.amountField()->text(), QStringLiteral("250"));
    QCOMPARE(dialog.noteField()->text(), QStringLiteral("یادداشت"));
    // The whole-balance chip: only for an outflow from an account holding money.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("wholeBalance"))->isVisible());
    QTest::mouseClick(dialog.kindButton(QStringLiteral("deposit")), Qt::LeftButton);
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("wholeBalance"))->isVisible());
}

void AccountMovementDialogTest::transferFromTheListAsksForTheSource() {
    QCoro::Task<bool> shown = open(QStringLiteral("transfer"), QString());
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->shownError(), QString()); // nothing before the first submit
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(dialog->shownError(), QStringLiteral("حساب مبدأ را انتخاب کنید."));
    // From then on the line follows the inputs live.
    dialog->sourcePicker()->combo()->activated(rowOf(dialog->sourcePicker(), QStringLiteral("B1")));
    QCOMPARE(dialog->shownError(), QStringLiteral("حساب مقصد را انتخاب کنید."));
    dialog->destinationPicker()->combo()->activated(rowOf(dialog->destinationPicker(), QStringLiteral("B2")));
    QCOMPARE(dialog->shownError(), QStringLiteral("مبلغ را وارد کنید."));
    typeText(dialog->amountField(), QStringLiteral("5"));
    QCOMPARE(dialog->shownError(), QString());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(await(std::move(shown)), false);
    QCOMPARE(AccountScreens::movesOf(AccountScreens::banks()[0]), std::size_t(0));
}

void AccountMovementDialogTest::swapWithOnlyASource() {
    AccountMovementDialog dialog(AccountConfig::banks(), QStringLiteral("transfer"), QStringLiteral("C1"));
    dialog.show();
    QTest::mouseClick(dialog.swapButton(), Qt::LeftButton);
    QCOMPARE(dialog.accountTag(), QString());
    QCOMPARE(dialog.destinationTag(), QStringLiteral("C1"));
    QCOMPARE(dialog.sourcePicker()->selectedTag(), QString());
    QCOMPARE(dialog.destinationPicker()->selectedTag(), QStringLiteral("C1"));
}

void AccountMovementDialogTest::persianDigitsWithCommasAreStored() {
    QCoro::Task<bool> shown = open(QStringLiteral("deposit"), QStringLiteral("B2"));
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    typeText(dialog->amountField(), QStringLiteral("۱۲,۵۰۰"));
    QCOMPARE(dialog->amount(), 12500.0);
    typeText(dialog->noteField(), QStringLiteral("  واریز نقدی  "));
    pressEnter(dialog->amountField());
    QCOMPARE(await(std::move(shown)), true);
    const Json& moves = AccountScreens::banks()[1]["Movements"];
    QCOMPARE(moves.size(), std::size_t(1));
    QCOMPARE(moves[0]["Amount"].get<double>(), 12500.0);
    QCOMPARE(moves[0]["Type"], Json("deposit"));
    QCOMPARE(moves[0]["Note"], Json("واریز نقدی"));
    QCOMPARE(moves[0]["RefTag"], Json(""));
    QCOMPARE(AccountScreens::storedBanks(), AccountScreens::banks());
}

void AccountMovementDialogTest::cashBoxOutflowAsksFirst() {
    QCoro::Task<bool> shown = open(QStringLiteral("withdraw"), QStringLiteral("C1"));
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    typeText(dialog->amountField(), QStringLiteral("150"));
    typeText(dialog->noteField(), QStringLiteral("خرید"));
    pressEnter(dialog->amountField());
    QPointer<AppDialogWindow> warning = warningDialog();
    QVERIFY(warning);
    // "انصراف" keeps the dialog with everything typed and stores nothing.
    click(warning, "cancel");
    QTRY_VERIFY(!dialog->isBusy());
    QVERIFY(!warningDialog());
    QVERIFY(movementDialog() == dialog);
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("150"));
    QCOMPARE(dialog->noteField()->text(), QStringLiteral("خرید"));
    QVERIFY(!dialog->isBusy());
    QCOMPARE(AccountScreens::movesOf(AccountScreens::boxes()[0]), std::size_t(0));
    // "ادامه" stores.
    pressEnter(dialog->amountField());
    warning = warningDialog();
    QVERIFY(warning);
    click(warning, "continue");
    QCOMPARE(await(std::move(shown)), true);
    QCOMPARE(AccountScreens::boxes()[0]["Movements"][0]["Amount"].get<double>(), -150.0);
    QCOMPARE(AccountScreens::boxes()[0]["Balance"].get<double>(), -50.0);
}

void AccountMovementDialogTest::bankOutflowDoesNotAsk() {
    QCoro::Task<bool> shown = open(QStringLiteral("withdraw"), QStringLiteral("B2"));
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    typeText(dialog->amountField(), QStringLiteral("700"));
    pressEnter(dialog->amountField());
    QCOMPARE(await(std::move(shown)), true);
    QVERIFY(!warningDialog());
    QCOMPARE(AccountScreens::banks()[1]["Movements"][0]["Amount"].get<double>(), -700.0);
}

void AccountMovementDialogTest::differentCurrenciesAreRefused() {
    QCoro::Task<bool> shown = open(QStringLiteral("transfer"), QStringLiteral("B1"));
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    dialog->destinationPicker()->combo()->activated(rowOf(dialog->destinationPicker(), QStringLiteral("BU")));
    typeText(dialog->amountField(), QStringLiteral("10"));
    pressEnter(dialog->amountField());
    QCOMPARE(dialog->shownError(), QStringLiteral("واحد پولی دو حساب یکسان نیست (") +
                                       Database::moneyUnitName(QStringLiteral("IRT")) + QStringLiteral(" و ") +
                                       Database::moneyUnitName(QStringLiteral("USD")) +
                                       QStringLiteral(")؛ انتقال فقط بین حساب‌های هم‌واحد ممکن است."));
    QVERIFY(movementDialog());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(await(std::move(shown)), false);
    for (const Json& bank : AccountScreens::banks()) QCOMPARE(AccountScreens::movesOf(bank), std::size_t(0));
}

void AccountMovementDialogTest::enterTwiceStoresOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("destination");
    QTest::newRow("deposit") << "deposit" << "B1" << "";
    QTest::newRow("transfer") << "transfer" << "B1" << "C1";
    // The second Enter comes while the cash-box question is open.
    QTest::newRow("cash-box withdrawal") << "withdraw" << "C2" << "";
}

void AccountMovementDialogTest::enterTwiceStoresOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, tag);
    QFETCH(QString, destination);
    QCoro::Task<bool> shown = open(kind, tag);
    AccountMovementDialog* dialog = movementDialog();
    QVERIFY(dialog);
    if (!destination.isEmpty())
        dialog->destinationPicker()->combo()->activated(rowOf(dialog->destinationPicker(), destination));
    typeText(dialog->amountField(), QStringLiteral("40"));
    QPointer<QLineEdit> field = dialog->amountField();
    pressEnter(field);
    if (field) pressEnter(field);
    if (kind == QLatin1String("withdraw")) {
        int questions = 0;
        for (AppDialogWindow* open : AccountScreens::dialogs())
            if (open->findChild<QWidget*>(QStringLiteral("outflowWarning"))) ++questions;
        QCOMPARE(questions, 1);
        click(warningDialog(), "continue");
    }
    QCOMPARE(await(std::move(shown)), true);
    std::size_t total = 0;
    for (const Json& account : AccountScreens::banks()) total += AccountScreens::movesOf(account);
    for (const Json& account : AccountScreens::boxes()) total += AccountScreens::movesOf(account);
    QCOMPARE(total, std::size_t(destination.isEmpty() ? 1 : 2));
}

void AccountMovementDialogTest::pickersMuteTheOtherSide() {
    AccountMovementDialog dialog(AccountConfig::banks(), QStringLiteral("transfer"), QStringLiteral("B1"));
    dialog.show();
    dialog.destinationPicker()->combo()->activated(rowOf(dialog.destinationPicker(), QStringLiteral("C1")));
    const auto flagsOf = [](const AccountPicker* picker, const QString& tag) {
        auto* model = static_cast<QStandardItemModel*>(picker->combo()->model());
        return model->item(rowOf(picker, tag))->flags();
    };
    QVERIFY(!flagsOf(dialog.sourcePicker(), QStringLiteral("C1")).testFlag(Qt::ItemIsEnabled));
    QVERIFY(flagsOf(dialog.sourcePicker(), QStringLiteral("C2")).testFlag(Qt::ItemIsEnabled));
    QVERIFY(!flagsOf(dialog.destinationPicker(), QStringLiteral("B1")).testFlag(Qt::ItemIsEnabled));
    // Choosing the muted entry changes nothing.
    dialog.sourcePicker()->combo()->activated(rowOf(dialog.sourcePicker(), QStringLiteral("C1")));
    QCOMPARE(dialog.accountTag(), QStringLiteral("B1"));
    // Headers in order, never a choice.
    QComboBox* combo = dialog.sourcePicker()->combo();
    QCOMPARE(combo->itemText(0), QStringLiteral("بانک‌ها"));
    QCOMPARE(combo->itemText(4), QStringLiteral("صندوق‌ها"));
    QVERIFY(!static_cast<QStandardItemModel*>(combo->model())->item(0)->isEnabled());
    QVERIFY(combo->itemText(1).contains(QStringLiteral("ملت")));
}

void AccountMovementDialogTest::previewShowsBothSides() {
    AccountMovementDialog dialog(AccountConfig::banks(), QStringLiteral("transfer"), QStringLiteral("B1"));
    dialog.show();
    QVERIFY(!dialog.findChild<QWidget*>(QStringLiteral("route"))->isVisible());
    dialog.destinationPicker()->combo()->activated(rowOf(dialog.destinationPicker(), QStringLiteral("C1")));
    typeText(dialog.amountField(), QStringLiteral("40"));
    QCOMPARE(dialog.findChild<TextBlock*>(QStringLiteral("route"))->text(), QStringLiteral("انتقال از بانک به صندوق"));
    // The rows of earlier redraws go once the event loop deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QWidget*> rows = dialog.findChildren<QWidget*>(QStringLiteral("previewRow"));
    QCOMPARE(rows.size(), 2);
    if (rows[0]->property("tag") != QStringLiteral("B1")) std::swap(rows[0], rows[1]);
    QCOMPARE(rows[0]->findChild<IconBox*>(QStringLiteral("previewIcon"))->glyph(), AccountPicker::kBankIcon);
    QCOMPARE(rows[1]->findChild<IconBox*>(QStringLiteral("previewIcon"))->glyph(), AccountPicker::kCashIcon);
    auto* bankAfter = rows[0]->findChild<SignedAmount*>(QStringLiteral("previewAfter"));
    QCOMPARE(bankAfter->value(), 960.0);
    QCOMPARE(bankAfter->colour(), LedgerTones::of().outflow()); // money leaves it
    auto* boxAfter = rows[1]->findChild<SignedAmount*>(QStringLiteral("previewAfter"));
    QCOMPARE(boxAfter->value(), 140.0);
    QCOMPARE(boxAfter->colour(), LedgerTones::of().inflow());
    // A deposit shows the source alone.
    QTest::mouseClick(dialog.kindButton(QStringLiteral("deposit")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rows = dialog.findChildren<QWidget*>(QStringLiteral("previewRow"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->findChild<SignedAmount*>(QStringLiteral("previewAfter"))->value(), 1040.0);
}

void AccountMovementDialogTest::warningRows() {
    OutflowWarningDialog::install();
    AccountConfig::Outflows outflows;
    outflows.emplace_back(QStringLiteral("C1"), 150);
    QCoro::Task<bool> asked = AccountConfig::confirmSandoghOutflow(outflows);
    AppDialogWindow* warning = warningDialog();
    QVERIFY(warning);
    QCOMPARE(warning->findChild<TextBlock*>(QStringLiteral("warningName"))->text(), QStringLiteral("«صندوق اصلی»"));
    const QList<QLabel*> figures = warning->findChildren<QLabel*>(QStringLiteral("balanceValue"));
    QCOMPARE(figures.size(), 2);
    QCOMPARE(figures[0]->text(), QStringLiteral("۱۰۰"));
    QVERIFY(!figures[0]->styleSheet().contains(QStringLiteral("#c62828")));
    QCOMPARE(figures[1]->text(), QStringLiteral("\u200E-۵۰"));
    QVERIFY(figures[1]->styleSheet().contains(QStringLiteral("#c62828")));
    QCOMPARE(figures[1]->layoutDirection(), Qt::LeftToRight);
    const QList<TextBlock*> labels = warning->findChildren<TextBlock*>(QStringLiteral("balanceLabel"));
    QCOMPARE(labels[0]->text(), QStringLiteral("موجودی فعلی:"));
    QCOMPARE(labels[1]->text(), QStringLiteral("موجودی پس از ثبت:"));
    click(warning, "continue");
    QCOMPARE(await(std::move(asked)), true);
}

void AccountMovementDialogTest::twoCashBoxesInOneQuestion() {
    OutflowWarningDialog::install();
    AccountConfig::Outflows outflows;
    outflows.emplace_back(QStringLiteral("C1"), 150);
    outflows.emplace_back(QStringLiteral("C2"), 20);
    QCoro::Task<bool> asked = AccountConfig::confirmSandoghOutflow(outflows);
    AppDialogWindow* warning = warningDialog();
    QVERIFY(warning);
    QCOMPARE(AccountScreens::dialogs().size(), qsizetype(1));
    QCOMPARE(warning->findChildren<QWidget*>(QStringLiteral("warningBlock")).size(), qsizetype(2));
    click(warning, "cancel");
    QCOMPARE(await(std::move(asked)), false);
}

QTEST_MAIN(AccountMovementDialogTest)
#include "AccountMovementDialogTest.moc"
