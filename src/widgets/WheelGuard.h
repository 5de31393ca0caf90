// A turn of the mouse wheel over a spin box, date or time edit, combo box or
// slider changes its value only while that control holds the keyboard focus.
// Otherwise the wheel goes on to what holds the control (the page's scroll
// area): scrolling a long form past its fields must not change what they
// hold without the user seeing it.
//
// install() watches the whole application, as TextEntryFilter does.
#pragma once

#include <QObject>

class QWidget;

class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Once, after the application object exists.
    static void install();
    // Whether a wheel over `widget` would be kept from changing its value.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
