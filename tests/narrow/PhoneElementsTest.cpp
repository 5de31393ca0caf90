#include "narrow/PhoneElements.h"
#include "narrow/PhoneFieldFrame.h"
#include "narrow/PhoneLayout.h"
#include "narrow/PhoneLayoutState.h"
#include "narrow/PhoneSheet.h"
#include "support/Await.h"
#include "widgets/AppFonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {
QColor accent() { return QColor(0xFF2E7D32); }

// A started task that runs on by itself; `done` tells when it has ended.
struct Running {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
};
Running start(QCoro::Task<void> task) {
    Running running;
    [](QCoro::Task<void> t, Running r) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *r.error = std::current_exception();
        }
        *r.done = true;
    }(std::move(task), running);
    return running;
}

void settleElements() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // What the event loop deletes later: retired contents, closed sheets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

class PhoneElementsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() { KeyboardInset::setForTests(std::nullopt); }

    void narrowBelowSixHundred_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("599.9") << 599.9 << true;
        QTest::newRow("600") << 600.0 << false;
        QTest::newRow("420") << 420.0 << true;
        QTest::newRow("1280") << 1280.0 << false;
        QTest::newRow("not a number") << std::numeric_limits<qreal>::quiet_NaN() << false;
        QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << false;
    }
    void narrowBelowSixHundred() {
        QFETCH(qreal, width);
        QFETCH(bool, narrow);
        QCOMPARE(PhoneLayout::isPhoneLayout(width), narrow);
    }

    void keyboardInsetIsSetByTests() {
        QSignalSpy changed(&KeyboardInset::instance(), &KeyboardInset::changed);
        QCOMPARE(KeyboardInset::bottom(), 0.0); // desktops have no on-screen keyboard
        KeyboardInset::setForTests(280);
        QCOMPARE(KeyboardInset::bottom(), 280.0);
        KeyboardInset::setForTests(std::nullopt);
        QCOMPARE(KeyboardInset::bottom(), 0.0);
        QCOMPARE(changed.count(), 2);
    }

    void cardsDifferByTone() {
        PhoneElements elements(accent);
        int taps = 0;
        std::unique_ptr<PhoneCard> plain(elements._phoneCard(new QLabel(QStringLiteral("a"))));
        std::unique_ptr<PhoneCard> toned(
            elements._phoneCard(new QLabel(QStringLiteral("b")), [&taps] { ++taps; }, QColor(0xFFD32F2F)));
        QVERIFY(plain->fill() != toned->fill());
        QVERIFY(plain->border() != toned->border());
        QVERIFY(toned->borderWidth() > plain->borderWidth());
        QCOMPARE(toned->border(), QColor(0xFFD32F2F));
        for (PhoneCard* card : {plain.get(), toned.get()}) {
            card->resize(300, 80);
            card->setAttribute(Qt::WA_DontShowOnScreen);
            card->show();
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        }
        QVERIFY(!plain->reactsToTaps());
        QCOMPARE(taps, 1);
    }

    void textActionsAndFields() {
        PhoneElements elements(accent);
        std::unique_ptr<QPushButton> filled(elements._phoneTextAction(0xE145, QStringLiteral("افزودن کالا"), {}));
        std::unique_ptr<QPushButton> outlined(
            elements._phoneTextAction(0xE145, QStringLiteral("از فاکتور مرجع"), {}, false));
        QCOMPARE(filled->property("filled").toBool(), true);
        QCOMPARE(outlined->property("filled").toBool(), false);

        std::unique_ptr<QWidget> bare(elements._phoneField(QStringLiteral("واحد"), new QLineEdit, false));
        std::unique_ptr<QWidget> framed(elements._phoneField(QStringLiteral("کالا"), new QLineEdit));
        QVERIFY(!bare->findChild<PhoneFieldFrame*>());
        QVERIFY(framed->findChild<PhoneFieldFrame*>());
        QCOMPARE(framed->findChild<QLabel*>(QStringLiteral("phoneFieldLabel"))->text(), QStringLiteral("کالا"));
    }

    void aFrameFollowsTheFocusInside() {
        PhoneElements elements(accent);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(&window);
        auto* inside = new QLineEdit;
        auto* outside = new QLineEdit;
        column->addWidget(elements._phoneField(QStringLiteral("کالا"), inside));
        column->addWidget(outside);
        window.show();
        QApplication::setActiveWindow(&window);
        auto* frame = window.findChild<PhoneFieldFrame*>();
        QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
        outside->setFocus();
        settleElements();
        QVERIFY(!frame->focusInside());
        QCOMPARE(frame->borderWidth(), 1.0);
        inside->setFocus();
        settleElements();
        QVERIFY(frame->focusInside());
        QCOMPARE(frame->borderColour(), accent());
        QCOMPARE(frame->borderWidth(), 1.6);
        outside->setFocus();
        settleElements();
        QVERIFY(!frame->focusInside());
        QVERIFY(!inside->hasFrame()); // the frame is the field's only outline
    }

    // Two sheets stacked raise the count to two; it falls back to zero once
    // both have closed, and the sheet's confirm button only closes.
    void stackedSheetsCountOpenSheets() {
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(420, 800);
        page.show();
        PhoneLayoutState state;
        QSignalSpy counts(&state, &PhoneLayoutState::openSheetsChanged);
        auto lines = [](QWidget*) { return QList<QWidget*>{new QLineEdit}; };
        Running first = start(PhoneElements::_phoneSheet(&page, &state, accent(), lines, QStringLiteral("ردیف 1")));
        QCOMPARE(state.phoneOpenSheets(), 1);
        Running second = start(PhoneElements::_phoneSheet(&page, &state, accent(), lines, QStringLiteral("خریدار"),
                                                          new QPushButton(QStringLiteral("x"))));
        QCOMPARE(state.phoneOpenSheets(), 2);
        const QList<PhoneSheet*> open = PhoneSheet::openOver(&page);
        QCOMPARE(open.size(), 2);
        QVERIFY(!open[0]->trailing()); // without trailing only the title
        QVERIFY(open[1]->trailing());
        QCOMPARE(open[0]->titleLabel()->text(), QStringLiteral("ردیف 1"));
        QCOMPARE(open[0]->confirmButton()->text(), QStringLiteral("تأیید"));

        QTest::mouseClick(open[1]->confirmButton(), Qt::LeftButton);
        settleElements();
        QVERIFY(*second.done && !*first.done);
        QCOMPARE(state.phoneOpenSheets(), 1);
        QTest::keyClick(open[0], Qt::Key_Escape);
        settleElements();
        QVERIFY(*first.done);
        QCOMPARE(state.phoneOpenSheets(), 0);
        QCOMPARE(counts.count(), 4);
        QVERIFY(PhoneSheet::openOver(&page).isEmpty());
    }

    // A sheet's contents follow the relayout counter and keep the focus.
    void sheetsRebuildOnRelayout() {
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(420, 800);
        page.show();
        QApplication::setActiveWindow(&page);
        PhoneLayoutState state;
        int builds = 0;
        Running sheet = start(PhoneElements::_phoneSheet(&page, &state, accent(), [&builds](QWidget*) {
            ++builds;
            auto* edit = new QLineEdit(QStringLiteral("build %1").arg(builds));
            edit->setObjectName(QStringLiteral("line"));
            return QList<QWidget*>{edit};
        }, QStringLiteral("مشخصات فاکتور")));
        PhoneSheet* open = PhoneSheet::openOver(&page).value(0);
        QVERIFY(open);
        auto* edit = open->contents()->findChild<QLineEdit*>(QStringLiteral("line"));
        edit->setFocus();
        edit->setCursorPosition(3);
        state.bumpRelayout();
        settleElements();
        QCOMPARE(builds, 2);
        QLineEdit* again = nullptr;
        for (auto* e : open->contents()->findChildren<QLineEdit*>(QStringLiteral("line")))
            if (e->text() == QStringLiteral("build 2")) again = e;
        QVERIFY(again);
        QCOMPARE(QApplication::focusWidget(), again);
        QCOMPARE(again->cursorPosition(), 3);
        open->dismiss();
        settleElements();
        QVERIFY(*sheet.done);
    }

    // The page goes while its sheet is open: the sheet goes with it, the task
    // ends, and the count is not touched once the page is gone.
    void pageClosedUnderAnOpenSheet() {
        PhoneLayoutState state;
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(420, 800);
        auto* page = new QWidget(window);
        window->show();
        Running sheet = start(PhoneElements::_phoneSheet(page, &state, accent(),
                                                         [](QWidget*) { return QList<QWidget*>{}; },
                                                         QStringLiteral("ردیف 2")));
        QCOMPARE(state.phoneOpenSheets(), 1);
        delete page;
        settleElements();
        QVERIFY(*sheet.done);
        QVERIFY(!*sheet.error);
        QCOMPARE(state.phoneOpenSheets(), 1);
        QVERIFY(PhoneSheet::openOver(window).isEmpty());

        // A page that is its own window takes its sheet with it.
        auto* alone = new QWidget;
        alone->setAttribute(Qt::WA_DontShowOnScreen);
        alone->resize(420, 800);
        alone->show();
        Running second = start(PhoneElements::_phoneSheet(alone, &state, accent(),
                                                          [](QWidget*) { return QList<QWidget*>{}; },
                                                          QStringLiteral("ردیف 3")));
        QCOMPARE(state.phoneOpenSheets(), 2);
        delete alone;
        settleElements();
        QVERIFY(*second.done);
        QCOMPARE(state.phoneOpenSheets(), 2);
        delete window;
    }

    // A builder that fails lowers the count again and passes the failure on.
    void aSheetThatFailsLowersTheCount() {
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        PhoneLayoutState state;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(PhoneElements::_phoneSheet(&page, &state, accent(),
                                                                  [](QWidget*) -> QList<QWidget*> {
                                                                      throw std::runtime_error("no contents");
                                                                  },
                                                                  QStringLiteral("x"))));
        QCOMPARE(state.phoneOpenSheets(), 0);
    }
};

QTEST_MAIN(PhoneElementsTest)
#include "PhoneElementsTest.moc"
