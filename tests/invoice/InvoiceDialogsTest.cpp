// The voucher, VAT and discount dialogs of an invoice, driven through their
// widgets: what each starts with, what it answers or stores, what it refuses,
// and that cancelling leaves the invoice clean.
#include "InvoiceElements.h"
#include "core/AmountText.h"
#include "invoice/ui/FactorDialogs.h"
#include "support/ShownWords.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SwitchToggle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace InvoiceElements;

namespace {
const QColor kDialogsAccent(0xFF00897B);

// Whether a label draws its figure's minus left of the digits after it, in
// the label's own direction.
bool minusStandsLeft(const QLabel* label) {
    const QString text = label->text();
    const qsizetype minus = text.indexOf(QLatin1Char('-'));
    if (minus < 0 || minus + 1 >= text.size()) return false;
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setTextDirection(label->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto middle = [&layout](qsizetype at) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(at), 1);
        return runs.isEmpty() ? qreal(-1) : runs.first().boundingRect().center().x();
    };
    return middle(minus) >= 0 && middle(minus) < middle(minus + 1);
}
const QString kToday = QStringLiteral("1404/12/10");

ReceiptEntry entry(const char* type, const char* price) {
    ReceiptEntry e;
    e.voucherTag = QStringLiteral("V1");
    e.voucherType = QString::fromLatin1(type);
    e.price = QString::fromLatin1(price);
    e.date = QStringLiteral("1404/11/01");
    e.fromBank = QStringLiteral("ملت");
    e.bank = QStringLiteral("ملی");
    e.id = QStringLiteral("123");
    e.note = QStringLiteral("یادداشت پنهان");
    return e;
}
} // namespace

class InvoiceDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { books.start(); }
    void cleanup() {
        QList<QPointer<AppDialogWindow>> open;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<AppDialogWindow*>(w)) open << d;
        for (const QPointer<AppDialogWindow>& d : open) delete d.data();
        books.stop();
    }

    void voucherKindsDecideTheFieldsTheAnswerCarries();
    void voucherArrowsStepThroughTheKindsAroundTheEnds();
    void voucherStartsFromTheEditedEntry();
    void voucherRefusesAnAmountNotAboveZero();
    void voucherAnswersThePriceAsTyped();
    void voucherDeleteAsksAndCancelKeepsTheDialog();
    void voucherCancelAnswersNothing();

    void vatStartsSwitchedOnWithTheRate();
    void vatPreviewAndConfirmations();
    void vatCancelLeavesTheInvoiceClean();
    void vatLabel();

    void discountPercentAndAmountFollowEachOther();
    void discountAboveTheGoodsIsRefused();
    void discountAboveTheGoodsAfterRowDiscountsIsRefused();
    void discountRemoveAndReopen();
    void discountCancelLeavesTheInvoiceClean();

  private:
    PersonsPages books;
    QCoro::Task<std::optional<FactorVoucherAnswer>> voucher(std::optional<ReceiptEntry> e, bool withNote = false) {
        return showFactorVoucherDialog(books.window, kDialogsAccent, kToday, std::move(e), QStringLiteral("IRT"), true,
                                       withNote);
    }
};

