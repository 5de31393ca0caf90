// The keyboard conventions of pages: shortcut bindings, the arrow keys of a
// freshly opened page, the shortcut chips of wide windows and the Tab order
// of right-to-left forms.
#include "support/ThemeContrast.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/FocusStarter.h"
#include "widgets/Navigator.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ShortcutHint.h"
#include "widgets/ShortcutLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// A page of three fields, wrapped in PageShortcuts with the actions asked
// for; each action writes its name into `fired`.
struct ShortcutPage {
    ShortcutPage(const QStringList& actions, QStringList& fired) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        for (int i = 0; i < 3; ++i) {
            fields << new QLineEdit(content);
            layout->addWidget(fields.last());
        }
        auto record = [&fired](const char* name) {
            return [&fired, name] { fired << QString::fromLatin1(name); };
        };
        PageShortcutActions given;
        if (actions.contains(QLatin1String("new"))) given.onNew = record("new");
        if (actions.contains(QLatin1String("save"))) given.onSave = record("save");
        if (actions.contains(QLatin1String("print"))) given.onPrint = record("print");
        page = new PageShortcuts(content, given);
    }
    PageShortcuts* page;
    QList<QLineEdit*> fields;
};

void sendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

// Tab pressed `count` times from the focus, and the widgets it went through.
QList<QWidget*> tabThrough(int count, bool backwards = false) {
    QList<QWidget*> visited;
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        visited << QApplication::focusWidget();
    }
    return visited;
}
} // namespace

class AppShortcutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hintAndTooltipTexts();
    void bindingsRunTheirActionWithCtrlOrMeta_data();
    void bindingsRunTheirActionWithCtrlOrMeta();
    void bindingsFollowThePageOnTopWhereverTheFocusIs_data();
    void bindingsFollowThePageOnTopWhereverTheFocusIs();
    void arrowKeysMoveIntoAFreshlyOpenedPage_data();
    void arrowKeysMoveIntoAFreshlyOpenedPage();
    void arrowsBelongToAFocusedField();
    void chipShowsFromAWindowWidthOf900_data();
    void chipShowsFromAWindowWidthOf900();
    void aFilledButtonsChipReadsInEveryState_data();
    void aFilledButtonsChipReadsInEveryState();
    void tabRunsRightToLeftInARowThenDown();
    void tabFollowsLayoutOrderNotScreenPosition();
};

void AppShortcutsTest::hintAndTooltipTexts() {
    QCOMPARE(AppShortcuts::shortcutHintText(QStringLiteral("N")), QStringLiteral("Ctrl+N"));
    QCOMPARE(AppShortcuts::shortcutTooltip(QStringLiteral("چاپ / PDF")),
             QStringLiteral("چاپ / PDF  (Ctrl+P)"));
    QCOMPARE(ShortcutHint(QStringLiteral("S")).text(), QStringLiteral("Ctrl+S"));
}

void AppShortcutsTest::bindingsRunTheirActionWithCtrlOrMeta_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("fired");
    const QStringList all{"new", "save", "print"};
    const QStringList onlyNew{"new"};
    const int ctrl = Qt::ControlModifier;
    const int meta = Qt::MetaModifier;
    QTest::newRow("Ctrl+N") << all << int(Qt::Key_N) << ctrl << QStringList{"new"};
    QTest::newRow("Meta+N") << all << int(Qt::Key_N) << meta << QStringList{"new"};
    QTest::newRow("Ctrl+S") << all << int(Qt::Key_S) << ctrl << QStringList{"save"};
    QTest::newRow("Meta+S") << all << int(Qt::Key_S) << meta << QStringList{"save"};
    QTest::newRow("Ctrl+P") << all << int(Qt::Key_P) << ctrl << QStringList{"print"};
    QTest::newRow("Meta+P") << all << int(Qt::Key_P) << meta << QStringList{"print"};
    QTest::newRow("only new: Ctrl+N") << onlyNew << int(Qt::Key_N) << ctrl << QStringList{"new"};
    QTest::newRow("only new: Meta+N") << onlyNew << int(Qt::Key_N) << meta << QStringList{"new"};
    QTest::newRow("only new: Ctrl+S") << onlyNew << int(Qt::Key_S) << ctrl << QStringList{};
    QTest::newRow("only new: Ctrl+P") << onlyNew << int(Qt::Key_P) << ctrl << QStringList{};
    QTest::newRow("Ctrl+Shift+N") << all << int(Qt::Key_N) << (ctrl | int(Qt::ShiftModifier))
                                  << QStringList{};
    QTest::newRow("Ctrl+Meta+N") << all << int(Qt::Key_N) << (ctrl | meta) << QStringList{};
    QTest::newRow("N alone") << all << int(Qt::Key_N) << 0 << QStringList{};
}

void AppShortcutsTest::bindingsRunTheirActionWithCtrlOrMeta() {
    QFETCH(QStringList, actions);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, fired);
    QStringList seen;
    QWidget window;
    ShortcutPage page(actions, seen);
    (new QVBoxLayout(&window))->addWidget(page.page);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // From a control deep inside the page.
    page.fields[1]->setFocus();
    QTest::keyClick(page.fields[1], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(seen, fired);
}

