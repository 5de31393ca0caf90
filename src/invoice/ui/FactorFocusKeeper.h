// Keyboard help around an invoice editor. The keeper remembers the last
// control that had the focus inside the editor; when the focus has been
// dropped (nothing has it, or only the page itself), Tab and Shift+Tab go
// on from that control instead of from the top of the page. Only the keeper
// focused last acts, and only while its page is on top. The theme draws an
// amber ring around a focused button inside the editor.
#pragma once

#include <QPointer>
#include <QWidget>

class FactorFocusKeeper final : public QWidget {
    Q_OBJECT
  public:
    explicit FactorFocusKeeper(QWidget* child, QWidget* parent = nullptr);
    ~FactorFocusKeeper() override;

    QWidget* last() const { return m_last; }
    bool isActive() const;
    static FactorFocusKeeper* active();
    // Whether the focus has been dropped, as far as this editor is concerned.
    bool focusDropped() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void track(QWidget* now);
    bool onTab(bool forward);
    bool pageOnTop() const;

    QPointer<QWidget> m_last;
};

class FactorFocusTheme final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kRing = 0xFFFFC107;
    static constexpr qreal kRingWidth = 2.5;
    explicit FactorFocusTheme(QWidget* child, QWidget* parent = nullptr);
    ~FactorFocusTheme() override;
    // The button inside whose ring is drawn now, or null.
    QWidget* ringed() const;

  private:
    class Ring;
    Ring* m_ring;
};