void InvoiceDialogsTest::voucherKindsDecideTheFieldsTheAnswerCarries() {
    const struct {
        const char* kind;
        bool fromBankShown;
        bool bankShown;
        const char* idLabel;
        const char* dateLabel;
        const char* fromBank;
        const char* bank;
        const char* id;
    } cases[] = {
        {"Cash", false, false, "", "تاریخ", "", "", ""},
        {"POS", true, true, "شماره تراکنش", "تاریخ", "ملت", "ملی", "77"},
        {"Transfer", true, true, "شماره حواله", "تاریخ", "ملت", "ملی", "77"},
        {"Check", false, true, "شماره چک", "تاریخ سررسید", "", "ملی", "77"},
    };
    for (const auto& c : cases) {
        QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(std::nullopt);
        FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
        QVERIFY(d);
        // Typed under "Transfer", then switched to the case's kind.
        d->setType(QStringLiteral("Transfer"));
        typeText(d->fromBankField(), QStringLiteral("ملت"));
        typeText(d->bankField(), QStringLiteral("ملی"));
        typeText(d->idField(), QStringLiteral("77"));
        typeText(d->priceField(), QStringLiteral("500"));
        QTest::mouseClick(d->kindChips().at(int(FactorVoucherDialog::kinds().indexOf(c.kind))), Qt::LeftButton);
        QCOMPARE(d->type(), QString::fromLatin1(c.kind));
        QCOMPARE(d->window()->focusWidget(), d->kindGroup());
        QCOMPARE(d->fromBankField()->isVisible(), c.fromBankShown);
        QCOMPARE(d->bankField()->isVisible(), c.bankShown);
        if (c.bankShown) QCOMPARE(d->idField()->placeholderText(), QString::fromUtf8(c.idLabel));
        QVERIFY(d->findChildren<QLabel*>().contains(nullptr) == false);
        bool dateLabelShown = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            dateLabelShown = dateLabelShown || (l->isVisible() && l->text() == QString::fromUtf8(c.dateLabel));
        QVERIFY(dateLabelShown);
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        const std::optional<FactorVoucherAnswer> answer = await(std::move(shown));
        QVERIFY(answer);
        QCOMPARE(answer->deleted, false);
        QCOMPARE(answer->voucherType, QString::fromLatin1(c.kind));
        QCOMPARE(answer->date, kToday); // unchanged: the default date
        QCOMPARE(answer->price, QStringLiteral("500"));
        QCOMPARE(answer->fromBank, QString::fromUtf8(c.fromBank));
        QCOMPARE(answer->bank, QString::fromUtf8(c.bank));
        QCOMPARE(answer->id, QString::fromUtf8(c.id));
        QCOMPARE(answer->note, QString());
    }
}

void InvoiceDialogsTest::voucherArrowsStepThroughTheKindsAroundTheEnds() {
    QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(std::nullopt);
    FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
    QVERIFY(d);
    QCOMPARE(d->window()->focusWidget(), d->priceField());
    QCOMPARE(d->type(), QStringLiteral("Cash"));
    const QStringList downs{"POS", "Transfer", "Check", "Cash"};
    for (const QString& expected : downs) {
        QTest::keyClick(d->priceField(), Qt::Key_Down);
        QCOMPARE(d->type(), expected);
        QCOMPARE(d->window()->focusWidget(), d->priceField());
    }
    QTest::keyClick(d->priceField(), Qt::Key_Up);
    QCOMPARE(d->type(), QStringLiteral("Check"));
    // On the kind group: Left and Down go on, Right and Up go back.
    d->kindGroup()->setFocus();
    const struct {
        Qt::Key key;
        const char* kind;
    } keys[] = {{Qt::Key_Left, "Cash"}, {Qt::Key_Down, "POS"}, {Qt::Key_Right, "Cash"}, {Qt::Key_Up, "Check"}};
    for (const auto& k : keys) {
        QTest::keyClick(d->kindGroup(), k.key);
        QCOMPARE(d->type(), QString::fromLatin1(k.kind));
    }
    AppDialog::close(d);
    QVERIFY(!await(std::move(shown)));
}

