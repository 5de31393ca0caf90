// The receipts and payments list through its real widgets over books in a
// temporary folder: totals per money unit, marks that stay on their
// vouchers whatever is shown, and deletions that take exactly the marked
// vouchers with their invoice copies and movements.
#include "vouchers/ui/TransfersList.h"

#include "../accounts/AccountScreens.h"
#include "core/Units.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/ui/NewTransfer.h"
#include "widgets/TextBlock.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerStat.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TransfersListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    }
    void cleanup() { screens.reset(); }

    void totalsPerMoneyUnit();
    void marksStayOnTheirVouchersAcrossAFilterChange();
    void aReloadBeforeTheDeletionRemovesOnlyTheMarked();
    void aMissingInvoiceKeepsNoVoucherOfTheSelection();
    void longPressAndTheLastToggleOff();
    void theSearchReadsDigitsHoweverTyped();
    void aNarrowWindowUsesTheFloatingButton();
    void ctrlNOpensTheFormOfTheDirection();
    void aDeclinedDeletionKeepsTheVoucherAndAnOrphanGoes();
    void ctrlNWorksAfterTheDeletionDialog_data();
    void ctrlNWorksAfterTheDeletionDialog();

  private:
    std::unique_ptr<AccountScreens> screens;

    static Json voucher(const char* tag, const char* type, const char* price, const char* unit = "",
                        const char* date = "1404/12/01") {
        return Json::object({{"ID", 1}, {"voucherTag", tag}, {"voucherType", type}, {"price", price},
                             {"moneyUnit", unit}, {"date", date}, {"personName", tag}});
    }
    static void setReceipts(Json list) {
        QVERIFY(await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), std::move(list))).isStored());
    }
    static QStringList tags() {
        QStringList found;
        for (const Json& r : Database::transferCTRL().get(QStringLiteral("ReceiptList")))
            found << JsonFields::textOf(r, "voucherTag");
        return found;
    }
    TransfersList* open() {
        auto* page = new TransfersList(QStringLiteral("Receipt"));
        page->confirmer = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static _VoucherCard* card(TransfersList* page, const char* tag) {
        for (_VoucherCard* c : page->cards())
            if (c->voucher().voucherTag == QLatin1String(tag)) return c;
        return nullptr;
    }
    static _VoucherViewModel viewOf(const char* tag) {
        for (const auto& v : VoucherList::allVouchers(Database::transferCTRL().get(QStringLiteral("ReceiptList"))))
            if (v.voucherTag == QLatin1String(tag)) return v;
        return {};
    }
    static QStringList shownTags(TransfersList* page) {
        QStringList found;
        for (const auto& v : page->_filteredVouchers()) found << v.voucherTag;
        return found;
    }
};

void TransfersListTest::totalsPerMoneyUnit() {
    setReceipts(Json::array({voucher("A", "Cash", "1,500,000"), voucher("B", "Check", "۲,۵۰۰", "Toman"),
                             voucher("C", "Cash", "40", "Rial")}));
    QPointer<TransfersList> page = open();
    QStringList figures;
    for (LedgerStat* stat : page->stats()) figures << stat->label() + QLatin1Char('|') + stat->value() + QLatin1Char('|') + stat->unit();
    QCOMPARE(figures, (QStringList{QStringLiteral("جمع دریافتی|1,502,500|") + Database::moneyUnitName(QStringLiteral("IRT")),
                                   QStringLiteral("جمع دریافتی|40|") + Database::moneyUnitName(QStringLiteral("IRR")),
                                   QStringLiteral("تعداد رسید|3|")}));
    page->setTypeFilter(QStringLiteral("Transfer"));
    figures.clear();
    for (LedgerStat* stat : page->stats()) figures << stat->label() + QLatin1Char('|') + stat->value();
    QCOMPARE(figures, (QStringList{QStringLiteral("جمع دریافتی — حواله|۰"), QStringLiteral("تعداد رسید|0")}));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("noResult")));
    QCOMPARE(page->filterBar()->pill(QStringLiteral("Cash"))->text().endsWith(QStringLiteral("  2")), true);
}

