// A turn of the mouse wheel over a value control that does not hold the
// keyboard focus (a slider, spin box or combo box) changes no value and
// takes no focus: it only scrolls what holds the control. The wheel comes as
// the window system delivers it (WindowWheel.h), with the pointer over the
// control and the field that has the focus keeping it.
#pragma once

#include "support/WindowWheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

class WheelCheck {
  public:
    QStringList faults;
    // Each control the wheel came to, once: "where: Class#name"; and those
    // it could not come to, with why.
    QStringList turned;
    QStringList unreached;
    // Each control the check met (shown, enabled, not holding the focus),
    // and each one the places it looked at hold, shown or not.
    QStringList present;
    QStringList held;

    // The controls met (shown) of a kind (class and name) the wheel never
    // came to anywhere, each with why: one kind checked in one place counts
    // for every place holding it. With `hidden`, also those only held
    // hidden (in a state the books do not give).
    QStringList missed(bool hidden = false) const {
        QStringList out;
        QSet<QString> turnedKinds;
        for (const QString& name : turned) turnedKinds.insert(name.section(QStringLiteral(": "), 1));
        QStringList all = present;
        if (hidden)
            for (const QString& name : held)
                if (!all.contains(name)) all << name;
        for (const QString& name : std::as_const(all)) {
            if (turnedKinds.contains(name.section(QStringLiteral(": "), 1))) continue;
            QStringList why;
            for (const QString& reason : unreached)
                if (reason.startsWith(name + QLatin1Char(' '))) why << reason.mid(name.size() + 1);
            why.removeDuplicates();
            if (why.isEmpty()) why << (present.contains(name) ? QStringLiteral("(never turned)") : QStringLiteral("(never shown)"));
            out << name + QLatin1Char(' ') + why.join(u' ');
        }
        return out;
    }

    // Turns the wheel over every shown value control of `root` that lacks
    // the focus, once per kind of place.
    void turnOver(const QString& where, const QString& kind, QWidget* root) {
        if (!root) return;
        QList<QPointer<QWidget>> controls;
        QStringList kinds;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (valueControl(widget) && widget->isEnabled()) {
                const QString name = where.section(QStringLiteral(" > "), 0, 0) + QStringLiteral(": ") +
                                     QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') +
                                     widget->objectName();
                if (!held.contains(name)) held << name;
            }
            if (!widget->isVisible() || !widget->isEnabled() || widget->hasFocus() || !valueControl(widget)) continue;
            controls << widget;
            kinds << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        }
        const QString key = kind + QLatin1Char('|') + kinds.join(u',');
        if (controls.isEmpty() || m_turned.contains(key)) return;
        m_turned.insert(key);
        for (const QString& control : std::as_const(kinds)) {
            const QString name = where.section(QStringLiteral(" > "), 0, 0) + QStringLiteral(": ") + control;
            if (!present.contains(name)) present << name;
        }
        for (int down = 0; down < 2; ++down) {
            const QStringList before = valuesOf(controls);
            QStringList tookFocus;
            for (int i = 0; i < controls.size(); ++i) {
                const QPointer<QWidget> control = controls[i];
                // What a turn before opened (a dialog, a menu) stops the walk
                // over this place: its values are still compared below.
                const QString name = where.section(QStringLiteral(" > "), 0, 0) + QStringLiteral(": ") + kinds[i];
                if (!control || QApplication::activePopupWidget() ||
                    (QApplication::activeModalWidget() && QApplication::activeModalWidget() != control->window())) {
                    unreached << name + QStringLiteral(" (covered by a popup or dialog)");
                    break;
                }
                if (!WindowWheel::bringIntoView(control.data())) {
                    unreached << name + QStringLiteral(" (out of view)");
                    continue;
                }
                const QPointer<QWidget> focus = QApplication::focusWidget();
                if (!control || !WindowWheel::turnOver(control.data(), down ? -1 : 1)) {
                    unreached << name + QStringLiteral(" (the wheel went elsewhere)");
                    continue;
                }
                if (!turned.contains(name)) turned << name;
                if (control && focus != QApplication::focusWidget() && control->hasFocus()) tookFocus << kinds[i];
            }
            QCoreApplication::processEvents();
            const QStringList after = valuesOf(controls);
            for (int i = 0; i < controls.size(); ++i)
                if (i < after.size() && before[i] != after[i])
                    note(where + QStringLiteral(": the wheel changed ") + kinds[i] + QStringLiteral(" from «") +
                         before[i] + QStringLiteral("» to «") + after[i] + QStringLiteral("»"));
            for (const QString& control : tookFocus)
                note(where + QStringLiteral(": the wheel gave the focus to ") + control);
        }
    }

  private:
    void note(const QString& fault) {
        if (!faults.contains(fault)) faults << fault;
    }
    static bool valueControl(const QWidget* widget) {
        if (qobject_cast<const QScrollBar*>(widget)) return false;
        return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
               qobject_cast<const QAbstractSlider*>(widget);
    }
    static QStringList valuesOf(const QList<QPointer<QWidget>>& controls) {
        QStringList values;
        for (const QPointer<QWidget>& control : controls) {
            if (!control) {
                values << QStringLiteral("(gone)");
            } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control.data())) {
                values << spin->text();
            } else if (auto* box = qobject_cast<QComboBox*>(control.data())) {
                values << QString::number(box->currentIndex()) + QLatin1Char(' ') + box->currentText();
            } else if (auto* slider = qobject_cast<QAbstractSlider*>(control.data())) {
                values << QString::number(slider->value());
            }
        }
        return values;
    }
    QSet<QString> m_turned;
};
