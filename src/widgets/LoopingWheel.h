// A spinning wheel of text rows that loops endlessly: after the last row the
// first comes again, in both directions. Rows stand on a drum: the centre row
// is the chosen one, the others lean away and fade. It turns by dragging, the
// mouse wheel and the arrow keys, always coming to rest on a whole row, and
// reports every row that reaches the centre.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class LoopingWheel final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSettleMs = 160;

    struct Look {
        qreal rowHeight = 38;
        qreal diameterRatio = 0.85; // the drum's diameter over the wheel's height
        qreal squeeze = 1.3;        // above 1, rows stand closer and more show
        QFont font{};
        std::function<QColor()> colour{}; // without: the palette's text colour
    };

    LoopingWheel(QStringList rows, int current, Look look, QWidget* parent = nullptr);

    const QStringList& rows() const { return m_rows; }
    int currentIndex() const;
    QString currentText() const { return m_rows.value(currentIndex()); }
    // Stands on a row at once, without reporting it.
    void setCurrentIndex(int index);
    // Turns by whole rows, moving smoothly; reports each row passing the centre.
    void turn(int rows);
    // Rows turned from the first row; fractional while moving.
    qreal position() const { return m_position; }

    void setRowHeight(qreal height);
    qreal rowHeight() const { return m_look.rowHeight; }
    void setTextFont(const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void currentIndexChanged(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    qreal radius() const;
    // The angle between neighbouring rows on the drum.
    qreal rowAngle() const;
    // How far a drag moves the rows near the centre, per row.
    qreal dragPerRow() const;
    void setPosition(qreal position);
    void settleAt(qreal target);

    QStringList m_rows;
    Look m_look;
    qreal m_position = 0;
    int m_reported = 0;
    QVariantAnimation* m_animation;
    qreal m_target = 0;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pressPosition = 0;
    int m_wheelAngle = 0;
};
