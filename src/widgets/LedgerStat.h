// A statistic card: an icon, a label and a figure (an optional plus or minus
// icon, the value, an optional unit). On wide windows, or where its width is
// unbounded (inside a sideways scroller), the card is as wide as its content;
// on narrow windows it takes its share of the run of the wrap container it
// stands in, weighing cards with a unit more than cards without one. A card
// whose figure would be drawn below kFigureFloor in its share takes a run of
// its own; the cards between such cards share their runs among themselves.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class WrapLayout;

class LedgerStat final : public QWidget {
    Q_OBJECT
public:
    enum class Form { wide, phone };

    static constexpr int kMinWideWidth = 150;
    // Below this shared width the card takes the whole width.
    static constexpr int kShareFrom = 240;
    // Below this width the icon moves into the figure line.
    static constexpr int kIconBesideFigureBelow = 100;
    static constexpr int kDefaultSpacing = 10;
    // The smallest pixel size a figure's texts (its unit, or its number
    // without one) are drawn at in a shared run, that of the card's label: a
    // card whose figure would need less takes a run of its own.
    static constexpr qreal kFigureFloor = 10;

    // `sign`: below 0 a "-", above 0 a "+" written straight before the value, 0 none. The value
    // is shown as given; an empty unit shows none.
    LedgerStat(const QString& label, const QString& value, const QString& unit, char32_t icon,
               const QColor& colour, int sign = 0, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    const QString& unit() const { return m_unit; }
    QColor colour() const { return m_colour; }
    int sign() const { return m_sign; }

    // The weight of the card in its run: 1.15 with a unit, 0.6 without.
    double weight() const { return m_unit.isEmpty() ? 0.6 : 1.15; }

    Form form() const;
    // The width the card takes in the phone form, given the width available to it.
    int phoneWidth(int available) const;
    // In the phone form: whether the icon stands after the figure.
    bool iconInFigureLine() const;
    // The label as drawn at the present size: cut with an ellipsis where its
    // line is too short for it.
    QString shownLabel() const;

    // Whether the figure's texts, in the phone form at this card width, are
    // drawn at kFigureFloor or larger.
    bool figureReadsAt(int width) const;

    // The share of a row and the row size, by the row-sharing rule.
    struct Share {
        double share = 1.0 / 3;
        int rowSize = 3;
        int spacing = kDefaultSpacing;
    };
    Share share() const;
    // floor(share × (available − (n − 1) × spacing)), or `available` below 240.
    static int sharedWidth(const Share& share, int available);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place {
        const WrapLayout* wrap = nullptr;
        const QWidget* child = nullptr; // the wrap container's child that holds the card
        int available = -1;             // -1: unbounded
    };
    Place place() const;
    bool widthUnbounded() const;
    QSize computedSize() const;
    void watchSurroundings();
    void recheck();
    void paintFigure(QPainter& painter, const QRectF& space, qreal scale, qreal* drawnWidth) const;
    // The room of the label's line beside the icon.
    qreal labelRoom() const;

    QString m_label;
    QString m_value;
    QString m_unit;
    char32_t m_icon;
    QColor m_colour;
    int m_sign;
    QSize m_reported;
    QList<QPointer<QObject>> m_watched;
};
