// A glyph of the icon font centred in a square, optionally on a rounded box
// tinted with the glyph's colour (the icon boxes of headers, cards and steps).
#pragma once

#include <QColor>
#include <QWidget>

class IconBox final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal box = 24;       // side of the square
        qreal glyphSize = 24; // the glyph's size in the square
        int tintAlpha = 0;    // 0: no box behind the glyph
        qreal radius = 0;     // corners of the tinted box
        int weight = 400;
    };

    IconBox(char32_t glyph, const QColor& colour, const Look& look, QWidget* parent = nullptr);

    char32_t glyph() const { return m_glyph; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char32_t m_glyph;
    QColor m_colour;
    Look m_look;
};
