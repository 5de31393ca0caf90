// A thin bar, 4 high, filled from the reading start by a share (0 to 1) of
// its width in a colour, over a track of that colour at `trackAlpha`.
#pragma once

#include <QColor>
#include <QWidget>

class ShareBar final : public QWidget {
    Q_OBJECT
  public:
    ShareBar(double share, QColor colour, int trackAlpha, QWidget* parent = nullptr);
    double share() const { return m_share; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double m_share;
    QColor m_colour;
    int m_trackAlpha;
};
