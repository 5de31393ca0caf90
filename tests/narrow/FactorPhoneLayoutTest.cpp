#include "FakePhoneHost.h"
#include "core/Units.h"
#include "narrow/PhoneLayout.h"
#include "narrow/PhoneSheet.h"
#include "support/Await.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace {
void settleLayout() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // What the event loop deletes later: retired contents, closed sheets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::unique_ptr<FakePhoneHost> shownHost(FakePhoneHost::Members members = {}) {
    auto host = std::make_unique<FakePhoneHost>(std::move(members));
    host->resize(420, 800);
    host->show();
    QApplication::setActiveWindow(host.get());
    host->layout->redraw();
    settleLayout();
    return host;
}

// The full text of a label, elided or not.
QString textOf(QWidget* root, const QString& name) {
    QLabel* label = root->findChild<QLabel*>(name);
    if (!label) return QStringLiteral("<none>");
    const QVariant full = label->property("fullText");
    return full.isValid() ? full.toString() : label->text();
}

QStringList labelTexts(QWidget* root, const QString& name) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

AppDialogWindow* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<AppDialogWindow*>(w); d && d->isVisible()) return d;
    return nullptr;
}

void answer(bool yes) {
    settleLayout();
    AppDialogWindow* dialog = openDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(yes ? QStringLiteral("confirm") : QStringLiteral("cancel")),
                      Qt::LeftButton);
    settleLayout();
}

PhoneSwipeCard* rowCard(FakePhoneHost& host, int index) {
    return host.layout->body()->findChildren<PhoneSwipeCard*>().value(index);
}

PhoneSheet* topSheet(QWidget* host) { return PhoneSheet::openOver(host->window()).value(0); }

// A started task that runs on by itself.
std::shared_ptr<bool> launch(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), done);
    return done;
}

ReceiptEntry voucher(const char* price) {
    ReceiptEntry entry;
    entry.voucherType = QStringLiteral("Cash");
    entry.price = QString::fromLatin1(price);
    return entry;
}
} // namespace

class FactorPhoneLayoutTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() {
        KeyboardInset::setForTests(std::nullopt);
        settleLayout();
    }

    void appBarTitleDateAndMenu() {
        auto host = shownHost();
        QWidget* bar = host->layout->appBar();
        QCOMPARE(textOf(bar, QStringLiteral("phoneTitle")), QStringLiteral("فاکتور فروش  12"));
        QCOMPARE(textOf(bar, QStringLiteral("phoneDateLine")), QStringLiteral("1403/12/11  ·  09:05"));
        QCOMPARE(FactorPhoneLayout::_fmtTime(host->moment), QStringLiteral("09:05:00"));

        std::unique_ptr<QMenu> menu(host->layout->phoneMenu(nullptr));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("تاریخ و ساعت"));
        menu->actions()[0]->trigger();
        QCOMPARE(host->pdfs, 1);

        // A return invoice with a warehouse: the extra entry, and the warehouse
        // in the date line and in the details entry.
        int picks = 0;
        FakePhoneHost::Members returns;
        returns.mode = QStringLiteral("AccSellReturn");
        returns.title = QStringLiteral("برگشت از فروش");
        returns.warehouseName = QStringLiteral("انبار مرکزی");
        returns.extra = PhoneFactorAction{0xE145, QStringLiteral("از فاکتور مرجع"), [&picks] { ++picks; }};
        auto other = shownHost(returns);
        QCOMPARE(textOf(other->layout->appBar(), QStringLiteral("phoneDateLine")),
                 QStringLiteral("1403/12/11  ·  09:05  ·  انبار مرکزی"));
        std::unique_ptr<QMenu> three(other->layout->phoneMenu(nullptr));
        QCOMPARE(three->actions().size(), 3);
        QCOMPARE(three->actions()[1]->text(), QStringLiteral("تاریخ، ساعت و انبار"));
        QCOMPARE(three->actions()[2]->text(), QStringLiteral("از فاکتور مرجع"));
        QCOMPARE(three->actions()[2]->data().toString(), QStringLiteral("extra"));
        // An action gone by the time it is chosen does nothing.
        other->m.extra.reset();
        three->actions()[2]->trigger();
        QCOMPARE(picks, 0);
    }

    void detailsSheetAndReference() {
        FakePhoneHost::Members buy;
        buy.mode = QStringLiteral("AccBuy");
        buy.hasReference = true;
        auto host = shownHost(buy);
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneDetailsSheet());
        PhoneSheet* sheet = topSheet(host.get());
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("مشخصات فاکتور"));
        QCOMPARE(textOf(sheet, QStringLiteral("phoneTimeText")), QStringLiteral("09:05:00"));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("invoice-date-phone")));
        auto* reference = sheet->findChild<QLineEdit*>(QStringLiteral("phoneReference"));
        QVERIFY(reference);
        QVERIFY(!host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"))->isEnabled());
        QTest::keyClicks(reference, QStringLiteral("7"));
        settleLayout();
        QCOMPARE(host->ctrl.referenceIdText, QStringLiteral("7"));
        QVERIFY(host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"))->isEnabled());
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("phoneTimeLine")), Qt::LeftButton);
        QCOMPARE(host->times, 1);
        topSheet(host.get())->dismiss();
        settleLayout();
        QVERIFY(*done);

        // Sell side: no reference number.
        auto sell = shownHost();
        done = launch(sell->layout->_showPhoneDetailsSheet());
        QVERIFY(!topSheet(sell.get())->findChild<QLineEdit*>(QStringLiteral("phoneReference")));
        topSheet(sell.get())->dismiss();
        settleLayout();
    }

    void rowCardLines_data() {
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("detail");
        QTest::newRow("discount") << 5000.0 << QStringLiteral("2 کیلوگرم × 150,000  ·  تخفیف 5,000");
        QTest::newRow("none") << 0.0 << QStringLiteral("2 کیلوگرم × 150,000");
    }
    void rowCardLines() {
        QFETCH(double, discount);
        QFETCH(QString, detail);
        auto host = shownHost();
        host->addRow(QStringLiteral("Bolt"), 2, 150000, discount, QStringLiteral("KG"));
        host->layout->redraw();
        PhoneSwipeCard* card = rowCard(*host, 0);
        QVERIFY(card);
        QCOMPARE(textOf(card, QStringLiteral("phoneRowTitle")), QStringLiteral("Bolt"));
        QString expected = detail;
        expected.replace(QStringLiteral("کیلوگرم"), Database::unitLabel(QStringLiteral("KG")));
        QCOMPARE(textOf(card, QStringLiteral("phoneRowDetail")), expected);
    }

    void rowPlaceholders_data() {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("catalogue") << true << QStringLiteral("کالا را انتخاب کنید");
        QTest::newRow("typed") << false << QStringLiteral("نام کالا را بنویسید");
    }
    void rowPlaceholders() {
        QFETCH(bool, catalogue);
        QFETCH(QString, placeholder);
        FakePhoneHost::Members members;
        members.linksCatalogue = catalogue;
        auto host = shownHost(members);
        host->ctrl.addItem();
        host->layout->redraw();
        QCOMPARE(textOf(rowCard(*host, 0), QStringLiteral("phoneRowTitle")), placeholder);
        QVERIFY(!rowCard(*host, 0)->findChild<QLabel*>(QStringLiteral("phoneRowDetail")));
    }

    void stockTonesComeFromTheStoredResult() {
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 10);
        host->addRow(QStringLiteral("B"), 1, 10);
        host->addRow(QStringLiteral("C"), 1, 10);
        StockCheckResult out;
        out.outOfStock = true;
        StockCheckResult low;
        low.lowStock = true;
        low.available = 3;
        low.warehouseName = QStringLiteral("W");
        host->ctrl.stockResults[host->ctrl.items[0].tag] = out;
        host->ctrl.stockResults[host->ctrl.items[1].tag] = low;
        host->ctrl.stockResults[host->ctrl.items[2].tag] = std::nullopt;
        host->layout->redraw();
        const LedgerTones tones = LedgerTones::of();
        auto toneOf = [&](int i) { return rowCard(*host, i)->findChild<PhoneCard*>()->tone(); };
        QCOMPARE(toneOf(0), std::optional<QColor>(tones.outflow()));
        QCOMPARE(textOf(rowCard(*host, 0), QStringLiteral("phoneRowStock")), QStringLiteral("اتمام موجودی"));
        QCOMPARE(toneOf(1), std::optional<QColor>(tones.warning()));
        QCOMPARE(textOf(rowCard(*host, 1), QStringLiteral("phoneRowStock")), QStringLiteral("موجودی 3 · W"));
        QCOMPARE(toneOf(2), std::nullopt);
        QVERIFY(!rowCard(*host, 2)->findChild<QLabel*>(QStringLiteral("phoneRowStock")));
    }

    void swipeAsksBeforeRemoving_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("left, cancel") << -1 << false;
        QTest::newRow("right, cancel") << 1 << false;
        QTest::newRow("left, delete") << -1 << true;
        QTest::newRow("right, delete") << 1 << true;
    }
    void swipeAsksBeforeRemoving() {
        QFETCH(int, direction);
        QFETCH(bool, confirm);
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 10);
        host->addRow(QStringLiteral("B"), 1, 20);
        host->layout->redraw();
        PhoneSwipeCard* card = rowCard(*host, 1);
        QCoro::Task<bool> swiped = card->swipe(direction);
        settleLayout();
        auto* background = card->findChild<QWidget*>(QStringLiteral("phoneDeleteBackground"));
        QVERIFY(background);
        QCOMPARE(background->property("side").toInt(), int(direction < 0 ? Qt::AlignRight : Qt::AlignLeft));
        answer(confirm);
        QCOMPARE(await(std::move(swiped)), confirm);
        QCOMPARE(int(host->ctrl.items.size()), confirm ? 1 : 2);
        QCOMPARE(host->removed, confirm ? std::vector<int>{1} : std::vector<int>{});
        if (!confirm) QCOMPARE(card->card()->x(), 0);
    }

    // Dragging a card past two fifths of its width asks; a short drag slides
    // back and is not a tap.
    void draggingACard() {
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 10);
        host->layout->redraw();
        PhoneSwipeCard* card = rowCard(*host, 0);
        QWidget* face = card->card();
        const int y = face->height() / 3;
        QTest::mousePress(face, Qt::LeftButton, {}, QPoint(300, y));
        QTest::mouseMove(face, QPoint(260, y));
        QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(260, y));
        settleLayout();
        QVERIFY(!openDialog());
        QVERIFY(PhoneSheet::openOver(host.get()).isEmpty()); // not a tap
        QCOMPARE(face->x(), 0);
        QTest::mousePress(face, Qt::LeftButton, {}, QPoint(380, y));
        QTest::mouseMove(face, QPoint(250, y));
        QTest::mouseMove(face, QPoint(120, y));
        QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(120, y));
        answer(true);
        QVERIFY(host->ctrl.items.empty());
    }

    void confirmationText() {
        auto host = shownHost();
        QCoro::Task<bool> asked = host->layout->_confirmPhoneDelete(QStringLiteral("   "));
        settleLayout();
        QVERIFY(openDialog());
        bool found = false;
        for (TextBlock* block : openDialog()->findChildren<TextBlock*>())
            found = found || block->text() == QStringLiteral("این ردیف حذف شود؟");
        QVERIFY(found);
        answer(false);
        QVERIFY(!await(std::move(asked)));
    }

    void rowSheetOpensOnTheTappedCard() {
        auto host = shownHost();
        for (const char* name : {"A", "B", "C"}) host->addRow(QString::fromLatin1(name), 1, 10);
        host->layout->redraw();
        QTest::mouseClick(rowCard(*host, 2)->card(), Qt::LeftButton, {}, QPoint(40, 20));
        settleLayout();
        PhoneSheet* sheet = topSheet(host.get());
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("ردیف 3"));
        QCOMPARE(sheet->trailing()->toolTip(), QStringLiteral("حذف ردیف"));
        QCOMPARE(sheet->contents()->findChild<QLineEdit*>(QStringLiteral("goods"))->text(), QStringLiteral("C"));
        QCOMPARE(host->layout->state().phoneOpenSheets(), 1);
        sheet->dismiss();
        settleLayout();
        QCOMPARE(int(host->ctrl.items.size()), 3);
    }

    // A row added and closed at once goes again; the invoice stays changed.
    void anAddedRowClosedAtOnceDisappears() {
        auto host = shownHost();
        host->layout->_phoneAddItem();
        settleLayout();
        QCOMPARE(int(host->ctrl.items.size()), 1);
        PhoneSheet* sheet = topSheet(host.get());
        QVERIFY(sheet);
        sheet->dismiss();
        settleLayout();
        QVERIFY(host->ctrl.items.empty());
        QCOMPARE(host->removed, std::vector<int>{0});
        QVERIFY(host->ctrl.dirty());
        QVERIFY(host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"))->isEnabled());
    }

    void aPriceOnlyRowStays() {
        auto host = shownHost();
        host->layout->_phoneAddItem();
        settleLayout();
        PhoneSheet* sheet = topSheet(host.get());
        QTest::keyClicks(sheet->contents()->findChild<QLineEdit*>(QStringLiteral("price")), QStringLiteral("500"));
        sheet->dismiss();
        settleLayout();
        QCOMPARE(int(host->ctrl.items.size()), 1);
        QCOMPARE(host->ctrl.items[0].price, 500.0);
    }

    void aRowRemovedWhileItsSheetIsOpen() {
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 10);
        host->addRow(QStringLiteral("B"), 1, 10);
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneItemSheet(1));
        PhoneSheet* sheet = topSheet(host.get());
        host->ctrl.removeItem(1);
        host->layout->redraw();
        settleLayout();
        QVERIFY(!sheet->contents()->findChild<QLineEdit*>());
        QVERIFY(sheet->trailing());
        sheet->dismiss();
        settleLayout();
        QVERIFY(*done);
        QVERIFY(host->removed.empty());
        QCOMPARE(int(host->ctrl.items.size()), 1);
    }

    void theSheetsDeleteButton() {
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 10);
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneItemSheet(0));
        PhoneSheet* sheet = topSheet(host.get());
        QTest::mouseClick(qobject_cast<QToolButton*>(sheet->trailing()), Qt::LeftButton);
        answer(false);
        QVERIFY(!*done);
        QCOMPARE(topSheet(host.get()), sheet);
        QTest::mouseClick(qobject_cast<QToolButton*>(sheet->trailing()), Qt::LeftButton);
        answer(true);
        QVERIFY(*done);
        QVERIFY(host->ctrl.items.empty());
        QCOMPARE(host->removed, std::vector<int>{0});
    }

    void theSheetFollowsThePage() {
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 2, 10);
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneItemSheet(0));
        PhoneSheet* sheet = topSheet(host.get());
        QCOMPARE(textOf(sheet, QStringLiteral("phoneRowFinal")), QStringLiteral("مبلغ نهایی  20"));
        auto* quantity = sheet->contents()->findChild<QLineEdit*>(QStringLiteral("quantity"));
        quantity->setFocus();
        quantity->end(false);
        QTest::keyClicks(quantity, QStringLiteral("0"));
        host->layout->redraw(); // the page redraws after the edit
        settleLayout();
        QCOMPARE(textOf(sheet, QStringLiteral("phoneRowFinal")), QStringLiteral("مبلغ نهایی  200"));
        // The focus stays in the field being typed in.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("quantity"));
        sheet->dismiss();
        settleLayout();
    }

    void remainingAmountTones_data() {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("tone");
        QTest::newRow("settled") << "1250000" << "0" << "inflow";
        QTest::newRow("to receive") << "0" << "1,250,000" << "outflow";
        QTest::newRow("overpaid") << "1250500" << "500" << "warning";
    }
    void remainingAmountTones() {
        QFETCH(QString, paid);
        QFETCH(QString, figure);
        QFETCH(QString, tone);
        auto host = shownHost();
        host->addRow(QStringLiteral("A"), 1, 1250000);
        host->ctrl.vouchers.push_back(voucher(paid.toLatin1().constData()));
        host->layout->redraw();
        QLabel* shown = host->layout->totalsBar()->findChild<QLabel*>(QStringLiteral("phoneTotalsFigure"));
        QCOMPARE(shown->text(), figure);
        const LedgerTones tones = LedgerTones::of();
        const QColor expected = tone == QLatin1String("inflow")    ? tones.inflow()
                                : tone == QLatin1String("outflow") ? tones.outflow()
                                                                   : tones.warning();
        QCOMPARE(shown->property("tone").value<QColor>(), expected);
        QCOMPARE(textOf(host->layout->totalsBar(), QStringLiteral("phoneTotalsLabel")),
                 QStringLiteral("مبلغ باقیمانده"));
    }

    void breakdownRows_data() {
        QTest::addColumn<bool>("takesMoney");
        QTest::addColumn<bool>("vat");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("signs");
        QTest::newRow("plain") << true << false
                               << QStringList{"جمع کل", "قیمت نهایی", "مبلغ دریافتی"} << QStringList{"", "", "-"};
        QTest::newRow("pre-invoice") << false << false << QStringList{"جمع کل", "قیمت نهایی"}
                                     << QStringList{"", ""};
        QTest::newRow("vat 9") << true << true
                               << QStringList{"جمع کل", "ارزش افزوده \u200E۹٪",
                                              "قیمت نهایی", "مبلغ دریافتی"}
                               << QStringList{"", "+", "", "-"};
    }
    void breakdownRows() {
        QFETCH(bool, takesMoney);
        QFETCH(bool, vat);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, signs);
        FakePhoneHost::Members members;
        members.takesMoney = takesMoney;
        auto host = shownHost(members);
        host->addRow(QStringLiteral("A"), 1, 1000);
        host->ctrl.vouchers.push_back(voucher("100"));
        if (vat) host->ctrl.setVat(true, 9);
        host->layout->redraw();
        QVERIFY(host->layout->totalsBar()->findChildren<QWidget*>(QStringLiteral("phoneBreakdownRow")).isEmpty());
        QTest::mouseClick(host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneTotalsToggle")),
                          Qt::LeftButton);
        settleLayout();
        QVERIFY(host->layout->state().phoneTotalsExpanded);
        QStringList shownLabels, shownSigns;
        for (QWidget* row : host->layout->totalsBar()->findChildren<QWidget*>(QStringLiteral("phoneBreakdownRow"))) {
            shownLabels << row->property("label").toString();
            QLabel* figure = row->findChild<QLabel*>(QStringLiteral("figure"));
            const QString sign = figure->property("sign").toString();
            shownSigns << sign;
            if (sign.isEmpty()) continue;
            // Laid out as the label lays it out, right to left: the sign
            // stands at the number's left end, as a signed amount's sign does
            // everywhere, never after its last digit.
            const QString text = figure->text();
            const qsizetype at = text.indexOf(sign);
            QVERIFY(at >= 0);
            QTextLayout laid(text, figure->font());
            QTextOption option;
            option.setTextDirection(figure->layoutDirection());
            laid.setTextOption(option);
            laid.beginLayout();
            QTextLine line = laid.createLine();
            line.setLineWidth(10000);
            laid.endLayout();
            // Inside a left-to-right run the cursor before a digit is its
            // left edge: the first digit starts where the sign ends.
            const qsizetype digit = at + 1;
            QVERIFY(digit < text.size() && text.at(digit).isDigit());
            QVERIFY2(line.cursorToX(int(digit)) >= QFontMetricsF(figure->font()).horizontalAdvance(sign) * 0.5,
                     qPrintable(text));
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownSigns, signs);
        if (!takesMoney)
            QCOMPARE(textOf(host->layout->totalsBar(), QStringLiteral("phoneTotalsLabel")), QStringLiteral("مبلغ نهایی"));
    }

    void theBarGivesWayToTheKeyboard() {
        auto host = shownHost();
        KeyboardInset::setForTests(300);
        settleLayout();
        QCOMPARE(host->layout->totalsBar()->objectName(), QStringLiteral("phoneTotalsBarHidden"));
        QCOMPARE(host->layout->totalsBar()->height(), 0);
        // With a sheet open the bar stays.
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneDetailsSheet());
        settleLayout();
        QCOMPARE(host->layout->totalsBar()->objectName(), QStringLiteral("phoneTotalsBar"));
        topSheet(host.get())->dismiss();
        settleLayout();
        QCOMPARE(host->layout->totalsBar()->objectName(), QStringLiteral("phoneTotalsBarHidden"));
        KeyboardInset::setForTests(std::nullopt);
        settleLayout();
        QCOMPARE(host->layout->totalsBar()->objectName(), QStringLiteral("phoneTotalsBar"));
    }

    void saveFollowsTheDirtyFlag() {
        auto host = shownHost();
        auto* save = host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"));
        QVERIFY(!save->isEnabled());
        host->ctrl.markDirty();
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(host->saves, 1);
        QVERIFY(!save->isEnabled());
    }

    void counterpartyBalances_data() {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("outflow");
        QTest::newRow("debtor") << 1500000.0 << "بدهکار" << "1,500,000" << true;
        QTest::newRow("creditor") << -250.5 << "بستانکار" << "250.5" << false;
        QTest::newRow("settled") << 0.0 << "حساب" << "تسویه" << false;
    }
    void counterpartyBalances() {
        QFETCH(double, balance);
        QFETCH(QString, caption);
        QFETCH(QString, figure);
        QFETCH(bool, outflow);
        FakePhoneHost::Members members;
        members.balances = std::make_pair(balance, 0.0);
        auto host = shownHost(members);
        host->ctrl.buyerTag = QStringLiteral("PERSON_1");
        host->ctrl.buyerNameText = QStringLiteral("رضا");
        host->layout->redraw();
        QWidget* card = host->layout->body()->findChild<QWidget*>(QStringLiteral("phoneBuyerCard"));
        // The figure is the balance with this invoice, and says so.
        QCOMPARE(textOf(card, QStringLiteral("phoneBalanceTitle")), QStringLiteral("مانده با این فاکتور"));
        QCOMPARE(textOf(card, QStringLiteral("phoneBalanceCaption")), caption);
        QCOMPARE(textOf(card, QStringLiteral("phoneBalanceFigure")), figure);
        const LedgerTones tones = LedgerTones::of();
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("phoneBalanceFigure"))->property("tone").value<QColor>(),
                 outflow ? tones.outflow() : tones.inflow());
    }

    void emptyCounterpartyCard_data() {
        QTest::addColumn<bool>("linksPeople");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        QTest::newRow("picked") << true << "خریدار" << "انتخاب خریدار";
        QTest::newRow("typed") << false << "فروشنده" << "نام فروشنده";
    }
    void emptyCounterpartyCard() {
        QFETCH(bool, linksPeople);
        QFETCH(QString, role);
        QFETCH(QString, title);
        FakePhoneHost::Members members;
        members.linksPeople = linksPeople;
        members.role = role;
        members.balances = std::make_pair(10.0, 0.0); // not asked without a person
        auto host = shownHost(members);
        QWidget* card = host->layout->body()->findChild<QWidget*>(QStringLiteral("phoneBuyerCard"));
        QCOMPARE(textOf(card, QStringLiteral("phoneBuyerTitle")), title);
        QVERIFY(!card->findChild<QLabel*>(QStringLiteral("phoneBalanceFigure")));
    }

    // The account-status switch is saved with the invoice: it marks it
    // changed, so closing the tab asks before the choice is lost.
    void theAccountStatusSwitchMarksTheInvoiceChanged() {
        FakePhoneHost::Members members;
        members.balances = std::make_pair(1500000.0, 250.0);
        members.linksPeople = false; // the person picker wants books; the fast host's typed name does not
        auto host = shownHost(members);
        host->ctrl.buyerTag = QStringLiteral("PERSON_1");
        host->layout->redraw();
        std::shared_ptr<bool> done = launch(host->layout->_showPhoneBuyerSheet());
        PhoneSheet* sheet = topSheet(host.get());
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("خریدار"));
        QWidget* status = sheet->contents()->findChild<QWidget*>(QStringLiteral("phoneAccountStatus"));
        QVERIFY(status);
        QCOMPARE(textOf(status->findChild<QWidget*>(QStringLiteral("phoneBalanceBefore")), QStringLiteral("figure")),
                 QStringLiteral("250"));
        QVERIFY(!host->ctrl.dirty());
        QVERIFY(host->ctrl.includeAccountStatusInPdf);
        QTest::mouseClick(status->findChild<SwitchToggle*>(QStringLiteral("phoneAccountStatusSwitch")),
                          Qt::LeftButton);
        settleLayout();
        QVERIFY(!host->ctrl.includeAccountStatusInPdf);
        QVERIFY(host->ctrl.dirty());
        QVERIFY(host->layout->totalsBar()->findChild<QPushButton*>(QStringLiteral("phoneSave"))->isEnabled());
        topSheet(host.get())->dismiss();
        settleLayout();
        QVERIFY(*done);
    }

    void bodySectionsPerHost() {
        // Accounting sell return: outlined extra action before the filled add,
        // paid words, expenses chip.
        FakePhoneHost::Members members;
        members.mode = QStringLiteral("AccSellReturn");
        members.receiveSide = false;
        members.extra = PhoneFactorAction{0xE145, QStringLiteral("از فاکتور مرجع"), {}};
        auto host = shownHost(members);
        for (int i = 0; i < 3; ++i) host->ctrl.vouchers.push_back(voucher("10"));
        host->ctrl.lastTimeDiscount = 12000;
        host->layout->redraw();
        QWidget* body = host->layout->body();
        QList<QPushButton*> outlined = body->findChildren<QPushButton*>(QStringLiteral("phoneTextActionOutlined"));
        QCOMPARE(outlined.size(), 1);
        QCOMPARE(outlined[0]->text(), QStringLiteral("از فاکتور مرجع"));
        QVERIFY(labelTexts(body, QStringLiteral("phoneSectionTitle")).contains(QStringLiteral("پرداخت‌ها")));
        QStringList chips;
        for (QPushButton* chip : body->findChildren<QPushButton*>(QStringLiteral("phoneChip"))) chips << chip->text();
        QCOMPARE(chips, (QStringList{"تخفیف فاکتور: 12,000", "مالیات", "هزینه‌ها"}));
        QList<PhoneCard*> vouchers = body->findChildren<PhoneCard*>(QStringLiteral("phoneVoucherCard"));
        QCOMPARE(vouchers.size(), 3);
        QTest::mouseClick(vouchers[2], Qt::LeftButton, {}, QPoint(20, 15));
        QCOMPARE(host->voucherDialogs, (std::vector<std::optional<int>>{2}));

        // A pre-invoice: no money section, the conversion card instead, no
        // expenses chip.
        int conversions = 0;
        FakePhoneHost::Members pre;
        pre.mode = QStringLiteral("PreSell");
        pre.takesMoney = false;
        pre.expences = false;
        pre.convert = PhoneFactorAction{0xE145, QStringLiteral("تبدیل به فاکتور رسمی"), [&conversions] { ++conversions; }};
        auto fast = shownHost(pre);
        QWidget* fastBody = fast->layout->body();
        QVERIFY(!labelTexts(fastBody, QStringLiteral("phoneSectionTitle")).contains(QStringLiteral("دریافت‌ها")));
        QVERIFY(fastBody->findChildren<QPushButton*>(QStringLiteral("phoneTextActionOutlined")).isEmpty());
        QTest::mouseClick(fastBody->findChild<QPushButton*>(QStringLiteral("phoneConvertButton")), Qt::LeftButton);
        QCOMPARE(conversions, 1);
        for (QPushButton* chip : fastBody->findChildren<QPushButton*>(QStringLiteral("phoneChip")))
            QVERIFY(chip->property("chip").toString() != QLatin1String("expences"));
    }

    void theDescriptionMarksTheInvoiceChanged() {
        auto host = shownHost();
        auto* text = host->layout->body()->findChild<QPlainTextEdit*>(QStringLiteral("phoneDescription"));
        QCOMPARE(text->placeholderText(), QStringLiteral("توضیحات فاکتور"));
        QTest::keyClicks(text, QStringLiteral("ab"));
        QCOMPARE(host->ctrl.descriptionText, QStringLiteral("ab"));
        QVERIFY(host->ctrl.dirty());
    }

    // Every narrow build ends with one relayout bump, and only while the page
    // is there.
    void narrowBuildsBumpTheRelayout() {
        auto host = shownHost();
        const int before = host->layout->state().phoneRelayout();
        host->layout->redraw();
        settleLayout();
        QCOMPARE(host->layout->state().phoneRelayout(), before + 1);
        QWidget wide;
        wide.resize(600, 400);
        QVERIFY(!host->layout->isPhoneLayout(&wide));
        settleLayout();
        QCOMPARE(host->layout->state().phoneRelayout(), before + 1);
        auto* gone = new QWidget;
        gone->resize(420, 400);
        QVERIFY(host->layout->isPhoneLayout(gone));
        delete gone;
        settleLayout();
        QCOMPARE(host->layout->state().phoneRelayout(), before + 1);
    }
};

QTEST_MAIN(FactorPhoneLayoutTest)
#include "FactorPhoneLayoutTest.moc"
