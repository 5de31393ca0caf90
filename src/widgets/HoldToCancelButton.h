// The button that leaves a form only when held down: the mouse button, Enter
// or Space must stay down for the whole hold time (700 ms) while a bar under
// the label fills. Let go earlier and the short press is reported instead,
// for the form to decide what it means; losing the focus mid-hold cancels the
// hold without reporting anything. A plain click never leaves the form.
#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <functional>

class QVariantAnimation;

class HoldToCancelButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultHoldDuration{700};
    static constexpr qreal barWidth = 96;
    static constexpr qreal barHeight = 3;
    static constexpr int trackAlpha = 40;

    // `buttonKey` becomes the object name.
    HoldToCancelButton(const QString& buttonKey, const QColor& colour, const QString& label,
                       const QString& tooltip, std::function<void()> onCancel,
                       std::function<void()> onShortPress = {},
                       std::chrono::milliseconds holdDuration = defaultHoldDuration,
                       QWidget* parent = nullptr);

    // Of the hold, from 0 to 1; stays at 1 after a completed hold until the
    // next one starts.
    qreal progress() const { return progress_; }
    bool isHolding() const { return holding_; }
    static bool isHoldKey(int key);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QColor colour() const { return colour_; }
    // A form whose accent differs between the themes gives it anew.
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void start();
    void release();
    void reset();
    void onProgressDone();
    QRectF barRect() const;

    QColor colour_;
    QString label_;
    std::function<void()> onCancel_;
    std::function<void()> onShortPress_;
    std::chrono::milliseconds holdDuration_;

    qreal progress_ = 0;
    bool holding_ = false;
    QVariantAnimation* progressAnimation_ = nullptr; // made on the first hold
};
