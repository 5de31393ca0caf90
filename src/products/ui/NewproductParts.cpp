// The product form's shared pieces: fields, captions, notes, section cards,
// glyph buttons and toasts.
#include "products/ui/NewproductParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "products/ui/ProductTones.h"
#include "widgets/ThemeRules.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace NewproductUi {

JsonHold liveProducts() {
    return Database::productCTRL().view(QStringLiteral("ProductsList"));
}

std::optional<long long> readId(const QString& text) {
    bool ok = false;
    const long long value = AmountText::normalizeNumbers(text.trimmed()).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString textOf(const Json& record, const char* key) {
    return JsonFields::textOf(record, key);
}

QString numberText(const Json& value) {
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    // Whole quantities whole: «8», never «8.0».
    if (value.is_number()) return QString::fromStdString(Database::quantityDec(value).toString());
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return {};
}

QLineEdit* lineField(const QString& placeholder, const QString& objectName, bool leftToRight) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(40);
    edit->setClearButtonEnabled(false);
    if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    return edit;
}

QWidget* labelled(const QString& label, QWidget* field, QLabel* note) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("font-size: 12px;"));
    column->addWidget(caption);
    column->addWidget(field);
    if (note) column->addWidget(note);
    return box;
}

QLabel* noteLabel(const QString& text) {
    auto* note = new QLabel(text);
    note->setStyleSheet(QStringLiteral("font-size: 11px;"));
    return note;
}

void colourLabel(QLabel* label, const QColor& colour, bool bold) {
    label->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;%2")
                             .arg(colour.name(), bold ? QStringLiteral(" font-weight: bold;") : QString()));
}

QVBoxLayout* section(QVBoxLayout* into, const QString& title, const QString& subtitle) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("section"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title);
        heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: %1;").arg(ProductTones::products().name()));
        column->addWidget(heading);
        auto* sub = new QLabel(subtitle);
        sub->setWordWrap(true);
        sub->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(Database::mutedText().name()));
        column->addWidget(sub);
    }
    into->addWidget(card);
    return column;
}

QAbstractButton* smallButton(const QString& text, const QString& tooltip, const QColor& colour) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(colour.name()));
    return button;
}

void showToast(QWidget* context, const QString& caption, const QString& text, GlassToastKind kind,
               std::optional<char32_t> icon) {
    if (text.isEmpty())
        GlassToast::showGlassToast(caption, {.context = context, .icon = icon, .kind = kind});
    else
        GlassToast::showGlassToast(text, {.caption = caption, .context = context, .icon = icon, .kind = kind});
}

} // namespace NewproductUi
