// Tinted boxes the pages draw their rows, tiles and notes with, and the thin
// dividing line between them.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

// How a tinted box is drawn: rounded, filled and bordered, each when given,
// and when asked with a line in the theme's line colour along its bottom.
struct Tint {
    QColor fill{};
    QColor border{};
    qreal radius = 12;
    bool bottomLine = false;
};

// A tinted box that holds a layout.
class TintedBox final : public QWidget {
    Q_OBJECT
  public:
    explicit TintedBox(Tint tint, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Tint m_tint;
};

// The same box as a row or tile pressed as a whole, so it takes the focus and
// the keys a button does: darker under the mouse (the accent's wash when it
// has no fill), a dotted ring in the accent with the focus.
class TintedButton final : public QAbstractButton {
    Q_OBJECT
  public:
    TintedButton(Tint tint, QColor accent, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Tint m_tint;
    QColor m_accent;
};

// A thin dividing line in the theme's line colour, 9 high.
class ThinRule final : public QWidget {
    Q_OBJECT
  public:
    explicit ThinRule(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
