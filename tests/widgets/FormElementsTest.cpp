// The colour rules of the themes and the small form elements: the drop-down
// field, the back button, the accent-tinted form, the row of pills, the
// labelled field and the ledger tones of a chosen theme.
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/ScrollEdgeArrows.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

class FormElementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { AppTheme::setDarkMode(false); }
    void onColorPicksTheMoreContrastingText_data();
    void onColorPicksTheMoreContrastingText();
    void readableInkKeepsWhatReadsAndShiftsTheRest_data();
    void readableInkKeepsWhatReadsAndShiftsTheRest();
    void themedColoursFollowTheThemeSwitch_data();
    void themedColoursFollowTheThemeSwitch();
    void dropdownMenuIsAsWideAsTheFieldUpTo360_data();
    void dropdownMenuIsAsWideAsTheFieldUpTo360();
    void dropdownChoiceRunsTheActionAndShowsTheLabel();
    void anEmptyDropdownsHintReadsInBothThemes_data();
    void anEmptyDropdownsHintReadsInBothThemes();
    void aShortMenuShowsEveryEntryWithoutScrolling_data();
    void aShortMenuShowsEveryEntryWithoutScrolling();
    void aComboBoxListOpensUnderItsFieldFromTheRight_data();
    void aComboBoxListOpensUnderItsFieldFromTheRight();
    void backButtonClosesItsPageUnlessGivenAnAction_data();
    void backButtonClosesItsPageUnlessGivenAnAction();
    void accentFormTintsSelectionAndFocusedFields();
    void pillsScrollInOneLineOnPhonesAndWrapOnWideWindows();
    void switchReportsThePressAndShowsWhatItsOwnerSets();
    void labelledFieldStandsUnderItsCaption_data();
    void labelledFieldStandsUnderItsCaption();
    void tonesOfAChosenThemeMatchThatThemeShown();
};

void FormElementsTest::initTestCase() {
    AppFonts::load();
    AppTheme::setDarkMode(false);
}

void FormElementsTest::onColorPicksTheMoreContrastingText_data() {
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("text");
    const QRgb white = 0xFFFFFFFF;
    const QRgb dark = Database::darkText;
    QTest::newRow("black") << QRgb(0xFF000000) << white;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << dark;
    QTest::newRow("teal 258786") << QRgb(0xFF258786) << white;
    QTest::newRow("teal 009688") << QRgb(0xFF009688) << dark;
    QTest::newRow("grey 600") << Database::grey600 << white;
    QTest::newRow("grey 500") << Database::grey500 << dark;
    QTest::newRow("save amber") << QRgb(0xFFD89422) << dark;
    QTest::newRow("alpha plays no part") << QRgb(0x10000000) << white;
    // Both sides of the luminance (about 0.2017) where the answer turns.
    QTest::newRow("grey 7A, L 0.195") << QRgb(0xFF7A7A7A) << white;
    QTest::newRow("grey 7D, L 0.205") << QRgb(0xFF7D7D7D) << dark;
}

void FormElementsTest::onColorPicksTheMoreContrastingText() {
    QFETCH(QRgb, background);
    QFETCH(QRgb, text);
    QCOMPARE(Database::onColor(QColor::fromRgba(background)).rgba(), text);
}

void FormElementsTest::readableInkKeepsWhatReadsAndShiftsTheRest_data() {
    QTest::addColumn<QRgb>("ink");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<double>("least");
    QTest::addColumn<bool>("kept");
    QTest::newRow("dark green on white") << QRgb(0xFF42702C) << QRgb(0xFFFFFFFF) << 4.5 << true;
    QTest::newRow("dark green on a dark page") << QRgb(0xFF42702C) << QRgb(0xFF141218) << 4.5 << false;
    QTest::newRow("light green on white") << QRgb(0xFF81C784) << QRgb(0xFFFFFFFF) << 4.5 << false;
    QTest::newRow("light green on white, large") << QRgb(0xFF81C784) << QRgb(0xFFFFFFFF) << 3.0 << false;
    QTest::newRow("green 388E3C on white, large") << QRgb(0xFF388E3C) << QRgb(0xFFFFFFFF) << 3.0 << true;
    QTest::newRow("near black on a dark card") << QRgb(0xFF1A1A1A) << QRgb(0xFF2B2930) << 4.5 << false;
}