void InvoiceDialogsTest::voucherStartsFromTheEditedEntry() {
    // An unknown kind opens as cash; an edited voucher keeps its hidden note.
    QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(entry("Cheque?", "2,000"));
    FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
    QVERIFY(d);
    QCOMPARE(d->type(), QStringLiteral("Cash"));
    QCOMPARE(d->date(), QStringLiteral("1404/11/01"));
    QCOMPARE(d->priceField()->text(), QStringLiteral("2,000"));
    QVERIFY(!d->noteField()->isVisible());
    QCOMPARE(d->title(), QStringLiteral("ویرایش دریافت"));
    QCOMPARE(d->submitButton()->text(), QStringLiteral("ذخیره تغییرات"));
    QVERIFY(d->deleteButton());
    QVERIFY(!d->amountWords()->text().isEmpty());
    QTest::keyClick(d->priceField(), Qt::Key_Return);
    const std::optional<FactorVoucherAnswer> answer = await(std::move(shown));
    QVERIFY(answer);
    QCOMPARE(answer->voucherType, QStringLiteral("Cash"));
    QCOMPARE(answer->note, QStringLiteral("یادداشت پنهان"));
    QCOMPARE(answer->fromBank, QString());
    // A new voucher: no delete, the submit names the word.
    QCoro::Task<std::optional<FactorVoucherAnswer>> fresh = voucher(std::nullopt, true);
    d = openDialog<FactorVoucherDialog>();
    QVERIFY(!d->deleteButton());
    QCOMPARE(d->submitButton()->text(), QStringLiteral("ثبت دریافت"));
    QCOMPARE(d->title(), QStringLiteral("نحوه دریافت"));
    QVERIFY(d->noteField()->isVisible());
    AppDialog::close(d);
    QVERIFY(!await(std::move(fresh)));
}

void InvoiceDialogsTest::voucherRefusesAnAmountNotAboveZero() {
    const struct {
        const char* stored;
        const char* typed;
        bool accepted;
    } cases[] = {{"0", "", false}, {"0", "abc", false}, {"0", "0.5", true}, {"12", "", true}};
    for (const auto& c : cases) {
        QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(entry("POS", c.stored));
        FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
        QVERIFY(d);
        if (QByteArray(c.stored) == "0") QCOMPARE(d->priceField()->text(), QString()); // a stored 0 opens empty
        QCOMPARE(d->shownProblem(), QString());
        if (*c.typed) d->priceField()->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        if (c.accepted) {
            QVERIFY(await(std::move(shown)));
            continue;
        }
        QVERIFY(openDialog<FactorVoucherDialog>() == d);
        QCOMPARE(d->shownProblem(), QStringLiteral("مبلغ را وارد کنید."));
        typeText(d->priceField(), QStringLiteral("3"));
        QCOMPARE(d->shownProblem(), QString());
        AppDialog::close(d);
        QVERIFY(!await(std::move(shown)));
    }
}

void InvoiceDialogsTest::voucherAnswersThePriceAsTyped() {
    QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(std::nullopt);
    FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
    typeText(d->priceField(), QStringLiteral("1250000"));
    QCOMPARE(d->priceField()->text(), QStringLiteral("1,250,000"));
    QCOMPARE(d->amount(), 1250000.0);
    QVERIFY(d->amountWords()->text().startsWith(QStringLiteral("یک میلیون")));
    QTest::keyClick(d->priceField(), Qt::Key_Enter);
    const std::optional<FactorVoucherAnswer> answer = await(std::move(shown));
    QVERIFY(answer);
    QCOMPARE(answer->price, QStringLiteral("1,250,000"));
}

void InvoiceDialogsTest::voucherDeleteAsksAndCancelKeepsTheDialog() {
    QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(entry("Transfer", "900"));
    FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
    QVERIFY(d);
    // Delete, then "انصراف" in the question: the dialog stays as it was.
    QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
    QList<AppDialogWindow*> open;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* dw = qobject_cast<AppDialogWindow*>(w); dw && dw->isVisible()) open << dw;
    QCOMPARE(open.size(), 2);
    AppDialogWindow* question = open.last() == AppDialogWindow::around(d) ? open.first() : open.last();
    auto* cancel = question->findChild<QPushButton*>(QStringLiteral("cancel"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!question->isVisible());
    QCOMPARE(openDialog<FactorVoucherDialog>(), d);
    QCOMPARE(d->type(), QStringLiteral("Transfer"));
    QCOMPARE(d->priceField()->text(), QStringLiteral("900"));
    // Delete and confirm: the delete answer.
    QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
    AppDialogWindow* second = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* dw = qobject_cast<AppDialogWindow*>(w); dw && dw->isVisible() && dw != AppDialogWindow::around(d))
            second = dw;
    QVERIFY(second);
    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    const std::optional<FactorVoucherAnswer> answer = await(std::move(shown));
    QVERIFY(answer);
    QCOMPARE(*answer, FactorVoucherAnswer::deleteAnswer());
}

