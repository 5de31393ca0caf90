// A signed whole amount that shrinks to the width it is given instead of
// being cut, standing at the start or the end of its place.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class SignedAmount;

class FitAmount final : public QWidget {
    Q_OBJECT
  public:
    // `font`: the amount's font at its natural size.
    FitAmount(double value, QFont font, QColor colour, bool atEnd, QWidget* parent = nullptr);
    SignedAmount* amount() const { return m_amount; }
    QSize sizeHint() const override { return m_natural; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QFont m_base;
    bool m_atEnd;
    SignedAmount* m_amount;
    QSize m_natural;
};