// A colour that reads stays as it is; one that does not moves towards the
// end that reads on its background, just far enough, keeping its alpha.
void FormElementsTest::readableInkKeepsWhatReadsAndShiftsTheRest() {
    QFETCH(QRgb, ink);
    QFETCH(QRgb, background);
    QFETCH(double, least);
    QFETCH(bool, kept);
    const QColor given = QColor::fromRgba(ink);
    const QColor behind = QColor::fromRgba(background);
    QCOMPARE(Database::contrastRatio(given, behind) >= least, kept);
    const QColor shown = Database::readableOn(given, behind, least);
    if (kept) {
        QCOMPARE(shown.rgba(), ink);
        return;
    }
    QVERIFY2(Database::contrastRatio(shown, behind) >= least, qPrintable(shown.name()));
    const bool darkBehind = Database::onColor(behind) == QColor(Qt::white);
    QCOMPARE(Database::relativeLuminance(shown) > Database::relativeLuminance(given), darkBehind);
    QCOMPARE(shown.alpha(), given.alpha());
}

void FormElementsTest::themedColoursFollowTheThemeSwitch_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QRgb>("accent");
    QTest::addColumn<QRgb>("muted");
    QTest::newRow("light") << false << QRgb(0xFF388E3C) << QRgb(0xFF616161);
    QTest::newRow("dark") << true << QRgb(0xFF81C784) << QRgb(0xFFBDBDBD);
}

void FormElementsTest::themedColoursFollowTheThemeSwitch() {
    QFETCH(bool, dark);
    QFETCH(QRgb, accent);
    QFETCH(QRgb, muted);
    AppTheme::setDarkMode(!dark);
    AppTheme::setDarkMode(dark);
    QCOMPARE(Database::themedAccent(QColor::fromRgba(0xFF81C784), QColor::fromRgba(0xFF388E3C)).rgba(),
             accent);
    QCOMPARE(Database::mutedText().rgba(), muted);
    QCOMPARE(Database::fieldOutline().rgba(), Database::grey600);
}

void FormElementsTest::dropdownMenuIsAsWideAsTheFieldUpTo360_data() {
    QTest::addColumn<int>("fieldWidth");
    QTest::addColumn<int>("menuWidth");
    QTest::newRow("300") << 300 << 300;
    QTest::newRow("360") << 360 << 360;
    QTest::newRow("500") << 500 << 360;
}

void FormElementsTest::dropdownMenuIsAsWideAsTheFieldUpTo360() {
    QFETCH(int, fieldWidth);
    QFETCH(int, menuWidth);
    QWidget window;
    auto* field =
        new RoundedDropdownField({.choices = {{QStringLiteral("ریال"), 1}, {QStringLiteral("تومان"), 2}},
                                  .onChanged = [](const QVariant&) {},
                                  .label = QStringLiteral("واحد پول"),
                                  .icon = 0xE227});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    window.resize(fieldWidth, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(field->width(), fieldWidth);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(fieldWidth / 2, 30));
    QListWidget* menu = field->menuList();
    QVERIFY(menu);
    QCOMPARE(menu->window()->width(), menuWidth);
    menu->window()->close();
}

