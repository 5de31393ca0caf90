// Books, a window with a page stack and an open invoice for the tests of the
// invoice editing elements; helpers to find the open dialog's content.
#pragma once

#include "../persons/PersonsPages.h"
#include "core/ControllerRegistry.h"
#include "invoice/InvoiceController.h"
#include "support/TypeText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QLineEdit>

namespace InvoiceElements {

// The content of the open dialog of a type, the newest.
template <typename T> T* openDialog() {
    T* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(widget); t && t->isVisible()) found = t;
    return found;
}

// An invoice of a mode (not registered) with rows of quantity x price.
inline std::unique_ptr<InvoiceController> invoice(const char* mode, std::initializer_list<std::pair<double, double>> rows) {
    auto c = std::make_unique<InvoiceController>();
    c->mode = QString::fromLatin1(mode);
    for (const auto& [quantity, price] : rows) {
        InvoiceItem& row = c->addItem();
        row.quantity = quantity;
        row.price = price;
        c->recalculate(int(c->items.size()) - 1);
    }
    c->markClean();
    return c;
}

// Replaces the text of a field as typed keys.
inline void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
}

} // namespace InvoiceElements