void TransfersListTest::marksStayOnTheirVouchersAcrossAFilterChange() {
    setReceipts(Json::array({voucher("A", "Cash", "1", "", "1404/12/03"), voucher("B", "Check", "2", "", "1404/12/02"),
                             voucher("C", "Cash", "3", "", "1404/12/01")}));
    QPointer<TransfersList> page = open();
    card(page, "A")->longPress();
    QCoreApplication::processEvents();
    card(page, "C")->tap();
    QCoreApplication::processEvents();
    QCOMPARE(page->title(), QStringLiteral("2 مورد انتخاب شد"));
    // Only the cheque is shown now; it stays unmarked.
    page->setTypeFilter(QStringLiteral("Check"));
    QCOMPARE(shownTags(page), QStringList{QStringLiteral("B")});
    QVERIFY(!card(page, "B")->isSelected());
    await(page->_deleteSelected());
    QCoreApplication::processEvents();
    QCOMPARE(tags(), QStringList{QStringLiteral("B")});
    QVERIFY(!page->selecting());
}

void TransfersListTest::aReloadBeforeTheDeletionRemovesOnlyTheMarked() {
    setReceipts(Json::array({voucher("A", "Cash", "1"), voucher("B", "Cash", "2"), voucher("C", "Cash", "3")}));
    QPointer<TransfersList> page = open();
    card(page, "B")->longPress();
    QCoreApplication::processEvents();
    // Another computer's change: a new voucher first, the order changed.
    setReceipts(Json::array({voucher("N", "Cash", "9"), voucher("C", "Cash", "3"), voucher("B", "Cash", "2"),
                             voucher("A", "Cash", "1")}));
    await(page->_deleteSelected());
    QCOMPARE(tags(), (QStringList{QStringLiteral("N"), QStringLiteral("C"), QStringLiteral("A")}));
}

void TransfersListTest::aMissingInvoiceKeepsNoVoucherOfTheSelection() {
    AccountScreens::setBoxes(Json::array({AccountScreens::account("CSH_A", "صندوق", 0)}));
    Json linked = voucher("X", "Cash", "5");
    linked["hasInvoice"] = true;
    linked["invoiceTag"] = "SEL_404";
    Json withMoney = voucher("Y", "Cash", "7");
    withMoney["accountTag"] = "CSH_A";
    setReceipts(Json::array({linked, withMoney, voucher("Z", "Cash", "1")}));
    await(AccountConfig::postAccountMovement("1404/12/01", "", "CSH_A", "receipt", 7, Json::object(), "Y"));
    QPointer<TransfersList> page = open();
    card(page, "X")->longPress();
    QCoreApplication::processEvents();
    card(page, "Y")->tap();
    QCoreApplication::processEvents();
    await(page->_deleteSelected());
    QCoreApplication::processEvents();
    // The voucher whose invoice is gone goes too, with its money.
    QCOMPARE(tags(), QStringList{QStringLiteral("Z")});
    QVERIFY(!page->selecting());
    QVERIFY(AccountScreens::boxes()[0]["Movements"].empty());
}

void TransfersListTest::longPressAndTheLastToggleOff() {
    setReceipts(Json::array({voucher("A", "Cash", "1"), voucher("B", "Cash", "2")}));
    QPointer<TransfersList> page = open();
    QVERIFY(card(page, "A")->deleteButton());
    card(page, "A")->longPress();
    QCoreApplication::processEvents();
    QVERIFY(page->selecting());
    QVERIFY(card(page, "A")->isSelected());
    QVERIFY(!card(page, "A")->deleteButton());
    card(page, "A")->tap();
    QCoreApplication::processEvents();
    QVERIFY(!page->selecting());
    page->_selectAllToggle();
    QCoreApplication::processEvents();
    QCOMPARE(page->selected().size(), 2);
    page->_selectAllToggle();
    QCoreApplication::processEvents();
    QVERIFY(!page->selecting());
}

