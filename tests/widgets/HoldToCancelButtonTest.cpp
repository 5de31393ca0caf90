// The buttons of the editing forms: hold to cancel, and the save button with
// its pulsing dot. Time moves only through the animation clock.
#include "widgets/HoldToCancelButton.h"
#include "support/AnimationClock.h"
#include "widgets/AppFonts.h"
#include "widgets/PulsingDot.h"
#include "widgets/SaveActionButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
enum class Hold { mouse, returnKey, keypadEnter, space };

void press(QWidget* button, Hold by) {
    switch (by) {
    case Hold::mouse:
        QTest::mousePress(button, Qt::LeftButton);
        break;
    case Hold::returnKey:
        QTest::keyPress(button, Qt::Key_Return);
        break;
    case Hold::keypadEnter:
        QTest::keyPress(button, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Hold::space:
        QTest::keyPress(button, Qt::Key_Space);
        break;
    }
}

void release(QWidget* button, Hold by) {
    switch (by) {
    case Hold::mouse:
        QTest::mouseRelease(button, Qt::LeftButton);
        break;
    case Hold::returnKey:
        QTest::keyRelease(button, Qt::Key_Return);
        break;
    case Hold::keypadEnter:
        QTest::keyRelease(button, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Hold::space:
        QTest::keyRelease(button, Qt::Key_Space);
        break;
    }
}

void sendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}
} // namespace

Q_DECLARE_METATYPE(Hold)

class HoldToCancelButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init();
    void cleanup();
    void aHoldCancelsOnlyWhenItLasts700ms_data();
    void aHoldCancelsOnlyWhenItLasts700ms();
    void repeatsAndSecondPressesDoNotRestartTheHold();
    void losingTheFocusMidHoldCancelsSilently_data();
    void losingTheFocusMidHoldCancelsSilently();
    void saveButtonSavesOnlyWhileDirtyAndFadesBetweenStates();
    void pulsingDotRunsBetween35And100PercentWhileShown();
    void theLabelReadsOnThePageInBothThemes_data();
    void theLabelReadsOnThePageInBothThemes();

private:
    std::unique_ptr<AnimationClock> clock_;
    std::unique_ptr<QWidget> window_;
    HoldToCancelButton* button_ = nullptr;
    QLineEdit* other_ = nullptr;
    int cancels_ = 0;
    int shortPresses_ = 0;
};