void InvoiceDialogsTest::voucherCancelAnswersNothing() {
    QCoro::Task<std::optional<FactorVoucherAnswer>> shown = voucher(std::nullopt);
    FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
    typeText(d->priceField(), QStringLiteral("10"));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QVERIFY(!await(std::move(shown)));
}

void InvoiceDialogsTest::vatStartsSwitchedOnWithTheRate() {
    const struct {
        bool enabled;
        double stored;
        double shown;
    } cases[] = {{false, 0, 10}, {false, 9, 9}, {true, 7, 7}, {false, -3, 10}};
    for (const auto& c : cases) {
        auto inv = invoice("Sell", {{1, 1000}});
        inv->vatEnabled = c.enabled;
        inv->vatRate = c.stored;
        FactorVatDialog d(*inv, kDialogsAccent);
        QVERIFY(d.enabled());
        QVERIFY(d.switchToggle()->isOn());
        QCOMPARE(d.rate(), c.shown);
        QCOMPARE(d.rateField()->text(), AmountText::formatShown(c.shown));
    }
    // "ثبت" at once turns VAT on at the business's rate.
    auto inv = invoice("Sell", {{1, 1000}});
    inv->vatRate = 0;
    QCoro::Task<bool> shown = showFactorVatDialog(books.window, *inv, kDialogsAccent);
    FactorVatDialog* d = openDialog<FactorVatDialog>();
    QVERIFY(d);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QVERIFY(await(std::move(shown)));
    QVERIFY(inv->vatEnabled);
    QCOMPARE(inv->vatRate, 10.0);
    QVERIFY(inv->dirty());
}

