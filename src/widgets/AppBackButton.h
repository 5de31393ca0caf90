// The back button of every page: a compact round icon button with a back
// arrow and the tooltip "بازگشت". Pressing it runs the given action, else
// closes the page (or dialog) it stands on.
#pragma once

#include "widgets/Glyphs.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

class AppBackButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr char32_t arrowGlyph = Glyphs::arrowBackIosNew;
    static constexpr int glyphWeight = 800;

    // Without a colour the arrow takes the colour of the text around it.
    explicit AppBackButton(std::optional<QColor> colour = {}, std::function<void()> action = {},
                           QWidget* parent = nullptr);

    QColor arrowColour() const;
    // A page that follows the theme gives the arrow its accent anew.
    void setColour(std::optional<QColor> colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void goBack();

    std::optional<QColor> colour_;
    std::function<void()> action_;
};
