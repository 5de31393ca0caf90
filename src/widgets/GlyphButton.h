// A round button showing one glyph of the icon font, in a colour asked for
// when it paints (so it follows the theme), tinted while hovered, pressed or
// focused and faded while disabled.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

class GlyphButton final : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int kDisabledAlpha = 97;

    GlyphButton(char32_t glyph, qreal glyphSize, std::function<QColor()> colour, QWidget* parent = nullptr);

    char32_t glyph() const { return m_glyph; }
    void setGlyph(char32_t glyph);
    QColor colour() const;

    QSize sizeHint() const override { return {36, 36}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    char32_t m_glyph;
    qreal m_glyphSize;
    std::function<QColor()> m_colour;
};