void InvoiceDialogsTest::vatPreviewAndConfirmations() {
    const struct {
        const char* name;
        bool switchOn;
        const char* rateText; // nullptr: unchanged
        int chip;             // -1: none
        const char* vatLabel;
        const char* vat;
        const char* total;
        bool storedOn;
        double storedRate;
    } cases[] = {
        {"default", true, nullptr, -1, "مالیات \u200E۱۰٪", "100", "1,100", true, 10},
        {"off", false, nullptr, -1, "مالیات", "0", "1,000", false, 10},
        {"emptied", true, "", -1, "مالیات \u200E۰٪", "0", "1,000", false, 0},
        {"150", true, "150", -1, "مالیات \u200E۱۵۰٪", "1,500", "2,500", true, 150},
        {"9.5", true, "9.5", -1, "مالیات \u200E۹٫۵٪", "95", "1,095", true, 9.5},
        {"chip 9", true, nullptr, 1, "مالیات \u200E۹٪", "90", "1,090", true, 9},
    };
    for (const auto& c : cases) {
        auto inv = invoice("Sell", {{2, 500}});
        QCoro::Task<bool> shown = showFactorVatDialog(books.window, *inv, kDialogsAccent);
        FactorVatDialog* d = openDialog<FactorVatDialog>();
        QVERIFY2(d, c.name);
        if (!c.switchOn) QTest::mouseClick(d->switchToggle(), Qt::LeftButton);
        QCOMPARE(d->enabled(), c.switchOn);
        QCOMPARE(d->rateRow()->isEnabled(), c.switchOn); // faded and out of reach while off
        if (c.rateText) retype(d->rateField(), QString::fromLatin1(c.rateText));
        if (c.chip >= 0) {
            QTest::mouseClick(d->rateChips().at(c.chip), Qt::LeftButton);
            QCOMPARE(d->rateField()->text(), QStringLiteral("۹"));
        }
        QCOMPARE(d->taxableText(), QStringLiteral("۱,۰۰۰"));
        QCOMPARE(d->vatLabelText(), QString::fromUtf8(c.vatLabel));
        QCOMPARE(d->vatText(), AmountText::localizeFigure(QString::fromLatin1(c.vat)));
        QCOMPARE(d->totalText(), AmountText::localizeFigure(QString::fromLatin1(c.total)));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QVERIFY2(await(std::move(shown)), c.name);
        QCOMPARE(inv->vatEnabled, c.storedOn);
        QCOMPARE(inv->vatRate, c.storedRate);
    }
    // Typing 9 selects the chip of 9; expenses bring their note.
    auto inv = invoice("Sell", {{1, 100}});
    FactorVatDialog d(*inv, kDialogsAccent);
    QVERIFY(d.expencesNote()->isHidden());
    retype(d.rateField(), QStringLiteral("9"));
    QVERIFY(d.rateChips().at(1)->isChecked());
    QVERIFY(!d.rateChips().at(0)->isChecked());
    inv->addExpence(QStringLiteral("حمل"), QStringLiteral("E1"), 50);
    FactorVatDialog withExpences(*inv, kDialogsAccent);
    QVERIFY(!withExpences.expencesNote()->isHidden());
    // A discount beyond the rows: nothing taxable.
    inv->lastTimeDiscount = 500;
    FactorVatDialog over(*inv, kDialogsAccent);
    QCOMPARE(over.taxableText(), QStringLiteral("۰"));
    QCOMPARE(over.vatText(), QStringLiteral("۰"));
}

void InvoiceDialogsTest::vatCancelLeavesTheInvoiceClean() {
    auto inv = invoice("Sell", {{1, 1000}});
    inv->vatRate = 0;
    QCoro::Task<bool> shown = showFactorVatDialog(books.window, *inv, kDialogsAccent);
    FactorVatDialog* d = openDialog<FactorVatDialog>();
    retype(d->rateField(), QStringLiteral("9"));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QVERIFY(!await(std::move(shown)));
    QVERIFY(!inv->dirty());
    QCOMPARE(inv->vatRate, 0.0);
    QVERIFY(!inv->vatEnabled);
}

void InvoiceDialogsTest::vatLabel() {
    auto inv = invoice("Sell", {});
    inv->vatEnabled = false;
    QCOMPARE(factorVatLabel(*inv), QStringLiteral("مالیات"));
    inv->vatEnabled = true;
    inv->vatRate = 9;
    QCOMPARE(factorVatLabel(*inv), QStringLiteral("ارزش افزوده \u200E۹٪"));
    inv->vatRate = 9.5;
    QCOMPARE(factorVatLabel(*inv), QStringLiteral("ارزش افزوده \u200E۹٫۵٪"));
}

