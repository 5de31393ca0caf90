// The card a list shows while it has no records yet: an icon in a tinted
// circle, a title, a short text, an optional extra element and a filled
// button that starts the first record. Centred, right to left, in a column
// at most 420 wide that scrolls when the window is short.
#pragma once

#include <QColor>
#include <QScrollArea>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class EmptyStateCard final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 420;

    // Without an action the button is shown disabled. Takes `extra`.
    EmptyStateCard(char32_t icon, const QString& title, const QString& text, const QString& actionLabel,
                   char32_t actionIcon, std::function<void()> action, const QColor& colour,
                   QWidget* extra = nullptr, QWidget* parent = nullptr);

    QPushButton* actionButton() const { return button_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QWidget* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    char32_t actionIcon_;
    QColor colour_;
    QWidget* column_;
    QVBoxLayout* centre_ = nullptr;
    QLabel* title_;
    QLabel* text_;
    QPushButton* button_;
};
