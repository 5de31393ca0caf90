// The one base of the home screen's pressable elements (tiles, table rows,
// header buttons, dock icons, banners): the pointing hand, the focus, the
// keys that press them, and a highlight that follows the pointer and the
// focus, animated from 0 to 1.
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

class HomeButton : public QAbstractButton {
    Q_OBJECT
  public:
    // Which events light it: while hovered or focused, or whichever of
    // entering, leaving, focus in and focus out came last.
    enum class Lit { whileHoveredOrFocused, byLastEvent };

    // `highlightMs`: how long the highlight takes to come or go; 0 keeps
    // none (only the keys and the focus).
    explicit HomeButton(int highlightMs = 0, Lit lit = Lit::whileHoveredOrFocused, QWidget* parent = nullptr);

    bool isHighlighted() const { return lit_ == Lit::byLastEvent ? lastLit_ : hovered_ || focused_; }
    // 0 … 1 on its way to isHighlighted(); 0 without an animation.
    qreal highlight() const;

    // Enter, the numpad's Enter or Space, not repeated by a held key.
    static bool presses(const QKeyEvent* event);

  protected:
    bool isFocusedNow() const { return focused_; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void follow(bool last);
    Lit lit_;
    bool hovered_ = false;
    bool focused_ = false;
    bool lastLit_ = false;
    QVariantAnimation* animation_ = nullptr;
};
