// The catalogue's shared pieces: labels, round actions, the list and toasts.
#include "products/ui/ProductsUiParts.h"

#include "accounts/RecordReferences.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "widgets/ElementStyle.h"

#include <QLabel>
#include <QToolButton>

namespace ProductsUi {

QString listFieldText(JsonView record, const char* key) {
    return JsonFields::textOf(record, key);
}
AppDialog::DeleteQuestion deleteQuestion(const QStringList& tags, const QString& name, bool selection) {
    // A product the books still use is not deleted: the refusal says why;
    // what only refers to it (recipes) is named in the question.
    if (selection)
        return {QStringLiteral("این موارد حذف نمی‌شوند"), RecordReferences::productsRefusal(tags),
                QStringLiteral("حذف کالاها"),
                AmountText::formatNumber(int(tags.size())) + QStringLiteral(" مورد حذف شود؟"),
                RecordReferences::productsQuestion(tags, true)};
    return {QStringLiteral("این کالا حذف نمی‌شود"), RecordReferences::productsRefusal(tags),
            QStringLiteral("حذف کالا/خدمت"),
            QStringLiteral("«") + (name.isEmpty() ? QStringLiteral("این مورد") : name) + QStringLiteral("» حذف شود؟"),
            RecordReferences::productsQuestion(tags)};
}

JsonHold listedProducts() {
    return Database::productCTRL().view(kListSection);
}
QLabel* label(const QString& text, int size, bool bold, const QColor& colour) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QString css = QStringLiteral("font-size: %1px;").arg(size);
    if (bold) css += QStringLiteral(" font-weight: bold;");
    if (colour.isValid()) css += QStringLiteral(" color: %1;").arg(colour.name());
    l->setStyleSheet(css);
    return l;
}

QAbstractButton* roundAction(const QString& symbol, const QString& tooltip, const QColor& colour, const QString& name) {
    auto* b = new QToolButton;
    b->setText(symbol);
    b->setToolTip(tooltip);
    b->setObjectName(name);
    b->setFixedSize(30, 30);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 15px; border: none; font-size: 14px; }")
                         .arg(colour.name(), ElementStyle::hexWithAlpha(colour, 36)));
    return b;
}

void toast(QWidget* context, const QString& caption, const QString& text, GlassToastKind kind) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .icon = std::nullopt, .kind = kind});
}

void toastCategoryNotStored(QWidget* context, const std::optional<WriteOutcome>& outcome) {
    if (!context || !outcome || outcome->isDone()) return;
    toast(context, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::error);
}

} // namespace ProductsUi