void AppShortcutsTest::bindingsFollowThePageOnTopWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("a field inside") << "field";
    QTest::newRow("the page around the bindings") << "outer";
    QTest::newRow("nowhere: the focused field went") << "gone";
}

void AppShortcutsTest::bindingsFollowThePageOnTopWhereverTheFocusIs() {
    QFETCH(QString, focus);
    QStringList under;
    QStringList top;
    QWidget window;
    auto* nav = new Navigator;
    (new QVBoxLayout(&window))->addWidget(nav);
    ShortcutPage below({"new"}, under);
    nav->push(below.page);
    // A page holding its bindings one level down, as list pages do.
    ShortcutPage above({"new"}, top);
    auto* outer = new QWidget;
    (new QVBoxLayout(outer))->addWidget(above.page);
    nav->push(outer);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (focus == QLatin1String("outer")) {
        outer->setFocus();
    } else {
        above.fields[1]->setFocus();
        if (focus == QLatin1String("gone")) delete above.fields[1];
    }
    QCoreApplication::processEvents();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(top, QStringList{"new"});
    QCOMPARE(under, QStringList{});
}

void AppShortcutsTest::arrowKeysMoveIntoAFreshlyOpenedPage_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("focusedField"); // -1: the page keeps the focus
    const QStringList none;
    const QStringList all{"new", "save", "print"};
    QTest::newRow("Down") << all << int(Qt::Key_Down) << false << 0;
    QTest::newRow("Right") << all << int(Qt::Key_Right) << false << 0;
    QTest::newRow("Up") << all << int(Qt::Key_Up) << false << 2;
    QTest::newRow("Left") << all << int(Qt::Key_Left) << false << 2;
    QTest::newRow("no actions: Down") << none << int(Qt::Key_Down) << false << 0;
    QTest::newRow("repeated Down") << all << int(Qt::Key_Down) << true << -1;
    QTest::newRow("Page Down") << all << int(Qt::Key_PageDown) << false << -1;
}

void AppShortcutsTest::arrowKeysMoveIntoAFreshlyOpenedPage() {
    QFETCH(QStringList, actions);
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(int, focusedField);
    QStringList fired;
    QWidget window;
    auto* navigator = new Navigator;
    (new QVBoxLayout(&window))->addWidget(navigator);
    navigator->push(new QWidget);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ShortcutPage page(actions, fired);
    QCOMPARE(page.page->shortcuts().isEmpty(), actions.isEmpty());
    navigator->push(page.page);
    QCoreApplication::processEvents();
    FocusStarter* starter = page.page->focusStarter();
    QCOMPARE(QApplication::focusWidget(), starter);

    sendKey(starter, QEvent::KeyPress, key, autoRepeat);
    QWidget* expected = focusedField < 0 ? static_cast<QWidget*>(starter) : page.fields[focusedField];
    QCOMPARE(QApplication::focusWidget(), expected);
    QVERIFY(fired.isEmpty());
}

void AppShortcutsTest::arrowsBelongToAFocusedField() {
    QStringList fired;
    QWidget window;
    ShortcutPage page({}, fired);
    (new QVBoxLayout(&window))->addWidget(page.page);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), page.page->focusStarter());
    QTest::keyClick(page.page->focusStarter(), Qt::Key_Down);
    QLineEdit* field = page.fields[0];
    QCOMPARE(QApplication::focusWidget(), field);
    field->setText(QStringLiteral("abc"));
    field->setCursorPosition(3);
    for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->cursorPosition(), 2);
}

void AppShortcutsTest::chipShowsFromAWindowWidthOf900_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("chip");
    QTest::newRow("599") << 599 << false;
    QTest::newRow("899") << 899 << false;
    QTest::newRow("900") << 900 << true;
    QTest::newRow("1400") << 1400 << true;
}

void AppShortcutsTest::chipShowsFromAWindowWidthOf900() {
    QFETCH(int, windowWidth);
    QFETCH(bool, chip);
    QWidget window;
    auto* label = new ShortcutLabel(QStringLiteral("سند جدید"), QStringLiteral("N"));
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(label);
    layout->addStretch();
    window.setLayoutDirection(Qt::RightToLeft);
    // The answer follows the window as it is resized, both ways.
    window.resize(chip ? 700 : 1000, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(windowWidth, 300);
    QCoreApplication::processEvents();

    QCOMPARE(label->showsHint(), chip);
    QCOMPARE(label->hint()->isVisible(), chip);
    if (chip) {
        QCOMPARE(label->hint()->text(), QStringLiteral("Ctrl+N"));
        // The chip follows the label: at the left end of a right-to-left row
        // that takes only the room it needs.
        QCOMPARE(label->width(), label->sizeHint().width());
        QCOMPARE(label->hint()->geometry().left(), 0);
        QVERIFY(label->hint()->width() < label->width() / 2);
    }
}

void AppShortcutsTest::aFilledButtonsChipReadsInEveryState_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("colour");
    // Light fills of the design that white cannot stand on as they are.
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark ") : QStringLiteral("light ");
        QTest::newRow(qPrintable(theme + QStringLiteral("green"))) << dark << QColor(0x66, 0xBB, 0x6A);
        QTest::newRow(qPrintable(theme + QStringLiteral("orange"))) << dark << QColor(0xF4, 0x51, 0x1E);
        QTest::newRow(qPrintable(theme + QStringLiteral("light blue"))) << dark << QColor(0x90, 0xCA, 0xF9);
    }
}

