#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// The window around the frame: counts the Escape presses left unhandled.
class Window : public QWidget {
public:
    int unhandledEscapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) ++unhandledEscapes;
        QWidget::keyPressEvent(event);
    }
};

class Page : public QWidget {
public:
    explicit Page(QLineEdit* field = new QLineEdit) : field(field) {
        (new QVBoxLayout(this))->addWidget(field);
    }
    QLineEdit* field;
    bool agrees = true;

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(agrees); }
};

// A field with a use of its own for Escape.
class EscapeField : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            event->accept();
        else
            QLineEdit::keyPressEvent(event);
    }
};

void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}
} // namespace

class EscapeToBackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { delete window_; }
    void escapePopsTheTopPageButNeverTheRoute();
    void onlyAFirstPressOfEscapeCounts_data();
    void onlyAFirstPressOfEscapeCounts();
    void aFieldThatHandlesEscapeKeepsThePage();
    void aPageThatRefusesStaysAndTheKeyIsSpent();
    void escapeInADialogNeverPopsThePageUnderIt_data();
    void escapeInADialogNeverPopsThePageUnderIt();
    void topRouteIsTheOpenDialogElseTheTopPage();

private:
    Window* window_ = nullptr;
    Navigator* nav_ = nullptr;
    EscapeToBack* frame_ = nullptr;
};

void EscapeToBackTest::init() {
    window_ = new Window;
    nav_ = new Navigator;
    frame_ = new EscapeToBack(nav_);
    (new QVBoxLayout(window_))->addWidget(frame_);
    window_->resize(400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    nav_->push(new Page);
}

void EscapeToBackTest::escapePopsTheTopPageButNeverTheRoute() {
    QVERIFY(frame_->focusPolicy() == Qt::NoFocus);
    auto* route = nav_->top();
    auto* first = new Page;
    nav_->push(first);
    auto* second = new Page;
    nav_->push(second);
    second->field->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(nav_->top(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(nav_->top(), route);
    QCOMPARE(window_->unhandledEscapes, 0);

    // Only the route: left unhandled, it rises past the frame.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(nav_->count(), 1);
    QCOMPARE(window_->unhandledEscapes, 1);
}

void EscapeToBackTest::onlyAFirstPressOfEscapeCounts_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("pops");
    QTest::newRow("press") << int(QEvent::KeyPress) << int(Qt::Key_Escape) << false << true;
    QTest::newRow("held down (repeat)") << int(QEvent::KeyPress) << int(Qt::Key_Escape) << true << false;
    QTest::newRow("release") << int(QEvent::KeyRelease) << int(Qt::Key_Escape) << false << false;
    QTest::newRow("another key") << int(QEvent::KeyPress) << int(Qt::Key_Backspace) << false << false;
}

void EscapeToBackTest::onlyAFirstPressOfEscapeCounts() {
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, pops);
    auto* page = new Page;
    nav_->push(page);
    sendKey(page->field, QEvent::Type(type), Qt::Key(key), autoRepeat);
    QCOMPARE(nav_->count(), pops ? 1 : 2);

    // Through the handler itself, with the frame as the node.
    if (!pops) {
        QKeyEvent event(QEvent::Type(type), key, Qt::NoModifier, QString(), autoRepeat);
        QVERIFY(!frame_->_onKey(frame_, &event));
    }
}

void EscapeToBackTest::aFieldThatHandlesEscapeKeepsThePage() {
    auto* page = new Page(new EscapeField);
    nav_->push(page);
    page->field->setFocus();
    QTest::keyClick(page->field, Qt::Key_Escape);
    QCOMPARE(nav_->count(), 2);
}

void EscapeToBackTest::aPageThatRefusesStaysAndTheKeyIsSpent() {
    auto* page = new Page;
    page->agrees = false;
    nav_->push(page);
    QTest::keyClick(page->field, Qt::Key_Escape);
    QCOMPARE(nav_->top(), page);
    QCOMPARE(window_->unhandledEscapes, 0);
}

void EscapeToBackTest::escapeInADialogNeverPopsThePageUnderIt_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("closes");
    QTest::newRow("closes on a click beside it") << 2 << true << false << true;
    QTest::newRow("does not close on a click beside it") << 2 << false << false << false;
    QTest::newRow("held down (repeat)") << 2 << true << true << false;
    QTest::newRow("over the route alone") << 1 << true << false << true;
    QTest::newRow("over the route alone, not dismissible") << 1 << false << false << false;
}

void EscapeToBackTest::escapeInADialogNeverPopsThePageUnderIt() {
    QFETCH(int, pages);
    QFETCH(bool, dismissible);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, closes);
    if (pages == 2) nav_->push(new Page);
    auto* dialog = new QDialog(nav_->top());
    auto* field = new QLineEdit(dialog);
    (new QVBoxLayout(dialog))->addWidget(field);
    EscapeToBack::setBarrierDismissible(dialog, dismissible);
    QSignalSpy rejected(dialog, &QDialog::rejected);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    field->setFocus();

    sendKey(field, QEvent::KeyPress, Qt::Key_Escape, autoRepeat);
    QCOMPARE(dialog->isVisible(), !closes);
    QCOMPARE(rejected.count(), closes ? 1 : 0);
    QCOMPARE(nav_->count(), pages);
    QCOMPARE(window_->unhandledEscapes, 0);
}

void EscapeToBackTest::topRouteIsTheOpenDialogElseTheTopPage() {
    auto* page = new Page;
    nav_->push(page);
    QCOMPARE(EscapeToBack::_topRoute(nav_), page);
    QCOMPARE(nav_->count(), 2); // nothing removed

    auto* dialog = new QDialog(page);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(EscapeToBack::_topRoute(nav_), dialog);
    dialog->close();
    QCOMPARE(EscapeToBack::_topRoute(nav_), page);

    // A dialog of another window is not ours.
    QWidget other;
    auto* foreign = new QDialog(&other);
    foreign->open();
    QVERIFY(QTest::qWaitForWindowExposed(foreign));
    QCOMPARE(EscapeToBack::_topRoute(nav_), page);
    foreign->close();
    QCOMPARE(EscapeToBack::_topRoute(nullptr), nullptr);
}

QTEST_MAIN(EscapeToBackTest)
#include "EscapeToBackTest.moc"
