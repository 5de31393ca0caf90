// What the catalogue's pieces share: plain-text labels, the round action
// buttons of cards and rows, the list they read, and the toasts of writes.
#pragma once

#include "container/JsonTape.h"
#include "storage/WriteOutcome.h"
#include "widgets/AppDialog.h"
#include "widgets/GlassToast.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace ProductsUi {

inline const QString kListSection = QStringLiteral("ProductsList");
inline const QString kCategories = QStringLiteral("ProductCategories");

QString listFieldText(JsonView record, const char* key);
// The stored products list, held while it is read.
JsonHold listedProducts();
// A plain-text label of this size, weight and colour.
QLabel* label(const QString& text, int size, bool bold = false, const QColor& colour = {});
// A small round glyph button tinted with its colour.
QAbstractButton* roundAction(const QString& symbol, const QString& tooltip, const QColor& colour, const QString& name);
void toast(QWidget* context, const QString& caption, const QString& text, GlassToastKind kind);
// A category change the books did not take says why.
void toastCategoryNotStored(QWidget* context, const std::optional<WriteOutcome>& outcome);

// What deleting products asks, or why it is refused: one product by `name`
// (empty: «این مورد»), or the selection's `tags` when `selection`.
AppDialog::DeleteQuestion deleteQuestion(const QStringList& tags, const QString& name, bool selection = false);

} // namespace ProductsUi
