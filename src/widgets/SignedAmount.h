// An amount with its sign: "-" before a negative value, "+" before a
// positive one only when asked, then the thousands-grouped absolute value in
// Persian digits, as every figure of the program is written. The sign and the
// number always run left to right, whatever the direction around them; the
// pair stands at the start of the widget.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

// The text style: without a font the widget's own (inherited) font, without
// a colour the palette's text colour.
struct SignedAmountStyle {
    std::optional<QFont> font{};
    std::optional<QColor> colour{};
};

class SignedAmount final : public QWidget {
    Q_OBJECT
public:
    using Style = SignedAmountStyle;
    enum class Sign { none, minus, plus };

    explicit SignedAmount(double value, const Style& style = {}, bool showPlus = false,
                          QWidget* parent = nullptr);

    double value() const { return m_value; }
    Sign sign() const;
    // The number as shown: grouped, without its sign.
    QString numberText() const;
    // The sign ("-", "+" or nothing) and the whole figure as drawn.
    QString signText() const;
    QString shownText() const;
    QColor colour() const;
    // The text size in logical pixels.
    qreal textSize() const;
    QFont numberFont() const;

    // Where the sign (empty without one) and the number stand.
    QRectF iconRect() const;
    QRectF numberRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal contentWidth() const;
    qreal startX() const; // left end of the icon and number

    double m_value;
    Style m_style;
    bool m_showPlus;
};
