// The account ledger over books in a temporary folder: the order is the
// order of creation, the running balance is exact and only the shown figures
// are rounded, document postings are locked while transfers are deleted in
// both accounts, and a missing account or counterpart reads as such.
#include "accounts/ui/AccountLedger.h"

#include "widgets/AppFonts.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include "AccountScreens.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QtTest>

namespace {

// The table's movement rows from the top, by the band each row lies on.
QList<QWidget*> bandsOf(const QWidget* page) {
    return page->findChild<QWidget*>(QStringLiteral("movementTable"))
        ->findChildren<QWidget*>(QStringLiteral("movementRow"), Qt::FindDirectChildrenOnly);
}

// A cell of the band's row: the widget named `name` that lies on the band.
template <typename T>
T* cellOf(const QWidget* page, const QWidget* band, const QString& name) {
    for (T* cell : page->findChild<QWidget*>(QStringLiteral("movementTable"))->findChildren<T*>(name))
        if (band->geometry().contains(cell->geometry().center())) return cell;
    return nullptr;
}

LedgerStat* stat(const QWidget* page, const QString& label) {
    for (LedgerStat* s : page->findChildren<LedgerStat*>())
        if (s->label() == label) return s;
    return nullptr;
}

} // namespace

class AccountLedgerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }

    void ordersByCreationNewestFirst();
    void roundsOnlyTheShownFigures();
    void aNegativeOpeningBalance();
    void receiptsAreLockedTransfersGoFromBoth();
    void aManualMovementIsDeleted();
    void aRefusedDeletionKeepsTheMovement_data();
    void aRefusedDeletionKeepsTheMovement();
    void missingAccountAndCounterpart();
    void kindsOfEveryType();

  private:
    std::unique_ptr<AccountScreens> screens;

    AccountLedger* open(const AccountConfig& config, const char* tag) {
        auto* page = new AccountLedger(config, QString::fromLatin1(tag));
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    void confirm() {
        QList<AppDialogWindow*> open = AccountScreens::dialogs();
        QCOMPARE(open.size(), qsizetype(1));
        QTest::mouseClick(open[0]->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    }
};

void AccountLedgerTest::ordersByCreationNewestFirst() {
    Json bank = AccountScreens::account("B1", "ملت", 0);
    bank["Movements"].push_back(AccountScreens::movement("A", "deposit", 100, 10, "1403/05/10"));
    bank["Movements"].push_back(AccountScreens::movement("B", "deposit", 50, 20, "1403/05/01"));
    AccountScreens::setBanks(Json::array({bank}));
    AccountLedger* page = open(AccountConfig::banks(), "B1");
    const std::vector<Json> rows = page->rows();
    QCOMPARE(rows[0]["Tag"], Json("B"));
    QCOMPARE(rows[0]["_after"].get<double>(), 150.0);
    QCOMPARE(rows[1]["_after"].get<double>(), 100.0);
    const QList<QWidget*> bands = bandsOf(page);
    QCOMPARE(bands.size(), 2);
    QWidget* top = bands[0]->y() < bands[1]->y() ? bands[0] : bands[1];
    QCOMPARE(top->property("tag").toString(), QStringLiteral("B"));
    QCOMPARE(cellOf<SignedAmount>(page, top, QStringLiteral("after"))->numberText(), QStringLiteral("۱۵۰"));
    // The stored balance is never read: the hero shows the running sum.
    QCOMPARE(page->findChild<SignedAmount*>(QStringLiteral("currentBalance"))->numberText(), QStringLiteral("۱۵۰"));
}

void AccountLedgerTest::roundsOnlyTheShownFigures() {
    Json bank = AccountScreens::account("B1", "ملت", 0);
    bank["Movements"].push_back(AccountScreens::movement("A", "deposit", 12.5, 1));
    bank["Movements"].push_back(AccountScreens::movement("B", "deposit", 12.5, 2));
    bank["Movements"].push_back(AccountScreens::movement("C", "withdraw", -12.5, 3));
    AccountScreens::setBanks(Json::array({bank}));
    AccountLedger* page = open(AccountConfig::banks(), "B1");
    const std::vector<Json> rows = page->rows();
    QCOMPARE(rows[0]["_after"].get<double>(), 12.5);
    QCOMPARE(rows[1]["_after"].get<double>(), 25.0);
    for (QWidget* band : bandsOf(page)) {
        auto* amount = cellOf<SignedAmount>(page, band, QStringLiteral("amount"));
        QCOMPARE(amount->numberText(), QStringLiteral("۱۳"));
        const bool out = band->property("tag").toString() == QLatin1String("C");
        QCOMPARE(amount->sign(), out ? SignedAmount::Sign::minus : SignedAmount::Sign::plus);
        // Exact sums: 25 after B (not 26 from rounded figures), 12.5 → 13 after C.
        const QString after = cellOf<SignedAmount>(page, band, QStringLiteral("after"))->numberText();
        QCOMPARE(after, out ? QStringLiteral("۱۳") : band->property("tag") == QStringLiteral("B") ? QStringLiteral("۲۵")
                                                                                                 : QStringLiteral("۱۳"));
    }
    QCOMPARE(stat(page, QStringLiteral("مجموع ورودی"))->value(), QStringLiteral("25"));
    QCOMPARE(stat(page, QStringLiteral("مجموع خروجی"))->value(), QStringLiteral("13"));
    QCOMPARE(stat(page, QStringLiteral("مجموع خروجی"))->sign(), -1);
    QCOMPARE(stat(page, QStringLiteral("تعداد تراکنش"))->value(), QStringLiteral("3"));
}

void AccountLedgerTest::aNegativeOpeningBalance() {
    Json box = AccountScreens::account("C1", "صندوق", -500);
    AccountScreens::setBoxes(Json::array({box}));
    AccountLedger* page = open(AccountConfig::sandogh(), "C1");
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("noMovements")));
    QCOMPARE(stat(page, QStringLiteral("مجموع ورودی"))->sign(), 0);
    QCOMPARE(stat(page, QStringLiteral("موجودی اولیه"))->value(), QStringLiteral("500"));
    QCOMPARE(stat(page, QStringLiteral("موجودی اولیه"))->sign(), -1);
    QCOMPARE(stat(page, QStringLiteral("موجودی اولیه"))->colour(), QColor::fromRgba(AccountConfig::sandogh().accentLight));
    auto* openingFigure = page->findChild<SignedAmount*>(QStringLiteral("openingBalance"));
    QCOMPARE(openingFigure->sign(), SignedAmount::Sign::minus);
    QCOMPARE(openingFigure->colour(), LedgerTones::of().outflow());
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("openingDate"))->text(), QStringLiteral("—"));
    QVERIFY(await(AccountConfig::postAccountMovement(QStringLiteral("1404/12/10"), QString(), QStringLiteral("C1"),
                                                     QStringLiteral("deposit"), 200)));
    QCOMPARE(page->rows()[0]["_after"].get<double>(), -300.0);
    QCOMPARE(page->findChild<SignedAmount*>(QStringLiteral("currentBalance"))->numberText(), QStringLiteral("۳۰۰"));
    QCOMPARE(page->findChild<SignedAmount*>(QStringLiteral("currentBalance"))->sign(), SignedAmount::Sign::minus);
}

