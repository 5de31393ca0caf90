// The cheque book through its real widgets over books in a temporary
// folder, the clock held: due badges and counts, the actions each status
// offers, and the actions carried out through the engine.
#include "vouchers/ui/CheckbookList.h"

#include "../accounts/AccountScreens.h"
#include "core/JalaliDates.h"
#include "invoice/ui/PersonSearchField.h"
#include "support/TextFits.h"
#include "support/TypeText.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/ui/NewTransfer.h"
#include "vouchers/ui/VouchersUi.h"
#include "widgets/TextBlock.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class CheckbookListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        screens->clock->set(QDateTime(kToday, QTime(9, 0)));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        AccountScreens::setBanks(Json::array({AccountScreens::account("BNK_1", "ملت", 0)}));
    }
    void cleanup() { screens.reset(); }

    void dueBadgesAndCounts();
    void aPhoneWideCardShowsItsTextsWhole();
    void actionsPerStatus_data();
    void actionsPerStatus();
    void actionsRunThroughTheEngine();
    void deletingIsOfferedInTheDangerColourWhateverTheStatus_data();
    void deletingIsOfferedInTheDangerColourWhateverTheStatus();
    void aSecondTapOnAStaleCardIsRefused();
    void chequeActionsNeedTheCheckbookPermission();
    void ctrlNStartsAReceivedCheque();
    void endorsingNamesAPickedPersonOrATypedName();

  private:
    static inline const QDate kToday{2026, 3, 10};
    std::unique_ptr<AccountScreens> screens;

    static Json cheque(const char* tag, const char* status, int dueIn, const char* price = "1,000") {
        Json r = Json::object({{"ID", 1}, {"voucherTag", tag}, {"voucherType", "Check"}, {"price", price},
                               {"id", tag}, {"personName", "رضا"}, {"moneyUnit", "IRT"},
                               {"date", JalaliDates::formatJalali(Jalali::fromGregorian(kToday.addDays(dueIn))).toStdString()}});
        if (status) r["checkStatus"] = status;
        return r;
    }
    static void setList(const char* key, Json list) {
        QVERIFY(await(Database::transferCTRL().write(QString::fromLatin1(key), std::move(list))).isStored());
    }
    CheckbookList* open(bool realEndorseDialog = false) {
        auto* page = new CheckbookList;
        const auto endorse = page->prompts.endorse;
        page->prompts.confirm = [](QString, QString, QString, bool) -> QCoro::Task<bool> { co_return true; };
        page->prompts.clear = [](Json, Json) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            co_return std::pair{QStringLiteral("BNK_1"), QStringLiteral("1404/12/20")};
        };
        page->prompts.returning = [](Json) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("1404/12/25");
        };
        page->prompts.endorse = [](Json) -> QCoro::Task<std::optional<CheckbookList::Prompts::Endorsement>> {
            co_return CheckbookList::Prompts::Endorsement{QStringLiteral("مینا"), QStringLiteral("PRS_2"),
                                                         QStringLiteral("1404/12/21")};
        };
        if (realEndorseDialog) page->prompts.endorse = endorse;
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static void frames() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    template <typename T> static T* shown(const QString& name) {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* t = qobject_cast<T*>(widget); t && t->isVisible() && t->objectName() == name) return t;
        return nullptr;
    }
    static Json first(const char* key) { return Database::transferCTRL().get(QString::fromLatin1(key)).at(0); }
    static Json row(const char* key, const char* direction) {
        Json r = first(key);
        r["_direction"] = direction;
        return r;
    }
    static std::vector<double> bankMoves() {
        std::vector<double> amounts;
        for (const Json& m : AccountScreens::banks()[0]["Movements"]) amounts.push_back(m["Amount"].get<double>());
        return amounts;
    }
};

void CheckbookListTest::dueBadgesAndCounts() {
    setList("ReceiptList", Json::array({cheque("A", nullptr, -3), cheque("B", "pending", 0), cheque("C", "pending", 7),
                                        cheque("D", "pending", 8), cheque("E", "cleared", -9)}));
    QPointer<CheckbookList> page = open();
    QStringList badges;
    for (_CheckCard* card : page->cards())
        badges << JsonFields::textOf(card->row(), "voucherTag") + QLatin1Char(':') + card->dueBadge();
    QCOMPARE(badges, (QStringList{QStringLiteral("A:سررسید گذشته — 3 روز گذشته"), QStringLiteral("B:امروز"),
                                  QStringLiteral("C:7 روز مانده"), QStringLiteral("D:"), QStringLiteral("E:")}));
    QStringList figures;
    for (LedgerStat* stat : page->stats()) figures << stat->label() + QLatin1Char('|') + stat->value();
    QCOMPARE(figures, (QStringList{QStringLiteral("دریافتنی در جریان|4,000"), QStringLiteral("پرداختنی در جریان|۰"),
                                   QStringLiteral("سررسید گذشته|1"), QStringLiteral("سررسید تا ۷ روز|2")}));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("check-row-Receipt-A")));
    page->setStatusFilter(QStringLiteral("void"));
    QVERIFY(page->cards().isEmpty());
    QVERIFY(page->pill(QStringLiteral("status"), QStringLiteral("pending"))->text().endsWith(QStringLiteral("  4")));
}

