// The read-only card of one product or service: identity, stock, prices,
// codes, description and the user's own attributes, with buttons to edit it
// and, for goods, to open its movement history.
#pragma once

#include "container/Json.h"

#include <QWidget>
#include <functional>

namespace ProductDetail {

using Action = std::function<void(const Json& product)>;

// The dialog's body; its buttons close the dialog that holds it before acting.
QWidget* detailBody(const Json& product, Action onEdit, Action onHistory);

// Opens the dialog over the window of `context` and returns at once.
void showProductDetailDialog(QWidget* context, const Json& product, Action onEdit, Action onHistory);

} // namespace ProductDetail
