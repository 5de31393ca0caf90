// A button label followed by its shortcut chip on wide windows: the label on
// one line (cut with an ellipsis when too long), then "Ctrl+N" after a small
// gap once the window is at least as wide as a threshold (900 in every use).
// On narrower windows the label stands alone. A button sizes itself by its
// own text only: a label laid into a button needs a layout whose size
// constraint is QLayout::SetFixedSize.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>

class ShortcutHint;

// Every member has an explicit initialiser, so that leaving some out of a
// designated list draws no warning.
struct ShortcutLabelStyle {
    std::optional<QFont> font{};    // default: the program's text font, 14 px, medium
    std::optional<QColor> colour{}; // default: the colour of the text around it
};

class ShortcutLabel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultMinWidth = 900;

    ShortcutLabel(const QString& label, const QString& key, ShortcutLabelStyle style = {},
                  bool onFilled = false, int minWidth = defaultMinWidth, QWidget* parent = nullptr);

    QString label() const { return label_; }
    ShortcutHint* hint() const { return hint_; }
    // Whether the chip is shown for the window's present width.
    bool showsHint() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont labelFont() const;
    int labelAdvance() const;
    void watchWindow();
    void updateHint();
    void placeHint();
    QRect labelRect() const;

    QString label_;
    ShortcutLabelStyle style_;
    int minWidth_;
    ShortcutHint* hint_;
    QPointer<QWidget> window_;
};
