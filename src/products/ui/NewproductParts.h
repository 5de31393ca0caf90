// What the product form's pieces share: its fields, captions, notes,
// section cards, small glyph buttons and toasts, and the stored list it reads.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "widgets/GlassToast.h"

#include <QString>
#include <optional>

class QAbstractButton;
class QColor;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace NewproductUi {

JsonHold liveProducts();
// The typed identifier, digits of every script read; nothing when unreadable.
std::optional<long long> readId(const QString& text);
QString textOf(const Json& record, const char* key);
// A real stored value as its plain decimal text (5.0 stays 5.0).
QString numberText(const Json& value);
QLineEdit* lineField(const QString& placeholder, const QString& objectName, bool leftToRight = false);
// A field under its caption, with a note under it when given.
QWidget* labelled(const QString& label, QWidget* field, QLabel* note = nullptr);
QLabel* noteLabel(const QString& text = {});
void colourLabel(QLabel* label, const QColor& colour, bool bold = false);
// A section card: a title and a subtitle over its controls.
QVBoxLayout* section(QVBoxLayout* into, const QString& title, const QString& subtitle);
QAbstractButton* smallButton(const QString& text, const QString& tooltip, const QColor& colour);
// An empty text shows the caption alone.
void showToast(QWidget* context, const QString& caption, const QString& text, GlassToastKind kind,
               std::optional<char32_t> icon = std::nullopt);

} // namespace NewproductUi
