// A sideways scroller with arrows at its ends: where more content lies beyond
// an end, a strip fades the content out towards that edge and holds a round
// button that scrolls by 70 % of the visible width, animated.
//
// It owns the horizontal scrollbar (the scroll controller) and hands it to
// its builder, which returns a scroller that uses it
// (setHorizontalScrollBar); without that nothing is measured.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QAbstractScrollArea;
class QScrollBar;
class QVariantAnimation;

class ScrollEdgeArrows final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QAbstractScrollArea*(QScrollBar* controller)>;

    static constexpr int kStripWidth = 44;
    static constexpr int kAnimationMs = 280;
    static constexpr double kStepFraction = 0.7;
    // Content beyond an end counts from more than this many pixels.
    static constexpr int kSlack = 1;

    explicit ScrollEdgeArrows(const Builder& builder, QWidget* parent = nullptr);

    QScrollBar* controller() const { return m_controller; }
    QAbstractScrollArea* scroller() const { return m_scroller; }

    // More content before the visible part (towards the start, the right in
    // right-to-left) and after it. Both false until first measured.
    bool moreBefore() const { return m_before; }
    bool moreAfter() const { return m_after; }

    QAbstractButton* startButton() const { return m_startButton; }
    QAbstractButton* endButton() const { return m_endButton; }

    // Animated scroll back or forward by 70 % of the visible width, clamped.
    void scrollBack();
    void scrollForward();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();
    void placeStrips();
    void scrollBy(double pixels);

    QScrollBar* m_controller;
    QPointer<QAbstractScrollArea> m_scroller;
    QWidget* m_startStrip;
    QWidget* m_endStrip;
    QAbstractButton* m_startButton;
    QAbstractButton* m_endButton;
    QVariantAnimation* m_animation;
    bool m_before = false;
    bool m_after = false;
};
