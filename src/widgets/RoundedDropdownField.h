// A labelled drop-down field with a rounded outline: a leading icon, the
// chosen entry's label centred (or a grey hint while nothing is chosen), a
// drop-down arrow and an optional explanatory text under the field. Its menu
// opens under it, as wide as the field but at most a set width. The owner
// gives the value and learns of a choice through a callback; without one the
// field is disabled.
#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>

class QListWidget;

class RoundedDropdownField final : public QWidget {
    Q_OBJECT
public:
    using Choice = std::pair<QString, QVariant>; // label, value

    // The settings, in order. Every member has an explicit initialiser, so
    // that leaving some out of a designated list draws no warning.
    struct Options {
        QVariant value{}; // invalid: nothing chosen
        QList<Choice> choices{};
        std::function<void(const QVariant&)> onChanged{};
        QString label{};
        char32_t icon = 0;
        QString helperText{}; // under the field, at most two lines
        QString hint{};       // while nothing is chosen
        QColor colour{};
        int menuMaxWidth = 360;
    };

    static constexpr int labelOverhang = 8; // room above the outline for the floating label
    static constexpr int boxHeight = 44;
    static constexpr qreal radius = 12;

    explicit RoundedDropdownField(Options options, QWidget* parent = nullptr);

    QVariant value() const { return options_.value; }
    void setValue(const QVariant& value);
    // The chosen entry's label; empty while nothing is chosen.
    QString selectedLabel() const;
    // The chosen entry's label as drawn at the present width: cut with an
    // ellipsis where the field is too narrow for it.
    QString shownLabel() const;
    // Whether the label floats above the outline (once an entry is chosen).
    bool labelFloats() const;

    // As wide as the field, but at most menuMaxWidth.
    int menuWidth() const;
    void openMenu();
    // The open menu's list, or null.
    QListWidget* menuList() const;

    // The explanatory text as laid out at a width: at most two lines, the
    // second cut with an ellipsis.
    QStringList helperLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !options_.helperText.isEmpty(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void choose(int row);
    QRectF boxRect() const;
    // The room of the chosen label or the hint, between the icon and the arrow.
    QRectF textRect() const;

    Options options_;
    QPointer<QWidget> menu_;
};