void AccountLedgerTest::receiptsAreLockedTransfersGoFromBoth() {
    Json bank = AccountScreens::account("B1", "ملت", 1000);
    bank["Movements"].push_back(AccountScreens::movement("R", "receipt", 70, 1, "1404/12/01", "RCP_1"));
    AccountScreens::setBanks(Json::array({bank}));
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق", 0)}));
    screens->clock->advanceMillis(10);
    const std::optional<QString> ref = await(AccountConfig::postAccountTransfer(
        QStringLiteral("1404/12/10"), QStringLiteral("B1"), QString(), QStringLiteral("C1"), 300));
    QVERIFY(ref);
    AccountLedger* page = open(AccountConfig::banks(), "B1");
    QWidget* receipt = nullptr;
    QWidget* transfer = nullptr;
    for (QWidget* band : bandsOf(page))
        (band->property("tag").toString() == QLatin1String("R") ? receipt : transfer) = band;
    QVERIFY(cellOf<QWidget>(page, receipt, QStringLiteral("locked")));
    QVERIFY(!cellOf<QAbstractButton>(page, receipt, QStringLiteral("deleteMovement")));
    auto* remove = cellOf<QAbstractButton>(page, transfer, QStringLiteral("deleteMovement"));
    QVERIFY(remove);
    QCOMPARE(remove->toolTip(), QStringLiteral("حذف انتقال (از هر دو حساب)"));
    QCOMPARE(cellOf<LedgerBadge>(page, transfer, QStringLiteral("kind"))->toolTip(), QStringLiteral("انتقال به صندوق"));
    QTest::mouseClick(remove, Qt::LeftButton);
    confirm();
    QTRY_COMPARE(AccountScreens::boxes()[0]["Movements"].size(), std::size_t(0));
    QCOMPARE(AccountScreens::banks()[0]["Movements"].size(), std::size_t(1));
    QCOMPARE(AccountScreens::banks()[0]["Movements"][0]["Tag"], Json("R"));
    QCOMPARE(bandsOf(page).size(), 1);
}

