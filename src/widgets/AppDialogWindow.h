// The modal window of every dialog: it covers the window it belongs to with a
// dimming barrier and holds one card in its middle. A click on the barrier, or
// Escape, dismisses it unless it is marked as not dismissible
// (EscapeToBack::setBarrierDismissible). Controls inside the card close it
// with a value through finish(). It deletes itself once closed.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRgb>
#include <QVariant>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Completion;

class AppDialogWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb kBarrier = 0x8A000000;
    // Room kept between the card and the window's edges.
    static constexpr int kInsetX = 40;
    static constexpr int kInsetY = 24;
    // A card with this property true stands on the bottom edge (a sheet).
    static constexpr const char* kSheetProperty = "appDialogSheet";

    // Takes the card. The dialog belongs to the window of `context` (without
    // one, to the active window, if any).
    AppDialogWindow(QWidget* context, QWidget* card);
    ~AppDialogWindow() override;

    QWidget* card() const { return m_card; }

    // Closes the dialog with a value; without one it counts as dismissed.
    // Only the first close counts.
    void finish(std::optional<QVariant> value);
    // The dialog that holds a widget, or null.
    static AppDialogWindow* around(const QWidget* inside);

    // Shows the dialog modally and completes, after it closed, with the value
    // it was closed with (nothing when dismissed).
    static QCoro::Task<std::optional<QVariant>> run(AppDialogWindow* dialog);

    // Where the card stands, in this window's coordinates.
    QRect cardGeometry() const;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Outcome {
        std::optional<QVariant> value;
        std::shared_ptr<Completion> closed;
    };

    void cover();
    void announceClosed();
    void giveFocusBack() const;

    QWidget* m_card;
    QPointer<QWidget> m_owner; // the window it covers
    QPointer<QWidget> m_context;
    QPointer<QWidget> m_returnFocus; // focused in the covered window before it opened
    std::shared_ptr<Outcome> m_outcome;
    bool m_closing = false;
};
