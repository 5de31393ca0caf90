// The common frame of every dialog: a rounded card in the theme's surface
// colour with a header band tinted in the accent (icon box, title, optional
// subtitle), the body (scrolling when taller than the room left) and, when
// there are actions, a row of them at the end side. Fields inside take the
// accent for their focus border and selection.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QScrollArea;
class TextBlock;

struct AppDialogShellOptions {
    QString subtitle{}; // empty: none
    QList<QWidget*> actions{};
    int maxWidth = 460;
};

class AppDialogShell final : public QWidget {
    Q_OBJECT
public:
    using Options = AppDialogShellOptions;

    static constexpr qreal kRadius = 20;
    static constexpr QRgb kSubtitleGrey = 0xFF757575;
    // An action text button with this property true keeps its own colour
    // (a destructive one in the danger colour) instead of the accent.
    static constexpr const char* kOwnColourProperty = "dialogOwnColour";

    // Takes the body and the actions.
    AppDialogShell(char32_t icon, const QString& title, const QColor& accent, QWidget* body,
                   const Options& options = {}, QWidget* parent = nullptr);

    QColor accent() const { return m_accent; }
    QWidget* body() const { return m_body; }
    const QList<QWidget*>& actions() const { return m_actions; }
    TextBlock* titleText() const { return m_title; }

    // The buttons of dialogs: a text button in a colour, and a filled one on
    // it (its text white or near-black, whichever reads better).
    static QPushButton* textButton(const QString& label, const QColor& colour);
    static QPushButton* filledButton(const QString& label, const QColor& colour);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_accent;
    QWidget* m_form = nullptr;
    QWidget* m_header;
    TextBlock* m_title;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QWidget* m_actionRow = nullptr;
    QList<QWidget*> m_actions;
};
