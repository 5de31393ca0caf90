// The switch between the wide and the narrow layouts of the invoice pages,
// and the keyboard inset the narrow ones make room for.
#pragma once

#include <QObject>
#include <QtGlobal>
#include <optional>

class QWidget;

class PhoneLayout {
  public:
    static constexpr qreal kNarrowBelow = 600;

    // Narrow below 600 logical pixels; exactly 600, and a width that is not
    // a number, are wide.
    static bool isPhoneLayout(qreal width);
    // The width of the window that shows `context`.
    static qreal widthOf(const QWidget* context);
};

// The height the on-screen keyboard covers at the bottom of the view. Read
// from QInputMethod::keyboardRectangle() (0 on desktops); tests set it.
class KeyboardInset final : public QObject {
    Q_OBJECT
  public:
    static KeyboardInset& instance();
    static qreal bottom();
    // A value in force until reset with nullopt; emits changed.
    static void setForTests(std::optional<qreal> inset);

  Q_SIGNALS:
    void changed();

  private:
    KeyboardInset();
    std::optional<qreal> m_forced;
};
