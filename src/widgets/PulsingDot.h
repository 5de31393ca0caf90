// The small pulsing mark of unsaved changes: a round dot with a soft glow
// whose opacity runs from 0.35 to 1 and back, 1400 ms each way, for as long
// as it is on screen.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class PulsingDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int halfPeriodMs = 1400;
    static constexpr qreal minOpacity = 0.35;
    static constexpr qreal glowBlur = 4;
    static constexpr qreal glowSpread = 1;
    static constexpr int glowAlpha = 110;

    explicit PulsingDot(const QColor& colour, qreal size, QWidget* parent = nullptr);

    qreal opacity() const { return opacity_; }
    bool isPulsing() const;
    QColor colour() const { return colour_; }
    qreal dotSize() const { return size_; }

    // The opacity at `t` from 0 to 1 of one way: ease-in-out between the ends.
    static qreal opacityAt(qreal t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    qreal size_;
    qreal opacity_ = minOpacity;
    QVariantAnimation* controller_ = nullptr; // made when first shown
};
