// The payroll's amount and count fields through real line edits: typing in
// Persian digits and with "٫", a kept decimal point, a second point and a
// twentieth digit refused, the caret kept after a middle insert, a stored
// fraction shown as it is and read back exactly; the reading of typed amounts
// and the rates banner's two texts.
#include "core/AmountText.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollUi.h"
#include "support/TypeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class PayrollFieldsTest : public QObject {
    Q_OBJECT
  private slots:
    void amountTyping_data();
    void amountTyping();
    void caretStaysWhereTheUserTyped();
    void secondPointAndNineteenDigitsAreRefused();
    void storedAmountShowsAndReadsBackAsIs();
    void parseAmount_data();
    void parseAmount();
    void countTyping_data();
    void countTyping();
    void ratesWarningTexts();
};

void PayrollFieldsTest::amountTyping_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    QTest::newRow("grouped") << "1234567" << "1,234,567" << 1234567.0;
    QTest::newRow("persian digits") << QStringLiteral("۱۲۳۴") << "1,234" << 1234.0;
    QTest::newRow("point kept") << "12.5" << "12.5" << 12.5;
    QTest::newRow("fraction kept") << "100.75" << "100.75" << 100.75;
    QTest::newRow("arabic separator") << QStringLiteral("۱۲٫۵") << "12.5" << 12.5;
    QTest::newRow("minus dropped") << "-500" << "500" << 500.0;
    QTest::newRow("twelve and a half million")
        << QStringLiteral("۱۲۵۰۰۰۰۰") << "12,500,000" << 12'500'000.0;
    QTest::newRow("letters dropped") << "1a2b" << "12" << 12.0;
}

void PayrollFieldsTest::amountTyping() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(double, value);
    QString last;
    AmountField field({.label = QStringLiteral("مبلغ"), .onChanged = [&](const QString& text) { last = text; }});
    field.show();
    typeText(field.lineEdit(), keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(last, shown);
    QCOMPARE(field.value(), value);
    QCOMPARE(field.lineEdit()->cursorPosition(), shown.size());
}

void PayrollFieldsTest::caretStaysWhereTheUserTyped() {
    AmountField field({});
    field.show();
    typeText(field.lineEdit(), QStringLiteral("1234567"));
    QCOMPARE(field.text(), QStringLiteral("1,234,567"));
    // After "1,2" a 9 goes in: 12,934,567 with the caret after the 9.
    field.lineEdit()->setCursorPosition(3);
    typeText(field.lineEdit(), QStringLiteral("9"));
    QCOMPARE(field.text(), QStringLiteral("12,934,567"));
    QCOMPARE(field.lineEdit()->cursorPosition(), 4);
    // A point typed in the middle stays there and the caret after it.
    AmountField second({});
    second.show();
    typeText(second.lineEdit(), QStringLiteral("12345"));
    second.lineEdit()->setCursorPosition(5); // "12,34|5"
    typeText(second.lineEdit(), QStringLiteral("."));
    QCOMPARE(second.text(), QStringLiteral("1,234.5"));
    QCOMPARE(second.lineEdit()->cursorPosition(), 6);
    // Leading zeros dropped before the caret do not push it on.
    QCOMPARE(AmountText::reformatAmountInput(QStringLiteral("0071"), 3), (AmountText::Edit{QStringLiteral("71"), 1}));
    QCOMPARE(AmountText::reformatAmountInput(QStringLiteral("0.5"), 1), (AmountText::Edit{QStringLiteral("0.5"), 1}));
}

void PayrollFieldsTest::secondPointAndNineteenDigitsAreRefused() {
    AmountField field({});
    field.show();
    typeText(field.lineEdit(), QStringLiteral("12.5"));
    typeText(field.lineEdit(), QStringLiteral("."));
    QCOMPARE(field.text(), QStringLiteral("12.5"));
    typeText(field.lineEdit(), QStringLiteral("٫"));
    QCOMPARE(field.text(), QStringLiteral("12.5"));
    // Nineteen digits would overflow a whole number; the field keeps what it had.
    AmountField longOne({});
    longOne.show();
    typeText(longOne.lineEdit(), QStringLiteral("1234567890123456789"));
    QVERIFY(!longOne.text().isEmpty());
    QVERIFY(AmountText::normalizeNumbers(AmountText::stripCommas(longOne.text())).size() < 19);
    QCOMPARE(longOne.value(), AmountText::parseAmount(longOne.text()));
}

void PayrollFieldsTest::storedAmountShowsAndReadsBackAsIs() {
    AmountField field({});
    field.setValue(1234567.5);
    QCOMPARE(field.text(), QStringLiteral("1,234,567.5"));
    QCOMPARE(field.value(), 1234567.5);
    field.setValue(0);
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.value(), 0.0);
    CountField hours({});
    hours.setValue(7.5);
    QCOMPARE(hours.text(), QStringLiteral("7.5"));
    QCOMPARE(hours.value(), 7.5);
    // Cleared by the user: empty, reads 0.
    field.setValue(100);
    field.show();
    field.lineEdit()->selectAll();
    QTest::keyClick(field.lineEdit(), Qt::Key_Delete);
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.value(), 0.0);
}

void PayrollFieldsTest::parseAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("separators") << "1,234,567" << 1234567.0;
    QTest::newRow("persian with arabic separator") << QStringLiteral("۱۲٫۵") << 12.5;
    QTest::newRow("arabic-indic three") << QStringLiteral("٣") << 3.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("point") << "100.75" << 100.75;
}

void PayrollFieldsTest::parseAmount() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(PayrollUi::parseAmount(text), value);
}

void PayrollFieldsTest::countTyping_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    QTest::newRow("fraction") << "2.5" << "2.5" << 2.5;
    QTest::newRow("persian with arabic separator") << QStringLiteral("۲٫۵") << QStringLiteral("۲٫۵") << 2.5;
    QTest::newRow("persian thirty-one") << QStringLiteral("۳۱") << QStringLiteral("۳۱") << 31.0;
    QTest::newRow("letters refused") << "3a1" << "31" << 31.0;
    QTest::newRow("comma refused") << "1,5" << "15" << 15.0;
    QTest::newRow("minus refused") << "-4" << "4" << 4.0;
    QTest::newRow("second point refused") << "1.2.3" << "1.23" << 1.23;
    QTest::newRow("not grouped") << "12345" << "12345" << 12345.0;
}

void PayrollFieldsTest::countTyping() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(double, value);
    CountField field({.label = QStringLiteral("روز")});
    field.show();
    typeText(field.lineEdit(), keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.value(), value);
}

void PayrollFieldsTest::ratesWarningTexts() {
    int pressed = 0;
    RatesWarning missing(1404, true, [&] { ++pressed; });
    QCOMPARE(RatesWarning::message(1404, true),
             QStringLiteral("نرخ‌های سال ۱۴۰۴ وارد نشده است. تا وارد نشدن حداقل حقوق، محاسبه حقوق ممکن نیست."));
    QCOMPARE(RatesWarning::message(1404, false),
             QStringLiteral("نرخ‌های سال ۱۴۰۴ هنوز تأیید نشده‌اند. آن‌ها را با بخشنامه امسال مطابقت دهید."));
    QCOMPARE(missing.button()->text(), QStringLiteral("تنظیم نرخ‌ها"));
    missing.button()->click();
    QCOMPARE(pressed, 1);
}

QTEST_MAIN(PayrollFieldsTest)
#include "PayrollFieldsTest.moc"
