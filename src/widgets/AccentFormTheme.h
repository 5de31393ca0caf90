// A form tinted in its own accent colour: under it the theme in force is kept
// except that its primary colour (the text of buttons) becomes the accent,
// selected text is highlighted in the accent at alpha 90, and a focused input
// field is edged in the accent, 2 wide. Elements that draw a floating label ask accentFor()
// for the colour of a focused label.
#pragma once

#include <QColor>
#include <QWidget>

class AccentFormTheme final : public QWidget {
    Q_OBJECT
public:
    static constexpr int selectionAlpha = 90;
    static constexpr int focusBorderWidth = 2;

    // Takes `content` as its only child.
    AccentFormTheme(const QColor& accent, QWidget* content, QWidget* parent = nullptr);

    QColor accent() const { return accent_; }
    // A form whose accent differs between the themes gives it anew.
    void setAccent(const QColor& accent);
    QWidget* content() const { return content_; }

    // The accent of the nearest AccentFormTheme around `widget`, else the
    // theme's primary colour.
    static QColor accentFor(const QWidget* widget);

private:
    QColor accent_;
    QWidget* content_;
};