// At a phone's width a card's name, its badges and its lines stand whole.
void CheckbookListTest::aPhoneWideCardShowsItsTextsWhole() {
    Json due = cheque("A", "pending", 3, "12,500,000");
    due["personName"] = "حسن کریمی‌نژاد";
    due["bank"] = "ملت";
    setList("ReceiptList", Json::array({due}));
    screens->window->resize(420, 800);
    QPointer<CheckbookList> page = open();
    frames();
    QCOMPARE(page->cards().size(), 1);
    _CheckCard* card = page->cards().first();
    QStringList cut = TextFits::cutTexts(card);
    for (const LedgerBadge* badge : card->findChildren<LedgerBadge*>())
        if (badge->isVisibleTo(card) && badge->shownText().endsWith(QChar(0x2026)))
            cut << QStringLiteral("badge cut: «") + badge->shownText() + QStringLiteral("»");
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void CheckbookListTest::actionsPerStatus_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("received, no status") << "Receipt" << QString() << QStringList{"clear", "endorse", "void"};
    QTest::newRow("paid pending") << "Payment" << "pending" << QStringList{"clear", "void"};
    QTest::newRow("cleared") << "Receipt" << "cleared" << QStringList{"return", "void"};
    QTest::newRow("bounced") << "Payment" << "bounced" << QStringList{"revertReturn"};
    QTest::newRow("endorsed") << "Receipt" << "endorsed" << QStringList{"revertEndorse"};
    QTest::newRow("void") << "Receipt" << "void" << QStringList{};
    QTest::newRow("unknown") << "Receipt" << "lost" << QStringList{};
}

void CheckbookListTest::actionsPerStatus() {
    QFETCH(QString, direction);
    QFETCH(QString, status);
    QFETCH(QStringList, keys);
    Json row = cheque("A", nullptr, 1);
    if (!status.isEmpty()) row["checkStatus"] = status.toStdString();
    row["_direction"] = direction.toStdString();
    QCOMPARE(CheckbookList::actionKeys(row), keys);
}

void CheckbookListTest::deletingIsOfferedInTheDangerColourWhateverTheStatus_data() {
    // The dialog's accent follows the status; the delete button must not.
    QTest::addColumn<QString>("status");
    QTest::newRow("pending") << "pending";
    QTest::newRow("cleared") << "cleared";
    QTest::newRow("endorsed") << "endorsed";
    QTest::newRow("void") << "void";
}

void CheckbookListTest::deletingIsOfferedInTheDangerColourWhateverTheStatus() {
    QFETCH(QString, status);
    Json row = cheque("A", nullptr, 1);
    row["checkStatus"] = status.toStdString();
    row["_direction"] = "Receipt";
    std::unique_ptr<AppDialogShell> shell(CheckbookList::actionsShell(row));
    auto* remove = shell->findChild<QPushButton*>(QStringLiteral("action-delete"));
    QVERIFY(remove);
    QVERIFY2(remove->styleSheet().contains(QStringLiteral("color: ") + VouchersUi::danger().name(QColor::HexArgb)),
             qPrintable(remove->styleSheet()));
}

void CheckbookListTest::actionsRunThroughTheEngine() {
    setList("ReceiptList", Json::array({cheque("A", nullptr, 3)}));
    QPointer<CheckbookList> page = open();
    struct Step {
        const char* action;
        const char* status;
        std::vector<double> moves;
    };
    for (const Step& step : std::vector<Step>{{"clear", "cleared", {1000}},
                                              {"return", "bounced", {1000, -1000}},
                                              {"revertReturn", "cleared", {1000}},
                                              {"void", "void", {}}}) {
        await(page->_runAction(QString::fromLatin1(step.action), row("ReceiptList", "Receipt")));
        QCOMPARE(first("ReceiptList")["checkStatus"], Json(step.status));
        QCOMPARE(bankMoves(), step.moves);
    }
    QCOMPARE(first("ReceiptList")["checkClearDate"], Json("1404/12/20"));

    setList("ReceiptList", Json::array({cheque("B", "pending", 3)}));
    await(page->_runAction(QStringLiteral("endorse"), row("ReceiptList", "Receipt")));
    QCOMPARE(first("ReceiptList")["endorsedTo"], Json("مینا"));
    QCOMPARE(Database::transferCTRL().get(QStringLiteral("PaymentList")).size(), std::size_t(1));
    await(page->_runAction(QStringLiteral("delete"), row("ReceiptList", "Receipt")));
    QVERIFY(Database::transferCTRL().get(QStringLiteral("ReceiptList")).empty());
    QVERIFY(Database::transferCTRL().get(QStringLiteral("PaymentList")).empty());
}

