// The save button of a form's top bar. While there are unsaved changes it is
// a bright, raised, pressable "ذخیره" with the Ctrl+S chip and a pulsing dot;
// once saved it is a quiet green "ذخیره شد" box that takes no input. A change
// of state cross-fades over 180 ms.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QVariantAnimation;
class ShortcutHint;
class PulsingDot;

class SaveActionButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 180;
    static constexpr QRgb gradientStart = 0xFFF7C14B; // top right
    static constexpr QRgb gradientEnd = 0xFFD89422;   // bottom left
    static constexpr QRgb dotColour = 0xFFB33C00;

    SaveActionButton(bool dirty, std::function<void()> onSave,
                     const QString& pendingLabel = QStringLiteral("ذخیره"),
                     const QString& savedLabel = QStringLiteral("ذخیره شد"), QWidget* parent = nullptr);

    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty);

    // The two states, named "dirty" and "clean"; the pressable one inside the
    // first is named "save-action".
    QWidget* pendingState() const { return pending_; }
    QWidget* settledState() const { return settled_; }
    // The state being shown (the incoming one during a cross-fade).
    QWidget* shownState() const { return dirty_ ? pending_ : settled_; }
    bool isFading() const;

    // Green, lighter in the dark theme.
    static QColor settledColour();
    // The colour of the glyph and the text of the pending state.
    static QColor pendingTextColour();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeStates();
    void fadeTo(QWidget* incoming, QWidget* outgoing);
    void finishFade();
    void restyleSettled();

    bool dirty_;
    std::function<void()> onSave_;
    QWidget* pending_;
    QWidget* settled_;
    QLabel* settledGlyph_ = nullptr;
    QLabel* settledText_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
    QPointer<QWidget> fadingIn_;
    QPointer<QWidget> fadingOut_;
};
