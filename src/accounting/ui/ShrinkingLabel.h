// A one-line label whose text gets smaller, a pixel at a time, until it fits
// its cell, and is cut with an ellipsis below the smallest size: the totals'
// amounts and the remaining amount in words.
#pragma once

#include <QLabel>

class ShrinkingLabel final : public QLabel {
    Q_OBJECT
  public:
    ShrinkingLabel(const QString& text, int largestPx, int smallestPx, QWidget* parent = nullptr);

    // The size and text drawn at a width of the text area.
    struct Fit {
        int pixelSize = 0;
        QString text;
    };
    static Fit fit(const QString& text, QFont font, int width, int largestPx, int smallestPx);
    // As drawn now.
    Fit shown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_largest;
    int m_smallest;
};
