#include "widgets/Navigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A page with one field; it agrees to close unless told otherwise.
class Page : public QWidget {
public:
    explicit Page(bool agrees = true) : agrees_(agrees), field(new QLineEdit(this)) {
        (new QVBoxLayout(this))->addWidget(field);
    }
    std::function<void()> onClose;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (onClose) onClose();
        event->setAccepted(agrees_);
    }

private:
    bool agrees_;

public:
    QLineEdit* field;
};

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { delete window_; }
    void pushShowsThePageOnTopAndPopReturnsToTheOneUnder();
    void theRouteIsNeverPopped();
    void focusReturnsToWhereItWasOnThePageUnder();
    void theTopPageTakesTheFocusWhenItsFocusedControlGoes_data();
    void theTopPageTakesTheFocusWhenItsFocusedControlGoes();
    void maybePopAsksThePage_data();
    void maybePopAsksThePage();
    void aPageDeletedElsewhereLeavesTheStack();
    void theStackIsAsNarrowAsThePageOnTop();

private:
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void NavigatorTest::init() {
    window_ = new QWidget;
    nav_ = new Navigator;
    (new QVBoxLayout(window_))->addWidget(nav_);
    window_->resize(400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void NavigatorTest::pushShowsThePageOnTopAndPopReturnsToTheOneUnder() {
    auto* route = new Page;
    auto* first = new Page;
    auto* second = new Page;
    nav_->push(route);
    nav_->push(first);
    nav_->push(second);
    QCOMPARE(nav_->count(), 3);
    QCOMPARE(nav_->top(), second);
    QCOMPARE(nav_->pageAt(0), route);
    QVERIFY(second->isVisible());
    QVERIFY(!first->isVisible() && !route->isVisible());

    QPointer<QWidget> popped = second;
    QVERIFY(nav_->pop());
    QCOMPARE(nav_->count(), 2);
    QCOMPARE(nav_->top(), first);
    QVERIFY(first->isVisible());
    QVERIFY(popped && !popped->isVisible()); // deleted later, not under the caller's feet
    flushDeletes();
    QVERIFY(popped.isNull());
}

void NavigatorTest::theRouteIsNeverPopped() {
    QVERIFY(!nav_->pop()); // empty
    auto* route = new Page;
    nav_->push(route);
    QVERIFY(!nav_->canPop());
    QVERIFY(!nav_->pop());
    QVERIFY(!nav_->maybePop());
    QCOMPARE(route->closeRequests, 0);
    QCOMPARE(nav_->top(), route);
    QVERIFY(route->isVisible());
}

void NavigatorTest::focusReturnsToWhereItWasOnThePageUnder() {
    auto* route = new Page;
    auto* second = new QLineEdit(route);
    route->layout()->addWidget(second);
    nav_->push(route);
    second->setFocus();
    QCOMPARE(QApplication::focusWidget(), second);

    auto* page = new Page;
    nav_->push(page);
    QVERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);

    // A page that prepared its focus before being pushed keeps that choice.
    auto* prepared = new Page;
    auto* wanted = new QLineEdit(prepared);
    prepared->layout()->addWidget(wanted);
    wanted->setFocus();
    nav_->push(prepared);
    QCOMPARE(QApplication::focusWidget(), wanted);

    nav_->pop();
    nav_->pop();
    QCOMPARE(QApplication::focusWidget(), second);
}

void NavigatorTest::theTopPageTakesTheFocusWhenItsFocusedControlGoes_data() {
    QTest::addColumn<bool>("later");
    QTest::newRow("deleted at once") << false;
    QTest::newRow("hidden, deleted later (a redraw)") << true;
}

void NavigatorTest::theTopPageTakesTheFocusWhenItsFocusedControlGoes() {
    QFETCH(bool, later);
    nav_->push(new Page);
    auto* page = new Page;
    nav_->push(page);
    page->field->setFocus();
    QCOMPARE(QApplication::focusWidget(), page->field);
    if (later) {
        page->field->hide();
        page->field->deleteLater();
        flushDeletes();
    } else {
        delete page->field;
    }
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && (focus == page || page->isAncestorOf(focus)));
}

void NavigatorTest::maybePopAsksThePage_data() {
    QTest::addColumn<bool>("agrees");
    QTest::addColumn<bool>("popsItself");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("pagesLeft");
    QTest::newRow("agrees") << true << false << true << 1;
    QTest::newRow("refuses") << false << false << false << 2;
    // Popping itself while asked must not take the page under it too.
    QTest::newRow("pops itself while asked") << true << true << false << 1;
}

void NavigatorTest::maybePopAsksThePage() {
    QFETCH(bool, agrees);
    QFETCH(bool, popsItself);
    QFETCH(bool, answer);
    QFETCH(int, pagesLeft);
    nav_->push(new Page);
    auto* page = new Page(agrees);
    if (popsItself) page->onClose = [this] { nav_->pop(); };
    nav_->push(page);
    QCOMPARE(nav_->maybePop(), answer);
    QCOMPARE(nav_->count(), pagesLeft);
}

void NavigatorTest::aPageDeletedElsewhereLeavesTheStack() {
    auto* route = new Page;
    nav_->push(route);
    auto* page = new Page;
    nav_->push(page);
    delete page;
    QCOMPARE(nav_->count(), 1);
    QCOMPARE(nav_->top(), route);
    QVERIFY(route->isVisible());
}

void NavigatorTest::theStackIsAsNarrowAsThePageOnTop() {
    auto* wide = new Page;
    wide->setMinimumWidth(1000);
    auto* narrow = new Page;
    narrow->setMinimumWidth(300);
    nav_->push(wide);
    QCOMPARE(nav_->minimumSizeHint().width(), 1000);
    nav_->push(narrow);
    // The wide page underneath no longer holds the window wide.
    QCOMPARE(nav_->minimumSizeHint().width(), 300);
    window_->resize(320, 300);
    QCoreApplication::processEvents();
    QVERIFY(window_->width() < 400);
    QVERIFY(nav_->pop());
    QCOMPARE(nav_->minimumSizeHint().width(), 1000);
}

QTEST_MAIN(NavigatorTest)
#include "NavigatorTest.moc"
