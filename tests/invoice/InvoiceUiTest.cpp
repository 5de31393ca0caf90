// The invoice model's screen pieces, offscreen: the moved-number toast, the
// money unit button and its menu, and the mixed-units strip.
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/InvoiceUi.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"

#include <QMenu>
#include <QtTest>

class InvoiceUiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    void movedNumberToastNamesBothNumbers() {
        QWidget window;
        window.resize(600, 400);
        window.show();
        // Another computer is named only when one took the number.
        for (const bool elsewhere : {true, false}) {
            showNumberMovedToast(&window, 12, 11, elsewhere);
            GlassToast* toast = GlassToast::current();
            QVERIFY(toast);
            QCOMPARE(toast->caption(), QStringLiteral("شماره به ۱۲ تغییر کرد"));
            QVERIFY(toast->message().contains(QStringLiteral("شماره ۱۱ همین حالا")));
            QVERIFY(toast->message().contains(QStringLiteral("با شماره ۱۲ ذخیره شد.")));
            QCOMPARE(toast->message().contains(QStringLiteral("دستگاه دیگری")), elsewhere);
            QCOMPARE(toast->duration(), std::chrono::milliseconds(8000));
            QCOMPARE(toast->icon(), Glyphs::sell);
        }
    }

    void buttonFollowsTheRows() {
        InvoiceController controller;
        controller.mode = QStringLiteral("Sell");
        controller.addItem();
        int changes = 0;
        FactorMoneyUnitButton button(controller, QColor(0xFF00897B), [&] { ++changes; });
        QCOMPARE(button.state(), FactorMoneyUnitButton::State::choose);

        // No row has a unit: the menu lists every money unit, the current one checked.
        QMenu* menu = button.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), qsizetype(Database::theMoniesUnit().size()));
        QVERIFY(menu->actions().at(0)->isChecked());
        controller.markClean();
        menu->actions().at(2)->trigger(); // "USD"
        QCOMPARE(controller.factorMoneyUnit, QStringLiteral("USD"));
        QVERIFY(controller.dirty());
        QCOMPARE(changes, 1);
        QVERIFY(button.button()->toolTip().startsWith(QStringLiteral("Money Unit: ")));
        delete menu;

        // One unit among the rows: locked, nothing to choose.
        controller.items[0].currency = QStringLiteral("Rial");
        controller.recalculate(0);
        button.refresh();
        QCOMPARE(button.state(), FactorMoneyUnitButton::State::locked);
        QCOMPARE(button.button()->glyph(), Glyphs::lock);
        QVERIFY(button.button()->toolTip().endsWith(QStringLiteral("\nاز قیمت ردیف‌های فاکتور گرفته شده است.")));
        QVERIFY(!button.openMenu());

        // Two units: the red sign with the reason.
        controller.addItem().currency = QStringLiteral("USD");
        button.refresh();
        QCOMPARE(button.state(), FactorMoneyUnitButton::State::mixed);
        QCOMPARE(button.button()->toolTip(), mixedMoneyUnitMessage(controller));
        QVERIFY(!button.openMenu());
    }

    void warningOnlyWhileRowsDisagree() {
        InvoiceController controller;
        controller.mode = QStringLiteral("Sell");
        controller.addItem().currency = QStringLiteral("USD");
        QWidget parent;
        auto* warning = new FactorMoneyUnitWarning(controller, &parent);
        parent.show();
        QVERIFY(!warning->isVisible());
        controller.addItem().currency = QStringLiteral("Toman");
        warning->refresh();
        QVERIFY(warning->isVisible());
        QVERIFY(warning->text().startsWith(QStringLiteral("واحد پولی ردیف‌ها یکسان نیست")));
        QVERIFY(warning->text().endsWith(mixedMoneyUnitDetail(controller)));
    }
};

QTEST_MAIN(InvoiceUiTest)
#include "InvoiceUiTest.moc"
