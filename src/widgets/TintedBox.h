// Tinted boxes the pages draw their rows, tiles and notes with, and the thin
// dividing line between them.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

// A rounded box filled with a tint and bordered, each when given, with a
// line in the theme's line colour along its bottom when asked; holds a layout.
class TintedBox final : public QWidget {
    Q_OBJECT
  public:
    TintedBox(QColor fill, QColor border = QColor(), qreal radius = 12, bool bottomLine = false,
              QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
    bool m_bottomLine;
};

// A tinted row or tile pressed as a whole: darker under the mouse (the
// accent's wash when it has no tint), a dotted ring in the accent with the
// focus.
class TintedButton final : public QAbstractButton {
    Q_OBJECT
  public:
    TintedButton(QColor fill, QColor border, qreal radius, QColor accent, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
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