void HoldToCancelButtonTest::init() {
    clock_ = std::make_unique<AnimationClock>();
    cancels_ = shortPresses_ = 0;
    window_ = std::make_unique<QWidget>();
    button_ = new HoldToCancelButton(
        QStringLiteral("person-cancel"), QColor::fromRgba(0xFFC62828), QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"), [this] { ++cancels_; },
        [this] { ++shortPresses_; });
    other_ = new QLineEdit;
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(button_);
    layout->addWidget(other_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    button_->setFocus();
    // The first frame after the clock takes over carries the real time spent
    // since the last one; no hold may start before it.
    clock_->advance(16);
}

void HoldToCancelButtonTest::cleanup() {
    window_.reset();
    clock_.reset();
}

void HoldToCancelButtonTest::aHoldCancelsOnlyWhenItLasts700ms_data() {
    QTest::addColumn<Hold>("by");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("cancelled");
    const std::pair<const char*, Hold> ways[] = {{"mouse", Hold::mouse},
                                                 {"Return", Hold::returnKey},
                                                 {"keypad Enter", Hold::keypadEnter},
                                                 {"Space", Hold::space}};
    for (const auto& [name, by] : ways) {
        QTest::addRow("%s 50 ms", name) << by << 50 << false;
        QTest::addRow("%s 699 ms", name) << by << 699 << false;
        QTest::addRow("%s 700 ms", name) << by << 700 << true;
    }
    QTest::addRow("mouse 2000 ms") << Hold::mouse << 2000 << true;
}

void HoldToCancelButtonTest::aHoldCancelsOnlyWhenItLasts700ms() {
    QFETCH(Hold, by);
    QFETCH(int, heldMs);
    QFETCH(bool, cancelled);
    QCOMPARE(button_->objectName(), QStringLiteral("person-cancel"));
    press(button_, by);
    clock_->advance(heldMs);
    QCOMPARE(cancels_, cancelled ? 1 : 0);
    QCOMPARE(button_->progress() >= 1.0, cancelled);
    release(button_, by);
    // Exactly one of the two, once; the bar stays full after a completed
    // hold and empties after a short one.
    QCOMPARE(cancels_, cancelled ? 1 : 0);
    QCOMPARE(shortPresses_, cancelled ? 0 : 1);
    QCOMPARE(button_->progress(), cancelled ? 1.0 : 0.0);
    QVERIFY(!button_->isHolding());

    // The next hold starts from an empty bar.
    press(button_, by);
    clock_->advance(100);
    QVERIFY(button_->progress() > 0.1 && button_->progress() < 0.2);
}

void HoldToCancelButtonTest::repeatsAndSecondPressesDoNotRestartTheHold() {
    QTest::keyPress(button_, Qt::Key_Space);
    clock_->advance(300);
    // Auto-repeat of the held key, and another hold key going down.
    sendKey(button_, QEvent::KeyRelease, Qt::Key_Space, true);
    sendKey(button_, QEvent::KeyPress, Qt::Key_Space, true);
    QTest::keyPress(button_, Qt::Key_Return);
    QTest::mousePress(button_, Qt::LeftButton);
    QCOMPARE(shortPresses_, 0);
    clock_->advance(399);
    QCOMPARE(cancels_, 0);
    clock_->advance(1);
    QCOMPARE(cancels_, 1);
    QTest::keyRelease(button_, Qt::Key_Space);
    QTest::keyRelease(button_, Qt::Key_Return);
    QTest::mouseRelease(button_, Qt::LeftButton);
    QCOMPARE(cancels_, 1);
    QCOMPARE(shortPresses_, 0);
}

void HoldToCancelButtonTest::losingTheFocusMidHoldCancelsSilently_data() {
    QTest::addColumn<Hold>("by");
    QTest::newRow("mouse") << Hold::mouse;
    QTest::newRow("Enter") << Hold::returnKey;
}

void HoldToCancelButtonTest::losingTheFocusMidHoldCancelsSilently() {
    QFETCH(Hold, by);
    press(button_, by);
    clock_->advance(300);
    QTest::keyClick(button_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), other_);
    QCOMPARE(button_->progress(), 0.0);
    clock_->advance(1000);
    release(button_, by);
    QCOMPARE(cancels_, 0);
    QCOMPARE(shortPresses_, 0);
}

void HoldToCancelButtonTest::saveButtonSavesOnlyWhileDirtyAndFadesBetweenStates() {
    int saves = 0;
    auto* save = new SaveActionButton(true, [&saves] { ++saves; });
    window_->layout()->addWidget(save);
    QCoreApplication::processEvents();
    auto* pressable = save->findChild<QAbstractButton*>(QStringLiteral("save-action"));
    QVERIFY(pressable);
    QCOMPARE(save->pendingState()->objectName(), QStringLiteral("dirty"));
    QCOMPARE(save->settledState()->objectName(), QStringLiteral("clean"));
    QVERIFY(save->pendingState()->isVisible());
    QVERIFY(!save->settledState()->isVisible());
    // Text on the amber fill is dark, as the contrast rule picks.
    QCOMPARE(SaveActionButton::pendingTextColour().rgba(), Database::darkText);
    QTest::mouseClick(pressable, Qt::LeftButton);
    QCOMPARE(saves, 1);

    save->setDirty(false);
    clock_->advance(SaveActionButton::fadeMs / 2);
    QVERIFY(save->isFading());
    QVERIFY(save->pendingState()->isVisible() && save->settledState()->isVisible());
    // The leaving state takes no more clicks.
    QTest::mouseClick(pressable, Qt::LeftButton);
    QCOMPARE(saves, 1);
    clock_->advance(SaveActionButton::fadeMs / 2 + 16);
    QVERIFY(!save->isFading());
    QVERIFY(!save->pendingState()->isVisible());
    QVERIFY(save->settledState()->isVisible());
    QStringList texts;
    for (const QLabel* label : save->settledState()->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("ذخیره شد")));
    QTest::mouseClick(save->settledState(), Qt::LeftButton);
    QCOMPARE(saves, 1);

    save->setDirty(true);
    clock_->advance(SaveActionButton::fadeMs + 16);
    QVERIFY(save->pendingState()->isVisible());
    QVERIFY(!save->settledState()->isVisible());
    QTest::mouseClick(pressable, Qt::LeftButton);
    QCOMPARE(saves, 2);
}

