#include "narrow/PhoneLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <cmath>
#include <limits>

bool PhoneLayout::isPhoneLayout(qreal width) {
    // A comparison with NaN is false, so a width that is not a number is wide.
    return width < kNarrowBelow;
}

qreal PhoneLayout::widthOf(const QWidget* context) {
    if (!context) return std::numeric_limits<qreal>::quiet_NaN();
    return context->window()->width();
}

KeyboardInset::KeyboardInset() {
    if (QInputMethod* method = QGuiApplication::inputMethod())
        connect(method, &QInputMethod::keyboardRectangleChanged, this, &KeyboardInset::changed);
}

KeyboardInset& KeyboardInset::instance() {
    static auto* inset = new KeyboardInset;
    return *inset;
}

qreal KeyboardInset::bottom() {
    KeyboardInset& self = instance();
    if (self.m_forced) return *self.m_forced;
    QInputMethod* method = QGuiApplication::inputMethod();
    return method && method->isVisible() ? method->keyboardRectangle().height() : 0;
}

void KeyboardInset::setForTests(std::optional<qreal> inset) {
    KeyboardInset& self = instance();
    self.m_forced = inset;
    emit self.changed();
}

#include "moc_PhoneLayout.cpp"
