// The page slider: a slide ended by whoever waits for the window to settle
// (it is one of the slider's children), and a minimum size asked only for
// the pages in view.
#include "widgets/PageSlider.h"

#include <QAbstractAnimation>
#include <QtTest>

namespace {
// A page that cannot be narrower than `least`.
QWidget* pageOf(int least) {
    auto* page = new QWidget;
    page->setMinimumWidth(least);
    return page;
}
} // namespace

class PageSliderTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Every running animation under the window set to its end leaves the
    // page asked for in place and the other out of view.
    void aSlideEndsWithTheWindowsAnimations() {
        QWidget window;
        window.resize(400, 300);
        auto* slider = new PageSlider(&window);
        slider->setGeometry(window.rect());
        QWidget* first = pageOf(0);
        QWidget* second = pageOf(0);
        slider->addWidget(first);
        slider->addWidget(second);
        window.show();
        slider->jumpTo(0);
        slider->slideTo(1, 300);
        QVERIFY(slider->isSliding());
        int ended = 0;
        for (QAbstractAnimation* animation : window.findChildren<QAbstractAnimation*>()) {
            if (animation->state() != QAbstractAnimation::Running) continue;
            animation->setCurrentTime(animation->totalDuration());
            ++ended;
        }
        QCOMPARE(ended, 1);
        QVERIFY(!slider->isSliding());
        QCOMPARE(second->geometry(), slider->contentsRect());
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible());
    }

    // A page out of view (an editor still laid out for the desktop) does
    // not make the slider ask for its width: it is laid out again for the
    // width it stands in when it comes back.
    void onlyThePagesInViewSetTheLeastWidth() {
        QWidget window;
        window.resize(420, 300);
        auto* slider = new PageSlider(&window);
        slider->setGeometry(window.rect());
        slider->addWidget(pageOf(300));
        slider->addWidget(pageOf(600));
        window.show();
        slider->jumpTo(0);
        QCOMPARE(slider->minimumSizeHint().width(), 300);
        slider->jumpTo(1);
        QCOMPARE(slider->minimumSizeHint().width(), 600);
        // While sliding both pages stand in view.
        slider->slideTo(0, 300);
        QCOMPARE(slider->minimumSizeHint().width(), 600);
    }
};

QTEST_MAIN(PageSliderTest)
#include "PageSliderTest.moc"
