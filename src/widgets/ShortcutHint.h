// The small chip that shows a button's keyboard shortcut ("Ctrl+N"), always
// left to right whatever the direction around it. On a filled, coloured
// button (its on-filled flag) the chip is tinted, edged and lettered more
// strongly so that it stands out.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class ShortcutHint final : public QWidget {
    Q_OBJECT
public:
    // fontSize in logical pixels: 11 beside button labels, 10.5 on the save
    // button.
    explicit ShortcutHint(const QString& key, bool onFilled = false, std::optional<QColor> colour = {},
                          qreal fontSize = 11, QWidget* parent = nullptr);

    QString text() const;
    bool isOnFilled() const { return onFilled_; }
    void setColour(std::optional<QColor> colour);
    // The given colour; else white on a filled button; else the colour of the
    // text around the chip.
    QColor baseColour() const;

    // Alphas (of 255) of the tint, the edge and the letters.
    struct Alphas {
        int tint, border, text;
    };
    static Alphas alphasFor(bool onFilled);

    // The colour of the text around `widget`: a button's label colour inside
    // a button, else the widget's own text colour.
    static QColor surroundingTextColour(const QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString key_;
    bool onFilled_;
    std::optional<QColor> colour_;
    qreal fontSize_;
};
