#include "widgets/PriceInput.h"
#include "core/AmountText.h"
#include "support/TypeText.h"
#include "widgets/GlassToast.h"

#include <QLineEdit>
#include <QtTest>

class PriceInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void secondPointIsRefused();
    void digitsBeyondTheExactOnesAreRefused_data();
    void digitsBeyondTheExactOnesAreRefused();
    void clearingLeavesItEmpty();
};

void PriceInputTest::typing_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("persian digits") << QString::fromUtf8("۱۲۳۴") << "1,234";
    QTest::newRow("arabic digits") << QString::fromUtf8("٥٦٧٨٩") << "56,789";
    QTest::newRow("fraction") << "1234.5" << "1,234.5";
    QTest::newRow("point just typed") << "12." << "12.";
    QTest::newRow("leading point") << ".5" << ".5";
    QTest::newRow("long fraction") << "1234.5678" << "1,234.5678";
    QTest::newRow("letters and minus dropped") << "-1a2b3" << "123";
    QTest::newRow("leading zeros") << "0071" << "71";
}

void PriceInputTest::typing() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QLineEdit field;
    field.setValidator(priceInputFormatters());
    field.show();
    typeText(&field, keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.cursorPosition(), field.text().size());
}

void PriceInputTest::secondPointIsRefused() {
    QLineEdit field;
    field.setValidator(priceInputFormatters());
    QTest::keyClicks(&field, "12.5");
    QTest::keyClicks(&field, ".");
    QCOMPARE(field.text(), QString("12.5"));
    QTest::keyClicks(&field, "6");
    QCOMPARE(field.text(), QString("12.56"));
}

void PriceInputTest::digitsBeyondTheExactOnesAreRefused_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("hinted");
    QTest::newRow("fifteen digits") << "999999999999999"
                                    << "999,999,999,999,999" << false;
    QTest::newRow("sixteenth latin digit") << "1234567890123456"
                                           << "123,456,789,012,345" << true;
    QTest::newRow("sixteenth persian digit")
        << QString::fromUtf8("۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹") << "999,999,999,999,999" << true;
    QTest::newRow("twenty-five digits") << "1234567890123456789012345"
                                        << "123,456,789,012,345" << true;
    QTest::newRow("fraction past the fifteenth digit") << "9999999999999.999"
                                                       << "9,999,999,999,999.99" << true;
    QTest::newRow("a point after fifteen digits") << "999999999999999."
                                                  << "999,999,999,999,999." << false;
}

void PriceInputTest::digitsBeyondTheExactOnesAreRefused() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, hinted);
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setValidator(priceInputFormatters());
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    typeText(field, keys);
    QCOMPARE(field->text(), shown);
    const GlassToast* toast = GlassToast::current();
    QCOMPARE(toast && toast->message() == AmountText::amountDigitsHint(), hinted);
    if (toast) delete toast;
    // A text the program sets is not the user's typing: no hint for it.
    field->clearFocus();
    field->setText(QStringLiteral("12345678901234567"));
    QVERIFY(!GlassToast::current());
}

void PriceInputTest::clearingLeavesItEmpty() {
    QLineEdit field;
    field.setValidator(priceInputFormatters());
    QTest::keyClicks(&field, "1234");
    QCOMPARE(field.text(), QString("1,234"));
    for (int i = 0; i < 5; ++i) QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QString());
    // The same validator serves every amount field.
    QCOMPARE(priceInputFormatters(), priceInputFormatters());
}

QTEST_MAIN(PriceInputTest)
#include "PriceInputTest.moc"