void InvoiceDialogsTest::discountPercentAndAmountFollowEachOther() {
    auto inv = invoice("Sell", {{1, 1234}});
    QCoro::Task<bool> shown = showFactorDiscountDialog(books.window, *inv, kDialogsAccent);
    FactorDiscountDialog* d = openDialog<FactorDiscountDialog>();
    QVERIFY(d);
    QCOMPARE(d->base(), 1234.0);
    QVERIFY(!d->removeButton());
    // 7 % of 1,234: exact, not rounded to the money step; the percent field
    // keeps what was typed, and both fields read as the figures shown.
    typeText(d->percentField(), QStringLiteral("7"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("۸۶٫۳۸"));
    QCOMPARE(d->percentField()->text(), QStringLiteral("۷"));
    QCOMPARE(d->afterText(), QStringLiteral("۱,۱۴۷٫۶۲"));
    // Typing an amount: the percent follows; the amount field keeps its text and caret.
    retype(d->amountField(), QStringLiteral("617"));
    QCOMPARE(d->percentField()->text(), QStringLiteral("۵۰"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("۶۱۷"));
    QCOMPARE(d->amountField()->cursorPosition(), 3);
    // The figures the dialog writes show the Persian decimal separator.
    retype(d->amountField(), QStringLiteral("72.56"));
    QCOMPARE(d->afterText(), QStringLiteral("۱,۱۶۱٫۴۴"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("۷۲٫۵۶"));
    QCOMPARE(d->percentField()->text(), QStringLiteral("۵٫۸۸"));
    for (const QString& text : ShownWords::textsOf(d))
        QCOMPARE(ShownWords::pointedDecimalsIn(text, true), QStringList());
    for (const QLineEdit* field : {d->amountField(), d->percentField()})
        QCOMPARE(ShownWords::pointedDecimalsIn(field->text(), true), QStringList());
    // Clearing either field clears the other.
    retype(d->amountField(), QString());
    QCOMPARE(d->percentField()->text(), QString());
    typeText(d->percentField(), QStringLiteral("10"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("۱۲۳٫۴"));
    retype(d->percentField(), QString());
    QCOMPARE(d->amountField()->text(), QString());
    // A quick chip sets both.
    QTest::mouseClick(d->percentChips().at(0), Qt::LeftButton);
    QCOMPARE(d->percentField()->text(), QStringLiteral("۵"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("۶۱٫۷"));
    retype(d->percentField(), QStringLiteral("7"));
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QVERIFY(await(std::move(shown)));
    QCOMPARE(inv->lastTimeDiscount, 86.38);
    QVERIFY(inv->dirty());

    // No goods: any amount is 0 %, any percent gives 0.
    auto empty = invoice("Sell", {});
    FactorDiscountDialog none(*empty, kDialogsAccent);
    typeText(none.amountField(), QStringLiteral("5"));
    QCOMPARE(none.percentField()->text(), QStringLiteral("۰"));
    retype(none.percentField(), QStringLiteral("5"));
    QCOMPARE(none.amountField()->text(), QString());
}

void InvoiceDialogsTest::discountAboveTheGoodsAfterRowDiscountsIsRefused() {
    // 10 × 100 with a row discount of 900: the goods come to 100.
    for (const auto& [typed, refused] : {std::pair{"500", true}, std::pair{"100", false}}) {
        auto inv = invoice("Sell", {{10, 100}});
        inv->items[0].discount = 900;
        inv->recalculate(0);
        QCoro::Task<bool> shown = showFactorDiscountDialog(books.window, *inv, kDialogsAccent);
        FactorDiscountDialog* d = openDialog<FactorDiscountDialog>();
        QVERIFY(d);
        typeText(d->amountField(), QString::fromLatin1(typed));
        QCOMPARE(!d->refusal().isEmpty(), refused);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        if (refused) {
            QCOMPARE(openDialog<FactorDiscountDialog>(), d);
            AppDialog::close(d);
            QVERIFY(!await(std::move(shown)));
            QCOMPARE(inv->lastTimeDiscount, 0.0);
        } else {
            QVERIFY(await(std::move(shown)));
            QCOMPARE(inv->factorFinalAmount(), 0.0);
        }
    }
}

void InvoiceDialogsTest::discountAboveTheGoodsIsRefused() {
    const struct {
        const char* name;
        const char* percent; // typed into the percent field, or nullptr
        const char* amount;  // typed into the amount field, or nullptr
        bool refused;
    } cases[] = {
        {"percent 120", "120", nullptr, true},   {"percent 100", "100", nullptr, false},
        {"amount above", nullptr, "1001", true}, {"amount equal", nullptr, "1000", false},
        {"amount 0.5", nullptr, "0.5", false},
    };
    for (const auto& c : cases) {
        auto inv = invoice("Sell", {{2, 500}});
        QCoro::Task<bool> shown = showFactorDiscountDialog(books.window, *inv, kDialogsAccent);
        FactorDiscountDialog* d = openDialog<FactorDiscountDialog>();
        QVERIFY2(d, c.name);
        if (c.percent) typeText(d->percentField(), QString::fromLatin1(c.percent));
        if (c.amount) typeText(d->amountField(), QString::fromLatin1(c.amount));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        if (c.refused) {
            QCOMPARE(openDialog<FactorDiscountDialog>(), d);
            QVERIFY2(!d->refusal().isEmpty(), c.name);
            QVERIFY(d->refusalLabel()->isVisible());
            QVERIFY(!d->confirmButton()->isEnabled());
            d->confirm(); // refused even when asked directly
            QCOMPARE(openDialog<FactorDiscountDialog>(), d);
            AppDialog::close(d);
            QVERIFY(!await(std::move(shown)));
            QCOMPARE(inv->lastTimeDiscount, 0.0);
            QVERIFY(!inv->dirty());
        } else {
            QVERIFY2(await(std::move(shown)), c.name);
            QVERIFY(inv->lastTimeDiscount <= 1000);
        }
    }
    // A record stored with a larger discount still opens as it is.
    auto inv = invoice("Sell", {{2, 500}});
    inv->lastTimeDiscount = 1500;
    FactorDiscountDialog d(*inv, kDialogsAccent);
    QCOMPARE(d.amountField()->text(), QStringLiteral("۱,۵۰۰"));
    QCOMPARE(d.percentField()->text(), QStringLiteral("۱۵۰"));
    QCOMPARE(d.afterText(), QStringLiteral("\u200E-۵۰۰"));
    QVERIFY(minusStandsLeft(d.afterLabel()));
    // Without the mark the same line would put it on the digits' right.
    d.afterLabel()->setText(QStringLiteral("-۵۰۰"));
    QVERIFY(!minusStandsLeft(d.afterLabel()));
    QVERIFY(!d.refusal().isEmpty());
    QVERIFY(d.removeButton()->isEnabled()); // taking it away stays possible
}

void InvoiceDialogsTest::discountRemoveAndReopen() {
    auto inv = invoice("Sell", {{4, 250}});
    inv->lastTimeDiscount = 100;
    QCoro::Task<bool> shown = showFactorDiscountDialog(books.window, *inv, kDialogsAccent);
    FactorDiscountDialog* d = openDialog<FactorDiscountDialog>();
    QCOMPARE(d->amountField()->text(), QStringLiteral("۱۰۰"));
    QCOMPARE(d->percentField()->text(), QStringLiteral("۱۰"));
    QVERIFY(d->removeButton());
    QTest::mouseClick(d->removeButton(), Qt::LeftButton);
    QVERIFY(await(std::move(shown)));
    QCOMPARE(inv->lastTimeDiscount, 0.0);
    QVERIFY(inv->dirty());
}

void InvoiceDialogsTest::discountCancelLeavesTheInvoiceClean() {
    auto inv = invoice("Sell", {{4, 250}});
    inv->lastTimeDiscount = 100;
    for (const bool byEscape : {false, true}) {
        QCoro::Task<bool> shown = showFactorDiscountDialog(books.window, *inv, kDialogsAccent);
        FactorDiscountDialog* d = openDialog<FactorDiscountDialog>();
        retype(d->amountField(), QStringLiteral("300"));
        if (byEscape) QTest::keyClick(AppDialogWindow::around(d), Qt::Key_Escape);
        else QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QVERIFY(!await(std::move(shown)));
        QCOMPARE(inv->lastTimeDiscount, 100.0);
        QVERIFY(!inv->dirty());
    }
}

QTEST_MAIN(InvoiceDialogsTest)
#include "InvoiceDialogsTest.moc"
