// A turn of the mouse wheel over a value control that does not hold the
// keyboard focus (a slider, spin box or combo box) changes no value: it only
// scrolls what holds the control.
#pragma once

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

class WheelCheck {
  public:
    QStringList faults;

    // Turns the wheel over every shown value control of `root` that lacks
    // the focus, once per kind of place.
    void turnOver(const QString& where, const QString& kind, QWidget* root) {
        if (!root) return;
        QList<QPointer<QWidget>> controls;
        QStringList kinds;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled() || widget->hasFocus() || !valueControl(widget)) continue;
            controls << widget;
            kinds << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        }
        const QString key = kind + QLatin1Char('|') + kinds.join(u',');
        if (controls.isEmpty() || m_turned.contains(key)) return;
        m_turned.insert(key);
        for (int down = 0; down < 2; ++down) {
            const QStringList before = valuesOf(controls);
            for (const QPointer<QWidget>& control : controls) {
                if (!control) continue;
                const QPointF at = QRectF(control->rect()).center();
                QWheelEvent wheel(at, control->mapToGlobal(at), {}, QPoint(0, down ? -120 : 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(control, &wheel);
            }
            QCoreApplication::processEvents();
            const QStringList after = valuesOf(controls);
            for (int i = 0; i < controls.size(); ++i)
                if (i < after.size() && before[i] != after[i]) {
                    const QString fault = where + QStringLiteral(": the wheel changed ") + kinds[i] +
                                          QStringLiteral(" from «") + before[i] + QStringLiteral("» to «") +
                                          after[i] + QStringLiteral("»");
                    if (!faults.contains(fault)) faults << fault;
                }
        }
    }

  private:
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
