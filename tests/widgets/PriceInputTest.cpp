#include "widgets/PriceInput.h"
#include "support/TypeText.h"

#include <QLineEdit>
#include <QtTest>

class PriceInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void secondPointIsRefused();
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