void AccountLedgerTest::aManualMovementIsDeleted() {
    Json bank = AccountScreens::account("B1", "ملت", 100);
    bank["Movements"].push_back(AccountScreens::movement("D1", "deposit", 40, 1));
    bank["Movements"].push_back(AccountScreens::movement("D2", "withdraw", -15, 2));
    AccountScreens::setBanks(Json::array({bank}));
    AccountLedger* page = open(AccountConfig::banks(), "B1");
    screens->clock->advanceMillis(5000);
    QCoro::Task<void> deleting = page->deleteMovement(AccountScreens::banks()[0]["Movements"][0]);
    confirm();
    await(std::move(deleting));
    const Json& saved = AccountScreens::banks()[0];
    QCOMPARE(saved["Movements"].size(), std::size_t(1));
    QCOMPARE(saved["Balance"].get<double>(), 85.0);
    QCOMPARE(saved["EditDate"], Json(screens->clock->nowMillis()));
    QCOMPARE(AccountScreens::storedBanks(), AccountScreens::banks());
}

void AccountLedgerTest::aRefusedDeletionKeepsTheMovement_data() {
    QTest::addColumn<bool>("transfer");
    QTest::newRow("manual movement") << false;
    QTest::newRow("transfer") << true;
}

void AccountLedgerTest::aRefusedDeletionKeepsTheMovement() {
    QFETCH(bool, transfer);
    screens->useServer();
    Json bank = AccountScreens::account("B1", "ملت", 100);
    bank["Movements"].push_back(AccountScreens::movement("D1", "deposit", 40, 1));
    AccountScreens::setBanks(Json::array({bank}));
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق", 0)}));
    if (transfer)
        QVERIFY(await(AccountConfig::postAccountTransfer(QStringLiteral("1404/12/10"), QStringLiteral("B1"), QString(),
                                                         QStringLiteral("C1"), 30)));
    const Json banksBefore = AccountScreens::storedBanks();
    const Json boxesBefore = AccountScreens::storedBoxes();
    AccountScreens::refuseMoneyWrites();
    AccountLedger* page = open(AccountConfig::banks(), "B1");
    const Json& moves = AccountScreens::banks()[0]["Movements"];
    QCoro::Task<void> deleting = page->deleteMovement(moves[moves.size() - 1]);
    confirm();
    await(std::move(deleting));
    QCOMPARE(AccountScreens::errorToast(), WriteOutcome::readOnlyText());
    QCOMPARE(AccountScreens::banks(), banksBefore);
    QCOMPARE(AccountScreens::boxes(), boxesBefore);
    QCOMPARE(AccountScreens::storedBanks(), banksBefore);
    QCOMPARE(AccountScreens::storedBoxes(), boxesBefore);
}

void AccountLedgerTest::missingAccountAndCounterpart() {
    Json box = AccountScreens::account("C1", "صندوق", 0);
    Json half = AccountScreens::movement("T", "transfer-in", 30, 1, "1404/12/01", "REF");
    half["CounterpartTag"] = "GONE";
    box["Movements"].push_back(half);
    AccountScreens::setBoxes(Json::array({box}));
    AccountLedger* page = open(AccountConfig::sandogh(), "C1");
    QWidget* band = bandsOf(page).first();
    QCOMPARE(cellOf<LedgerBadge>(page, band, QStringLiteral("kind"))->toolTip(), QStringLiteral("انتقال از حساب حذف‌شده"));
    QVERIFY(cellOf<QAbstractButton>(page, band, QStringLiteral("deleteMovement")));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("edit"))->isVisibleTo(page));
    // The account goes while the page is open.
    AccountScreens::setBoxes(Json::array());
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("missing"))->text(), QStringLiteral("حساب یافت نشد"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("edit"))->isVisibleTo(page));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("title"))->text(), QStringLiteral("صندوق"));
}

void AccountLedgerTest::kindsOfEveryType() {
    const std::pair<const char*, const char*> cases[] = {
        {"deposit", "واریز"},          {"withdraw", "برداشت"},     {"expense", "هزینه"},
        {"receipt", "دریافت"},         {"payment", "پرداخت"},      {"check-clear", "وصول چک"},
        {"check-return", "برگشت چک"}, {"check-bounce", "برگشت چک"}, {"opening", "موجودی اولیه"},
        {"vat-payment", "پرداخت مالیات"}, {"adjust", "adjust"},    {"", "تراکنش"}};
    for (const auto& [type, label] : cases) {
        Json move = Json::object();
        if (*type) move["Type"] = type;
        QCOMPARE(AccountLedger::kindOf(move, false).label, QString::fromUtf8(label));
    }
    QVERIFY(AccountLedger::isLocked(AccountScreens::movement("x", "expense", -1, 1, "", "EXP")));
    QVERIFY(!AccountLedger::isLocked(AccountScreens::movement("x", "transfer-in", 1, 1, "", "REF")));
    QVERIFY(!AccountLedger::isLocked(AccountScreens::movement("x", "deposit", 1, 1, "", "")));
}

QTEST_MAIN(AccountLedgerTest)
#include "AccountLedgerTest.moc"