void TransfersListTest::theSearchReadsDigitsHoweverTyped() {
    setReceipts(Json::array({voucher("A", "Cash", "1", "", "1404/02/10"), voucher("B", "Cash", "2", "", "1404/03/10")}));
    QPointer<TransfersList> page = open();
    page->setQuery(QStringLiteral("۱۴۰۴/۰۲"));
    QCOMPARE(shownTags(page), QStringList{QStringLiteral("A")});
    QCOMPARE(page->cards().size(), 1);
}

void TransfersListTest::aNarrowWindowUsesTheFloatingButton() {
    setReceipts(Json::array({voucher("A", "Cash", "1"), voucher("B", "Cash", "2")}));
    QPointer<TransfersList> page = open();
    QVERIFY(page->floatingButton()->isHidden());
    QVERIFY(card(page, "A")->deleteButton());
    screens->window->resize(480, 800);
    QCoreApplication::processEvents();
    QVERIFY(!page->floatingButton()->isHidden());
    // Narrow cards delete through selection only.
    QVERIFY(!card(page, "A")->deleteButton());
    card(page, "A")->longPress();
    QCoreApplication::processEvents();
    QVERIFY(page->floatingButton()->isHidden());
}

void TransfersListTest::ctrlNOpensTheFormOfTheDirection() {
    auto* page = new TransfersList(QStringLiteral("Payment"));
    screens->nav->push(page);
    QCoreApplication::processEvents();
    QTest::keyClick(page->focusWidget() ? page->focusWidget() : page, Qt::Key_N, Qt::ControlModifier);
    auto* form = qobject_cast<NewTransfer*>(screens->nav->top());
    QVERIFY(form);
    QCOMPARE(form->findChild<TextBlock*>(QStringLiteral("title"))->text(), QStringLiteral("پرداختی جدید"));
}

void TransfersListTest::aDeclinedDeletionKeepsTheVoucherAndAnOrphanGoes() {
    Json linked = voucher("X", "Cash", "5");
    linked["hasInvoice"] = true;
    linked["invoiceTag"] = "SEL_404";
    setReceipts(Json::array({linked, voucher("Y", "Cash", "1")}));
    QPointer<TransfersList> page = open();
    QString asked;
    page->confirmer = [&asked](QString, QString message, QString) -> QCoro::Task<bool> {
        asked = message;
        co_return false;
    };
    await(page->_deleteVoucher(viewOf("Y")));
    QCOMPARE(asked, QStringLiteral("رسید نقدی «Y» حذف شود؟ اگر به فاکتوری وصل باشد، از آن فاکتور هم برداشته می‌شود."));
    QCOMPARE(tags().size(), 2);
    // Linked to an invoice the books no longer hold: it goes, and the toast says so.
    page->confirmer = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
    await(page->_deleteVoucher(viewOf("X")));
    QCOMPARE(tags().size(), 1);
    QCOMPARE(GlassToast::current()->message(), Vouchers::orphanDeletedText());
}

void TransfersListTest::ctrlNWorksAfterTheDeletionDialog_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("deleted") << true;
    QTest::newRow("kept") << false;
}

void TransfersListTest::ctrlNWorksAfterTheDeletionDialog() {
    QFETCH(bool, confirmed);
    setReceipts(Json::array({voucher("A", "Cash", "1"), voucher("B", "Cash", "2")}));
    // The program's own question, answered from its buttons.
    auto* page = new TransfersList(QStringLiteral("Receipt"));
    screens->nav->push(page);
    QVERIFY(QTest::qWaitForWindowActive(screens->window.get()));
    QCoreApplication::processEvents();
    QPushButton* remove = card(page, "A")->deleteButton();
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    AppDialogWindow* dialog = nullptr;
    QTRY_VERIFY((dialog = screens->window->findChild<AppDialogWindow*>()));
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialog->findChild<QPushButton*>(confirmed ? QStringLiteral("confirm") : QStringLiteral("cancel"))->click();
    QTRY_COMPARE(tags().size(), confirmed ? 1 : 2);
    QTRY_VERIFY(!screens->window->findChild<AppDialogWindow*>());
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<NewTransfer*>(screens->nav->top()));
}

QTEST_MAIN(TransfersListTest)
#include "TransfersListTest.moc"
