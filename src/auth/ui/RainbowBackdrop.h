// The painting behind the phone page: the surface colour under five soft
// discs of the rainbow colours. The painting is kept and made again only
// when the size, the dark flag or the surface colour changes.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class RainbowBackdrop final : public QWidget {
    Q_OBJECT
  public:
    explicit RainbowBackdrop(QWidget* parent = nullptr);

    // Follows the theme in force on its own; this sets the look directly.
    void setLook(bool dark, const QColor& surface);
    bool isDark() const { return m_dark; }
    QColor surface() const { return m_surface; }

    // The painting at a size in device pixels.
    static QImage paint(QSize size, bool dark, const QColor& surface);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_dark = false;
    QColor m_surface;
    QImage m_cache;
};
