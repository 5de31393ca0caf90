// Pages standing side by side in reading order (right to left in a
// right-to-left window), one shown at a time, that slide sideways from one to
// the next. The page asked for becomes the current widget at once, so focus
// and lookups follow it while the slide is still under way.
#pragma once

#include <QStackedWidget>
#include <QVariantAnimation>

class PageSlider final : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageSlider(QWidget* parent = nullptr);

    // The page in view; between two while sliding.
    double position() const { return position_; }
    bool isSliding() const { return slide_.state() == QAbstractAnimation::Running; }
    // Shows the page without moving; a slide under way to it goes on.
    void jumpTo(int index);
    // Slides from where the view is to the page, easing out.
    void slideTo(int index, int durationMs);

    // The most the pages in view need: a page out of view is laid out again
    // for the width it stands in when it comes back.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void slid();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    bool inView(int index) const;

    QVariantAnimation slide_;
    double position_ = 0;
    int target_ = 0;
};
