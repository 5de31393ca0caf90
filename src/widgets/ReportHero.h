// A report's headline figure: a card washed in the colour (strongest at the
// top start corner), a large tinted icon box, the caption, the amount as a
// signed whole number with its unit on the same baseline (shrunk to fit,
// never enlarged), a note, and an optional extra element at the end.
// Followed by 16 of space.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class SignedAmount;
class TextBlock;

class ReportHero final : public QWidget {
    Q_OBJECT
  public:
    static constexpr qreal kRadius = 24;
    static constexpr qreal kFigureSize = 34;
    static constexpr qreal kUnitSize = 13;

    // An empty unit shows none; the note shows even when empty. Takes `extra`.
    ReportHero(char32_t icon, const QString& caption, double value, const QString& unit, const QColor& colour,
               const QString& note, QWidget* extra = nullptr, QWidget* parent = nullptr);

    // The headline amount as shown now, and how far it was shrunk to fit.
    SignedAmount* amount() const;
    qreal figureScale() const;
    // Where the unit is drawn, in the hero's coordinates; empty without one.
    QRectF unitRect() const;
    // The part of the hero the figure and its unit have.
    QRect figureRoom() const;
    TextBlock* noteText() const { return m_note; }
    QRectF frame() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_colour;
    QWidget* m_figure;
    TextBlock* m_note;
};