// The chip's text against the chip as painted, still and with the focus.
void AppShortcutsTest::aFilledButtonsChipReadsInEveryState() {
    QFETCH(bool, dark);
    QFETCH(QColor, colour);
    AppTheme::setDarkMode(dark);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(&window);
    QPushButton* button = ButtonBuilders::filledShortcutButton(QStringLiteral("سند جدید"), QStringLiteral("N"), colour);
    layout->addWidget(button);
    window.resize(1000, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* hint = button->findChild<ShortcutHint*>();
    QVERIFY(hint && hint->isVisible());
    for (const bool focused : {false, true}) {
        if (focused) {
            window.activateWindow();
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
        }
        const QImage shot = window.grab().toImage();
        const QRect chip(hint->mapTo(&window, QPoint(0, 0)), hint->size());
        // The chip's own colour is the most common one inside it; its ink
        // the one furthest from it.
        const QRect inside = chip.adjusted(3, 3, -3, -3);
        const QColor background = ThemeContrast::mostIn(shot, inside);
        double best = 1;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                best = std::max(best, Database::contrastRatio(QColor::fromRgb(shot.pixel(x, y)), background));
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 on %2 (%3)")
                                             .arg(best)
                                             .arg(background.name(),
                                                  focused ? QStringLiteral("focused") : QStringLiteral("still"))));
    }
    AppTheme::setDarkMode(false);
}

void AppShortcutsTest::tabRunsRightToLeftInARowThenDown() {
    // Fields made in another order than the form lists them, so that the
    // creation order (Qt's default Tab order) cannot pass for page order.
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* form = new QWidget;
    QLineEdit* below[2] = {new QLineEdit(form), new QLineEdit(form)};
    QLineEdit* left = new QLineEdit(form);
    QLineEdit* right = new QLineEdit(form);
    auto* rows = new QVBoxLayout(form);
    auto* top = new QHBoxLayout;
    top->addWidget(right); // a right-to-left row lists its controls from the right
    top->addWidget(left);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(below[1]);
    bottom->addWidget(below[0]);
    rows->addLayout(top);
    rows->addLayout(bottom);
    PageOrderTraversalPolicy::install(form);
    auto* page = new PageShortcuts(form, {});
    auto* before = new QLineEdit; // made last, listed first
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->addWidget(before);
    windowLayout->addWidget(page);
    window.resize(600, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    QVERIFY(right->geometry().left() > left->geometry().left());

    const QList<QWidget*> pageOrder{right, left, below[1], below[0]};
    QCOMPARE(PageOrderTraversalPolicy::sortedControls(form), pageOrder);
    // The arrow of a freshly opened page goes to the first, then Tab onwards.
    QCOMPARE(QApplication::focusWidget(), page->focusStarter());
    QTest::keyClick(page->focusStarter(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), right);
    QCOMPARE(tabThrough(3), pageOrder.mid(1));
    QCOMPARE(tabThrough(3, true), (QList<QWidget*>{below[1], left, right}));

    // Tab from outside enters the form at its first control.
    before->setFocus();
    QCOMPARE(tabThrough(1), QList<QWidget*>{right});

    // A control added later takes its place in the order.
    auto* late = new QLineEdit(form);
    top->insertWidget(1, late);
    QCoreApplication::processEvents();
    right->setFocus();
    QCOMPARE(tabThrough(2), (QList<QWidget*>{late, left}));
}

void AppShortcutsTest::tabFollowsLayoutOrderNotScreenPosition() {
    QWidget window;
    auto* form = new QWidget(&window);
    // One that no layout places comes after the placed ones, though made first.
    auto* unplaced = new QPushButton(QStringLiteral("+"), form);
    unplaced->setFocusPolicy(Qt::StrongFocus);
    unplaced->move(0, 0);
    auto* grid = new QGridLayout(form);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    grid->addWidget(first, 1, 0); // listed first, drawn below
    grid->addWidget(second, 0, 0);
    auto* group = new QWidget;
    auto* inner = new QLineEdit(group);
    (new QVBoxLayout(group))->addWidget(inner);
    grid->addWidget(group, 2, 0);
    PageOrderTraversalPolicy::install(form);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    QVERIFY(second->geometry().top() < first->geometry().top());

    QCOMPARE(PageOrderTraversalPolicy::sortedControls(form),
             (QList<QWidget*>{first, second, inner, unplaced}));
    first->setFocus();
    QCOMPARE(tabThrough(3), (QList<QWidget*>{second, inner, unplaced}));
}

QTEST_MAIN(AppShortcutsTest)
#include "AppShortcutsTest.moc"
