// The deletion question through its real dialog: what it lists, the
// vouchers decision it answers, the warning about an open tab with changes,
// and a cancel or dismissal that answers nothing.
#include "accounting/ui/AccInvoiceDeleteDialog.h"

#include "../accounts/AccountScreens.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

using namespace Accounting;

class AccInvoiceDeleteDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() {
        QList<QPointer<AppDialogWindow>> open;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<AppDialogWindow*>(w)) open << d;
        for (const QPointer<AppDialogWindow>& d : open) delete d.data();
        screens.reset();
    }

    void answersTable();
    void listsWhatItUndoes();
    void theBodyReadsFromTheRightWithoutScrollbars();

  private:
    std::unique_ptr<AccountScreens> screens;

    static Json invoice(bool rows, bool vouchers) {
        Json record = Json::object({{"Tag", "F1"}, {"ID", 7}, {"BuyerName", "رضا"}});
        record["Items"] = rows ? Json::array({Json::object({{"Product", "قند"}, {"Quantity", 2}, {"Final Price", 5000}})})
                               : Json::array();
        record["Vouchers"] = vouchers ? Json::array({Json::object({{"voucherTag", "R1"}, {"voucherType", "Check"},
                                                                   {"price", "1,000"}, {"bank", "ملت"}})})
                                      : Json::array();
        return record;
    }
    static DeleteFactorBody* openBody() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* body = qobject_cast<DeleteFactorBody*>(w); body && body->isVisible()) return body;
        return nullptr;
    }
    static QPushButton* button(const char* name) {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->objectName() == QLatin1String(name))
                return b;
        return nullptr;
    }
};

void AccInvoiceDeleteDialogTest::answersTable() {
    const struct {
        const char* name;
        const char* chip;   // pressed before the button, or nullptr
        const char* action; // "delete", "cancel" or nullptr for Escape
        std::optional<bool> answer;
    } cases[] = {
        {"delete as offered", nullptr, "delete", true},
        {"keep chosen", "keepVouchers", "delete", false},
        {"keep, then delete again", "keepVouchers|deleteVouchers", "delete", true},
        {"cancel", "keepVouchers", "cancel", std::nullopt},
        {"escape", nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        QCoro::Task<std::optional<bool>> shown =
            _showDeleteFactorDialog(screens->window.get(), QStringLiteral("AccSell"), invoice(true, true), false);
        QCoreApplication::processEvents();
        QVERIFY(openBody());
        DeleteFactorBody* body = openBody();
        QVERIFY(!body->unsavedWarning()->isVisible());
        if (c.chip)
            for (const QString& chip : QString::fromLatin1(c.chip).split(QLatin1Char('|')))
                QTest::mouseClick(button(chip.toLatin1().constData()), Qt::LeftButton);
        if (c.action) QTest::mouseClick(button(c.action), Qt::LeftButton);
        else QTest::keyClick(body->window(), Qt::Key_Escape);
        const std::optional<bool> answer = await(std::move(shown));
        QVERIFY2(answer == c.answer, c.name);
    }
}

void AccInvoiceDeleteDialogTest::listsWhatItUndoes() {
    const struct {
        bool rows, vouchers, dirty;
        bool chips;
        bool emptyText;
    } cases[] = {
        {true, true, true, true, false},
        {true, false, false, false, false},
        {false, false, false, false, true},
    };
    for (const auto& c : cases) {
        DeleteFactorBody body(QStringLiteral("AccBuy"), invoice(c.rows, c.vouchers), c.dirty);
        body.show();
        QCOMPARE(body.unsavedWarning()->isVisible(), c.dirty);
        QCOMPARE(body.deleteChip() != nullptr, c.chips);
        QStringList texts;
        for (QLabel* l : body.findChildren<QLabel*>()) texts << l->text();
        QCOMPARE(texts.contains(QStringLiteral("این فاکتور آیتم یا رسیدی ندارد.")), c.emptyText);
        QCOMPARE(texts.contains(QStringLiteral("کالاها / خدمات")), c.rows);
        // A buy invoice's vouchers are payments.
        QCOMPARE(texts.contains(QStringLiteral("رسیدهای پرداختی")), c.vouchers);
        if (c.chips) {
            QVERIFY(body.deleteChip()->isChecked());
            body.keepChip()->click();
            QVERIFY(!body.deleteVouchers());
            QVERIFY(body.decisionNote()->text().contains(QStringLiteral("لینک به فاکتور قطع")));
        }
    }
    QCOMPARE(deleteFactorTitle(invoice(false, false)), QStringLiteral("حذف فاکتور #7 — رضا"));
}

void AccInvoiceDeleteDialogTest::theBodyReadsFromTheRightWithoutScrollbars() {
    QCoro::Task<std::optional<bool>> shown =
        _showDeleteFactorDialog(screens->window.get(), QStringLiteral("AccSell"), invoice(true, true), true);
    QCoreApplication::processEvents();
    DeleteFactorBody* body = openBody();
    QVERIFY(body);
    const QList<QLabel*> labels = body->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    for (QLabel* l : labels)
        QVERIFY2(QStyle::visualAlignment(l->layoutDirection(), l->alignment()) & Qt::AlignRight, qPrintable(l->text()));
    for (QScrollBar* bar : body->window()->findChildren<QScrollBar*>())
        QVERIFY2(!bar->isVisible(), bar->orientation() == Qt::Horizontal ? "horizontal" : "vertical");
    QTest::keyClick(body->window(), Qt::Key_Escape);
    QVERIFY(!await(std::move(shown)).has_value());
}

QTEST_MAIN(AccInvoiceDeleteDialogTest)
#include "AccInvoiceDeleteDialogTest.moc"
