// Types any text into a widget as key presses. QTest::keyClicks only handles
// Latin-1, and users type Persian and Arabic-Indic digits.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        const int key = c.unicode() < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