void CheckbookListTest::aSecondTapOnAStaleCardIsRefused() {
    setList("ReceiptList", Json::array({cheque("A", nullptr, 3)}));
    QPointer<CheckbookList> page = open();
    const Json stale = page->cards().at(0)->row();
    await(page->_runAction(QStringLiteral("clear"), stale));
    await(page->_runAction(QStringLiteral("clear"), stale));
    QCOMPARE(bankMoves(), std::vector<double>{1000});
    QVERIFY(GlassToast::current());
}

void CheckbookListTest::chequeActionsNeedTheCheckbookPermission() {
    setList("ReceiptList", Json::array({cheque("A", nullptr, 3)}));
    QPointer<CheckbookList> page = open();
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), true));
    Database::usersCTRL().setCurrentUser(Json::object({{"Tag", "USR_1"}, {"Username", "clerk"}, {"IsAdmin", false},
                                                       {"IsActive", true},
                                                       {"Permissions", Json::array({"finance.receipt"})}}));
    await(page->_runAction(QStringLiteral("clear"), row("ReceiptList", "Receipt")));
    QVERIFY(bankMoves().empty());
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("اجازهٔ این کار را ندارید."));
    Database::usersCTRL().setCurrentUser(std::nullopt);
}

void CheckbookListTest::ctrlNStartsAReceivedCheque() {
    QPointer<CheckbookList> page = open();
    QTest::keyClick(page->focusWidget() ? page->focusWidget() : page.data(), Qt::Key_N, Qt::ControlModifier);
    auto* form = qobject_cast<NewTransfer*>(screens->nav->top());
    QVERIFY(form);
    QCOMPARE(form->voucherType(), QStringLiteral("Check"));
    QVERIFY(form->findChild<QWidget*>(QStringLiteral("chequeNotice")));
    QCOMPARE(form->findChild<TextBlock*>(QStringLiteral("title"))->text(), QStringLiteral("دریافتی جدید"));
}

void CheckbookListTest::endorsingNamesAPickedPersonOrATypedName() {
    QVERIFY(await(Database::personCTRL().write(
                      QStringLiteral("PersonsList"),
                      Json::array({Json::object({{"Tag", "PRS_2"}, {"ID", 2}, {"Name", "مینا"}, {"Family", "کاظمی"}})})))
                .isStored());
    const struct {
        const char* name;
        const char* typed;
        bool pick;
        const char* status;
        const char* endorsedTo;
        const char* endorsedToTag;
        std::size_t payments; // only a person from the list gets a payment voucher
    } cases[] = {
        {"picked", "کاظ", true, "endorsed", "مینا کاظمی", "PRS_2", 1},
        {"typed by hand", "  حسن  ", false, "endorsed", "حسن", "", 0},
        {"nothing named", "", false, "pending", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        setList("ReceiptList", Json::array({cheque("E", "pending", 3)}));
        setList("PaymentList", Json::array());
        QPointer<CheckbookList> page = open(true);
        QCoro::Task<void> running = page->_runAction(QStringLiteral("endorse"), row("ReceiptList", "Receipt"));
        frames();
        auto* field = shown<PersonSearchField>(QStringLiteral("receiver"));
        QVERIFY2(field, c.name);
        QCOMPARE(field->labelText(), QStringLiteral("به نام (گیرنده)"));
        QCOMPARE(QApplication::focusWidget(), field->input()); // the dialog starts in the name
        typeText(field->input(), QString::fromUtf8(c.typed));
        if (c.pick) {
            QTest::keyClick(field->input(), Qt::Key_Return);
            frames();
            QVERIFY2(field->isPicked(), c.name);
            typeText(field->input(), QStringLiteral(" دیگر")); // the picked person still wins
        }
        QPushButton* ok = nullptr;
        for (QPushButton* b : field->window()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("ثبت خرج")) ok = b;
        QVERIFY2(ok, c.name);
        QTest::mouseClick(ok, Qt::LeftButton);
        await(std::move(running));
        const Json stored = first("ReceiptList");
        QVERIFY2(stored["checkStatus"] == Json(c.status), (std::string(c.name) + " " + stored.dump()).c_str());
        if (c.endorsedTo) {
            QCOMPARE(stored["endorsedTo"], Json(c.endorsedTo));
            QCOMPARE(stored["endorsedToTag"], Json(c.endorsedToTag));
        }
        QCOMPARE(Database::transferCTRL().get(QStringLiteral("PaymentList")).size(), c.payments);
        screens->nav->pop();
        frames();
    }
}

QTEST_MAIN(CheckbookListTest)
#include "CheckbookListTest.moc"
