// A turn of the mouse wheel, as the window system delivers it, over a value
// control that lacks the focus scrolls the page and leaves the control, and
// the field holding the caret, as they were; a focused control takes it.
#include "widgets/WheelGuard.h"

#include "support/WindowWheel.h"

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
    QComboBox* typed = nullptr; // editable: the wheel lands on its line edit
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
        typed = new QComboBox;
        typed->setEditable(true);
        typed->addItems({QStringLiteral("ریال"), QStringLiteral("تومان"), QStringLiteral("دلار")});
        typed->setCurrentIndex(1);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        for (QWidget* control : std::initializer_list<QWidget*>{spin, rate, date, combo, typed, slider})
            column->addWidget(control);
        column->addSpacing(3000);
        area.setWidget(body);
        area.setWidgetResizable(true);
        area.resize(300, 300);
        area.show();
        note->setFocus();
    }
    QString values() const {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(spin->value())
            .arg(rate->value())
            .arg(date->date().toString(Qt::ISODate))
            .arg(combo->currentIndex())
            .arg(typed->currentIndex())
            .arg(slider->value());
    }
};

// One notch down with the pointer over the middle of `control`.
void turnWheelOver(QWidget* control) { QVERIFY(WindowWheel::turnOver(control, -1)); }

QWidget* controlOf(WheelForm& form, const QString& kind) {
    if (kind == QLatin1String("spin")) return form.spin;
    if (kind == QLatin1String("rate")) return form.rate;
    if (kind == QLatin1String("date")) return form.date;
    if (kind == QLatin1String("combo")) return form.combo;
    if (kind == QLatin1String("typed")) return form.typed;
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
    void valueControlsTakeTheFocusOtherwise();
};

void WheelGuardTest::theWheelOverAControlWithoutFocusScrollsThePage_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"spin", "rate", "date", "combo", "typed", "slider"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// The caret stays in the note: Qt would hand the focus to a control that
// takes it from the wheel before anything else sees the wheel.
void WheelGuardTest::theWheelOverAControlWithoutFocusScrollsThePage() {
    QFETCH(QString, kind);
    WheelForm form;
    QVERIFY(QTest::qWaitForWindowActive(&form.area));
    QTRY_VERIFY(form.note->hasFocus());
    const QString before = form.values();
    QWidget* control = controlOf(form, kind);
    QVERIFY(!control->hasFocus());
    QVERIFY(WheelGuard::guards(control));
    turnWheelOver(control);
    QCOMPARE(form.values(), before);
    QVERIFY2(form.note->hasFocus(), qPrintable(QStringLiteral("the focus went to ") +
                                               QString::fromLatin1(QApplication::focusWidget()
                                                                       ? QApplication::focusWidget()->metaObject()->className()
                                                                       : "nothing")));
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
    QVERIFY(QTest::qWaitForWindowActive(&form.area));
    QScrollBar* bar = form.area.verticalScrollBar();
    QVERIFY(!bar->hasFocus());
    QVERIFY(!WheelGuard::guards(bar));
    turnWheelOver(bar);
    QVERIFY(bar->value() > 0);
}

// A click still gives the focus to each of them.
void WheelGuardTest::valueControlsTakeTheFocusOtherwise() {
    WheelForm form;
    QVERIFY(QTest::qWaitForWindowActive(&form.area));
    for (QWidget* control :
         std::initializer_list<QWidget*>{form.spin, form.rate, form.date, form.combo, form.typed, form.slider}) {
        form.note->setFocus();
        QTRY_VERIFY(form.note->hasFocus());
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QVERIFY2(control->hasFocus(), control->metaObject()->className());
    }
}

QTEST_MAIN(WheelGuardTest)
#include "WheelGuardTest.moc"
