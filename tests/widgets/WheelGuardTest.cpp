#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A long form in a scroll area: the value controls at its head, then room
// to scroll.
struct WheelForm {
    QScrollArea area;
    QSpinBox* spin = nullptr;
    QDoubleSpinBox* rate = nullptr;
    QDateEdit* date = nullptr;
    QComboBox* combo = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* note = nullptr; // holds the focus while the page is read
    WheelForm() {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        note = new QLineEdit;
        column->addWidget(note);
        spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        rate = new QDoubleSpinBox;
        rate->setRange(0, 100);
        rate->setValue(7.0);
        date = new QDateEdit(QDate(2024, 3, 20));
        combo = new QComboBox;
        combo->addItems({QStringLiteral("یک"), QStringLiteral("دو"), QStringLiteral("سه")});
        combo->setCurrentIndex(1);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        for (QWidget* control : std::initializer_list<QWidget*>{spin, rate, date, combo, slider})
            column->addWidget(control);
        column->addSpacing(3000);
        area.setWidget(body);
        area.setWidgetResizable(true);
        area.resize(300, 300);
        area.show();
        note->setFocus();
    }
    QString values() const {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(spin->value())
            .arg(rate->value())
            .arg(date->date().toString(Qt::ISODate))
            .arg(combo->currentIndex())
            .arg(slider->value());
    }
};

// One notch down over the middle of `control`.
void turnWheelOver(QWidget* control) {
    const QPointF at = QRectF(control->rect()).center();
    QWheelEvent wheel(at, control->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control, &wheel);
}

QWidget* controlOf(WheelForm& form, const QString& kind) {
    if (kind == QLatin1String("spin")) return form.spin;
    if (kind == QLatin1String("rate")) return form.rate;
    if (kind == QLatin1String("date")) return form.date;
    if (kind == QLatin1String("combo")) return form.combo;
    return form.slider;
}

} // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WheelGuard::install(); }
    void theWheelOverAControlWithoutFocusScrollsThePage_data();
    void theWheelOverAControlWithoutFocusScrollsThePage();
    void aFocusedControlTakesTheWheel_data() { theWheelOverAControlWithoutFocusScrollsThePage_data(); }
    void aFocusedControlTakesTheWheel();
    void theScrollBarsStillTakeTheWheel();
};

void WheelGuardTest::theWheelOverAControlWithoutFocusScrollsThePage_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"spin", "rate", "date", "combo", "slider"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void WheelGuardTest::theWheelOverAControlWithoutFocusScrollsThePage() {
    QFETCH(QString, kind);
    WheelForm form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.area));
    const QString before = form.values();
    QWidget* control = controlOf(form, kind);
    QVERIFY(!control->hasFocus());
    QVERIFY(WheelGuard::guards(control));
    turnWheelOver(control);
    QCOMPARE(form.values(), before);
    QVERIFY(form.area.verticalScrollBar()->value() > 0);
}

void WheelGuardTest::aFocusedControlTakesTheWheel() {
    QFETCH(QString, kind);
    WheelForm form;
    QVERIFY(QTest::qWaitForWindowActive(&form.area));
    QWidget* control = controlOf(form, kind);
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    QVERIFY(!WheelGuard::guards(control));
    const QString before = form.values();
    turnWheelOver(control);
    QVERIFY2(form.values() != before, qPrintable(form.values()));
    QCOMPARE(form.area.verticalScrollBar()->value(), 0);
}

void WheelGuardTest::theScrollBarsStillTakeTheWheel() {
    WheelForm form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.area));
    QScrollBar* bar = form.area.verticalScrollBar();
    QVERIFY(!bar->hasFocus());
    QVERIFY(!WheelGuard::guards(bar));
    turnWheelOver(bar);
    QVERIFY(bar->value() > 0);
}

QTEST_MAIN(WheelGuardTest)
#include "WheelGuardTest.moc"
