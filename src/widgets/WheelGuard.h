// A turn of the mouse wheel over a spin box, date or time edit, combo box or
// slider changes its value only while that control holds the keyboard focus.
// Otherwise the wheel goes on to what holds the control (the page's scroll
// area): scrolling a long form past its fields must not change what they
// hold without the user seeing it.
//
// Such a control never takes the focus from the wheel either: Qt hands the
// focus to a control that accepts it by the wheel before any filter sees the
// wheel, and the turn would then change the value after all. So each one is
// stripped of that way in as it is polished (the field holding the caret
// keeps it).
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
    // A control whose value the wheel changes (a scroll bar is not one).
    static bool isValueControl(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