void HoldToCancelButtonTest::pulsingDotRunsBetween35And100PercentWhileShown() {
    auto* dot = new PulsingDot(QColor::fromRgba(SaveActionButton::dotColour), 8);
    QVERIFY(!dot->isPulsing());
    window_->layout()->addWidget(dot);
    QCoreApplication::processEvents();
    QVERIFY(dot->isPulsing());
    const int half = PulsingDot::halfPeriodMs;
    // Sampled at the ends and a quarter of each way, over two cycles.
    struct Sample {
        int atMs;
        qreal opacity;
    };
    const Sample samples[] = {{half / 4, PulsingDot::opacityAt(0.25)},
                              {half, 1.0},
                              {half + half * 3 / 4, PulsingDot::opacityAt(0.25)},
                              {2 * half, 0.35},
                              {3 * half, 1.0},
                              {4 * half, 0.35}};
    int now = 0;
    for (const Sample& sample : samples) {
        clock_->advance(sample.atMs - now);
        now = sample.atMs;
        QVERIFY2(qAbs(dot->opacity() - sample.opacity) < 0.02, qPrintable(QString::number(sample.atMs)));
    }
    QVERIFY(PulsingDot::opacityAt(0.25) > 0.35 && PulsingDot::opacityAt(0.25) < 0.5);
    dot->hide();
    QVERIFY(!dot->isPulsing());
}

void HoldToCancelButtonTest::theLabelReadsOnThePageInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QRgb>("design");
    for (const bool dark : {false, true})
        for (const QRgb design : {0xFF455A64u, 0xFFD32F2Fu, 0xFF604E94u, 0xFF9E7026u, 0xFF388E3Cu})
            QTest::addRow("%s-%08x", dark ? "dark" : "light", design) << dark << design;
}

// The forms give the button their accent; its label is read on the page
// of the theme in force, at 4.5 : 1 or better.
void HoldToCancelButtonTest::theLabelReadsOnThePageInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(QRgb, design);
    AppTheme::setDarkMode(dark);
    const QColor page = AppTheme::current().pageBackground();
    QWidget holder;
    holder.setAttribute(Qt::WA_StyledBackground);
    holder.setObjectName(QStringLiteral("holder"));
    holder.setStyleSheet(QStringLiteral("#holder { background: %1; }").arg(page.name()));
    auto* button = new HoldToCancelButton(QStringLiteral("cancel"), QColor::fromRgba(design),
                                          QStringLiteral("انصراف (نگه دارید)"), QString(), [] {});
    auto* layout = new QVBoxLayout(&holder);
    layout->addWidget(button);
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.show();
    QCoreApplication::processEvents();
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The strongest pixel of the label is its ink.
    double best = 1;
    for (int y = 0; y < shot.height() - 8; ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, Database::contrastRatio(QColor::fromRgb(shot.pixel(x, y)), page));
    AppTheme::setDarkMode(false);
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
}

QTEST_MAIN(HoldToCancelButtonTest)
#include "HoldToCancelButtonTest.moc"