void FormElementsTest::anEmptyDropdownsHintReadsInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// «انتخاب کنید» in a field with nothing chosen is read on the page of the
// theme in force at 4.5 : 1 or better.
void FormElementsTest::anEmptyDropdownsHintReadsInBothThemes() {
    QFETCH(bool, dark);
    AppTheme::setDarkMode(dark);
    const QColor page = AppTheme::current().pageBackground();
    QWidget window;
    window.setObjectName(QStringLiteral("page"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.setStyleSheet(QStringLiteral("#page { background: %1; }").arg(page.name()));
    auto* field = new RoundedDropdownField({.choices = {{QStringLiteral("میز"), 1}},
                                            .onChanged = [](const QVariant&) {},
                                            .label = QStringLiteral("محصول"),
                                            .hint = QStringLiteral("انتخاب کنید")});
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(400, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The hint stands in the middle of the field, away from its edge and label.
    double best = 1;
    for (int y = shot.height() / 2 - 8; y <= shot.height() / 2 + 8; ++y)
        for (int x = shot.width() / 3; x < shot.width() * 2 / 3; ++x)
            best = std::max(best, Database::contrastRatio(QColor::fromRgb(shot.pixel(x, y)), page));
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
}

void FormElementsTest::aShortMenuShowsEveryEntryWithoutScrolling_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << false;
    QTest::newRow("eight") << 8 << false;
    QTest::newRow("twelve") << 12 << true;
}

// A menu of a few entries shows them all, each whole, with no scroll bar or
// arrows; a long one scrolls.
void FormElementsTest::aShortMenuShowsEveryEntryWithoutScrolling() {
    QFETCH(int, entries);
    QFETCH(bool, scrolls);
    QList<RoundedDropdownField::Choice> choices;
    for (int i = 0; i < entries; ++i) choices.append({QStringLiteral("گزینه %1").arg(i + 1), i});
    QWidget window;
    auto* field = new RoundedDropdownField(
        {.choices = choices, .onChanged = [](const QVariant&) {}, .label = QStringLiteral("الگوی محاسبه")});
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(400, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->openMenu();
    QListWidget* menu = field->menuList();
    QVERIFY(menu);
    QCoreApplication::processEvents();
    QCOMPARE(menu->verticalScrollBar()->isVisible(), scrolls);
    if (!scrolls)
        for (int row = 0; row < entries; ++row)
            QVERIFY2(menu->viewport()->rect().contains(menu->visualItemRect(menu->item(row))),
                     qPrintable(QStringLiteral("%1 in %2x%3").arg(QString::number(menu->visualItemRect(menu->item(row)).bottom()), QString::number(menu->viewport()->width()), QString::number(menu->viewport()->height()))));
    menu->window()->close();
}

void FormElementsTest::aComboBoxListOpensUnderItsFieldFromTheRight_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("current");
    QTest::newRow("two, the first chosen") << QStringList{QStringLiteral("عدد"), QStringLiteral("متر")} << 0;
    QTest::newRow("two, the second chosen") << QStringList{QStringLiteral("عدد"), QStringLiteral("متر")} << 1;
    QTest::newRow("names wider than the field")
        << QStringList{QStringLiteral("بدون تبدیل"), QStringLiteral("تومان ایران"), QStringLiteral("دلار آمریکا"),
                       QStringLiteral("درهم امارات متحده عربی")}
        << 2;
}

// A combo box's list drops under its field, its right edge on the field's
// (the start of a right-to-left page), and shows a few entries whole with
// no scroll arrows.
void FormElementsTest::aComboBoxListOpensUnderItsFieldFromTheRight() {
    QFETCH(QStringList, entries);
    QFETCH(int, current);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* combo = new QComboBox;
    combo->addItems(entries);
    combo->setCurrentIndex(current);
    combo->setFixedWidth(110);
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(combo);
    line->addStretch(1);
    auto* column = new QVBoxLayout(&window);
    column->addLayout(line);
    column->addStretch(1);
    window.resize(420, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QCoreApplication::processEvents();
    QWidget* popup = combo->view()->window();
    QVERIFY(popup && popup != &window && popup->isVisible());
    const QRect field(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    const QRect list = popup->geometry();
    QVERIFY2(qAbs(list.right() - field.right()) <= 1,
             qPrintable(QStringLiteral("list %1..%2, field %3..%4").arg(list.left()).arg(list.right()).arg(field.left()).arg(field.right())));
    QVERIFY2(list.top() >= field.bottom() - 1, qPrintable(QStringLiteral("list from %1, field down to %2").arg(list.top()).arg(field.bottom())));
    for (QWidget* part : popup->findChildren<QWidget*>())
        QVERIFY2(!(part->isVisible() && QByteArray(part->metaObject()->className()).contains("Scroller")),
                 "scroll arrows on a short list");
    QVERIFY(!combo->view()->verticalScrollBar()->isVisible());
    for (int row = 0; row < entries.size(); ++row) {
        const QModelIndex index = combo->model()->index(row, 0);
        const QRect shown = combo->view()->visualRect(index);
        QVERIFY2(combo->view()->viewport()->rect().contains(shown), qPrintable(entries[row]));
        QVERIFY2(shown.width() >= combo->view()->sizeHintForIndex(index).width(), qPrintable(entries[row]));
    }
    combo->hidePopup();
}

void FormElementsTest::dropdownChoiceRunsTheActionAndShowsTheLabel() {
    QList<QVariant> chosen;
    QWidget window;
    auto* field =
        new RoundedDropdownField({.choices = {{QStringLiteral("نقدی"), QStringLiteral("cash")},
                                              {QStringLiteral("چک"), QStringLiteral("cheque")}},
                                  .onChanged = [&chosen](const QVariant& value) { chosen << value; },
                                  .label = QStringLiteral("روش پرداخت"),
                                  .hint = QStringLiteral("انتخاب کنید")});
    auto* idle = new RoundedDropdownField(
        {.choices = {{QStringLiteral("نقدی"), 1}}, .label = QStringLiteral("بی‌عمل")});
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(idle);
    window.resize(320, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!field->labelFloats());

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    QListWidget* menu = field->menuList();
    QVERIFY(menu);
    QCOMPARE(menu->count(), 2);
    QCOMPARE(menu->item(1)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(menu->window()->layoutDirection(), Qt::RightToLeft);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(chosen, QList<QVariant>{QStringLiteral("cheque")});
    QVERIFY(!field->menuList());
    QCOMPARE(field->selectedLabel(), QStringLiteral("چک"));
    QVERIFY(field->labelFloats());

    // Without an action the field is disabled and opens nothing.
    QVERIFY(!idle->isEnabled());
    QTest::mouseClick(idle, Qt::LeftButton, {}, QPoint(100, 30));
    QVERIFY(!idle->menuList());
}

void FormElementsTest::backButtonClosesItsPageUnlessGivenAnAction_data() {
    QTest::addColumn<bool>("withAction");
    QTest::newRow("no action: closes the page") << false;
    QTest::newRow("action: runs it instead") << true;
}

void FormElementsTest::backButtonClosesItsPageUnlessGivenAnAction() {
    QFETCH(bool, withAction);
    int ran = 0;
    QWidget window;
    auto* navigator = new Navigator;
    (new QVBoxLayout(&window))->addWidget(navigator);
    navigator->push(new QWidget);
    auto* page = new QWidget;
    auto* button = withAction ? new AppBackButton({}, [&ran] { ++ran; }) : new AppBackButton;
    (new QVBoxLayout(page))->addWidget(button);
    navigator->push(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->toolTip(), QStringLiteral("بازگشت"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(navigator->count(), withAction ? 2 : 1);
    QCOMPARE(ran, withAction ? 1 : 0);
}

void FormElementsTest::accentFormTintsSelectionAndFocusedFields() {
    const QColor accent = QColor::fromRgba(0xFF6A1B9A);
    QWidget window;
    auto* content = new QWidget;
    auto* focused = new QLineEdit(QStringLiteral("متن"));
    auto* other = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("تأیید"));
    auto* fields = new QVBoxLayout(content);
    fields->addWidget(focused);
    fields->addWidget(other);
    fields->addWidget(button);
    auto* form = new AccentFormTheme(accent, content);
    auto* outside = new QLineEdit;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(form);
    layout->addWidget(outside);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    focused->setFocus();
    QCoreApplication::processEvents();

    // The theme switch keeps the tint and brings the rest of the theme.
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        QCoreApplication::processEvents();
        QColor selection = accent;
        selection.setAlpha(AccentFormTheme::selectionAlpha);
        QCOMPARE(focused->palette().color(QPalette::Highlight), selection);
        QCOMPARE(focused->palette().color(QPalette::Text), AppTheme::current().text());
        QCOMPARE(button->palette().color(QPalette::ButtonText), accent);
        QCOMPARE(outside->palette().color(QPalette::Highlight), AppTheme::current().highlight());
        QCOMPARE(AccentFormTheme::accentFor(focused), accent);
        QCOMPARE(AccentFormTheme::accentFor(outside), AppTheme::current().primary());

        // The focused field's edge is the accent, two pixels wide; the
        // others keep the theme's edge.
        const int mid = focused->height() / 2;
        const QImage shot = focused->grab().toImage();
        QCOMPARE(QColor(shot.pixel(0, mid)), accent);
        QCOMPARE(QColor(shot.pixel(1, mid)), accent);
        const QImage idle = other->grab().toImage();
        QCOMPARE(QColor(idle.pixel(0, mid)), AppTheme::current().inputBorder());
        QVERIFY(QColor(idle.pixel(1, mid)) != accent);
    }
}

void FormElementsTest::pillsScrollInOneLineOnPhonesAndWrapOnWideWindows() {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    QList<QWidget*> pills;
    for (int i = 0; i < 6; ++i) {
        auto* pill = new QLabel(QStringLiteral("برچسب %1").arg(i + 1));
        pill->setFixedSize(180, 32);
        pills << pill;
    }
    auto* wrap = new PhoneScrollWrap(8, 6, pills);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(wrap);
    layout->addStretch();
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto lines = [&] {
        QSet<int> tops;
        for (QWidget* pill : pills)
            tops.insert(pill->mapTo(&window, QPoint(0, 0)).y());
        return tops.size();
    };
    // Phone width, then wide (6 × 180 wraps in 700), then phone again.
    for (const int width : {400, 700, 500}) {
        window.resize(width, 400);
        QCoreApplication::processEvents();
        const bool phone = width < 600;
        QCOMPARE(wrap->isPhoneLayout(), phone);
        QCOMPARE(wrap->scroller()->isVisible(), phone);
        if (phone) {
            QCOMPARE(lines(), 1);
            for (QWidget* pill : pills)
                QCOMPARE(pill->parentWidget(), wrap->scroller()->widget());
            QVERIFY(wrap->scroller()->horizontalScrollBar()->maximum() > 0);
            // At rest on the first pill: more lies after the visible part only.
            QVERIFY(wrap->arrows()->moreAfter());
            QVERIFY(!wrap->arrows()->moreBefore());
            // The first pill stands at the right.
            QVERIFY(pills[0]->mapTo(&window, QPoint(0, 0)).x() > pills[1]->mapTo(&window, QPoint(0, 0)).x());
        } else {
            QCOMPARE(lines(), 2);
            for (QWidget* pill : pills)
                QVERIFY(wrap->geometry().contains(pill->mapTo(&window, pill->rect().bottomRight())));
        }
    }
}

void FormElementsTest::switchReportsThePressAndShowsWhatItsOwnerSets() {
    SwitchToggle toggle(false);
    toggle.setLayoutDirection(Qt::LeftToRight);
    QSignalSpy flips(&toggle, &SwitchToggle::flipped);
    // A press asks for the other value; only the owner's setOn changes what shows.
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QCOMPARE(flips.count(), 1);
    QCOMPARE(flips.at(0).at(0).toBool(), true);
    QVERIFY(!toggle.isOn());
    toggle.setOn(true);
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    QCOMPARE(flips.count(), 2);
    QCOMPARE(flips.at(1).at(0).toBool(), false);
    QVERIFY(toggle.isOn());
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QCOMPARE(flips.count(), 2);

    // While on, the track takes the owner's accent and the thumb sits at the end.
    toggle.setEnabled(true);
    toggle.clearFocus();
    const QColor accent(0x00, 0x79, 0x6B);
    toggle.setAccent([accent] { return accent; });
    const QImage picture = toggle.grab().toImage();
    QCOMPARE(picture.pixelColor(10, 15), accent);
    QCOMPARE(picture.pixelColor(35, 15), Database::onColor(accent));
}

void FormElementsTest::labelledFieldStandsUnderItsCaption_data() {
    QTest::addColumn<bool>("showCaption");
    QTest::addColumn<QString>("note");
    QTest::newRow("caption only") << true << QString();
    QTest::newRow("with a note") << true << QStringLiteral("یادداشت");
    QTest::newRow("caption hidden, room kept") << false << QString();
}

// The caption over the field, the note under it; a hidden caption keeps a
// line of its own so that fields in a row still line up.
void FormElementsTest::labelledFieldStandsUnderItsCaption() {
    QFETCH(bool, showCaption);
    QFETCH(QString, note);
    auto* field = new QLineEdit;
    std::unique_ptr<QWidget> box(PageKit::labelled(QStringLiteral("مبلغ"), field,
                                                   {.name = QStringLiteral("amountBox"), .note = note,
                                                    .showCaption = showCaption}));
    QCOMPARE(box->objectName(), QStringLiteral("amountBox"));
    auto* caption = box->findChild<TextBlock*>(QStringLiteral("caption"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), showCaption ? QStringLiteral("مبلغ") : QStringLiteral(" "));
    auto* column = qobject_cast<QVBoxLayout*>(box->layout());
    QVERIFY(column);
    QCOMPARE(column->indexOf(caption), 0);
    QCOMPARE(column->indexOf(field), 1);
    auto* shownNote = box->findChild<TextBlock*>(QStringLiteral("note"));
    QCOMPARE(shownNote != nullptr, !note.isEmpty());
    if (shownNote) {
        QCOMPARE(shownNote->text(), note);
        QCOMPARE(column->indexOf(shownNote), 2);
    }
}

// What a page draws for the other theme reads the same tones as that theme
// shown.
void FormElementsTest::tonesOfAChosenThemeMatchThatThemeShown() {
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        const LedgerTones shown = LedgerTones::of();
        for (const bool chosen : {false, true}) {
            const LedgerTones tones = LedgerTones::inTheme(chosen);
            QCOMPARE(tones.isDark(), chosen);
            QCOMPARE(tones.cost() == shown.cost(), chosen == dark);
            QCOMPARE(tones.outflow() == shown.outflow(), chosen == dark);
            QCOMPARE(tones.accent() == shown.accent(), chosen == dark);
        }
    }
}

QTEST_MAIN(FormElementsTest)
#include "FormElementsTest.moc"
