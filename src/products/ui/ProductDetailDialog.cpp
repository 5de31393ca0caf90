#include "products/ui/ProductDetailDialog.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "products/ProductList.h"
#include "products/ui/ProductTones.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace ProductDetail {

namespace {

QString textOf(const Json& record, const char* key) {
    return JsonFields::textOf(record, key);
}
QLabel* label(const QString& text, int size, bool bold = false, const QColor& colour = {}) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QString css = QStringLiteral("font-size: %1px;").arg(size);
    if (bold) css += QStringLiteral(" font-weight: bold;");
    if (colour.isValid()) css += QStringLiteral(" color: %1;").arg(colour.name());
    l->setStyleSheet(css);
    l->setWordWrap(true);
    return l;
}

QWidget* priceRows(const Json& list, const QColor& colour) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const QColor star = LedgerTones::of().returns();
    for (const Json& entry : list) {
        if (!entry.is_object()) continue;
        const bool isDefault = entry.contains("IsDefault") && entry["IsDefault"] == true;
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("priceRow"));
        row->setStyleSheet(isDefault ? QStringLiteral("#priceRow { background: %1; border: 1px solid %2; border-radius: 10px; }").arg(ElementStyle::hexWithAlpha(colour, 30), colour.name())
                                     : QStringLiteral("#priceRow { border: 1px solid %1; border-radius: 10px; }").arg(LedgerTones::line(AppTheme::current()).name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        if (isDefault) {
            auto* mark = label(QStringLiteral("★"), 14, true, star);
            mark->setObjectName(QStringLiteral("defaultStar"));
            line->addWidget(mark);
        }
        const QString name = textOf(entry, "Name");
        line->addWidget(label(name.isEmpty() ? QStringLiteral("قیمت") : name, 13), 1);
        const double amount = entry.contains("Amount") ? Database::quantityDec(entry["Amount"]).toDouble() : 0;
        auto* figure = label(AmountText::localizeFigure(AmountText::formatWhole(amount)), 15, true, colour);
        figure->setObjectName(QStringLiteral("priceAmount"));
        line->addWidget(figure);
        const QString code = entry.contains("Currency") ? textOf(entry, "Currency") : QStringLiteral("IRT");
        const Json& money = Database::theMoniesUnit();
        const QString currency = money.contains(code.toStdString()) ? textOf(money[code.toStdString()], "NamePr") : code;
        line->addWidget(label(currency, 11, false, Database::mutedText()));
        column->addWidget(row);
    }
    return box;
}

QWidget* info(const QString& caption, const QString& value, bool leftToRight) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    auto* square = label(QStringLiteral("•"), 16, true, ProductTones::products());
    square->setFixedSize(36, 36);
    square->setAlignment(Qt::AlignCenter);
    square->setStyleSheet(square->styleSheet() + QStringLiteral(" background: %1; border-radius: 10px;").arg(ElementStyle::hexWithAlpha(ProductTones::products(), 30)));
    line->addWidget(square);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(caption, 11, false, Database::mutedText()));
    auto* shown = label(leftToRight ? AmountText::localizeDigits(value) : value, 14, true);
    shown->setObjectName(QStringLiteral("infoValue"));
    if (leftToRight) {
        shown->setLayoutDirection(Qt::LeftToRight);
        shown->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    texts->addWidget(shown);
    line->addLayout(texts, 1);
    return box;
}

QWidget* subTitle(const QString& text, const QColor& colour) {
    return label(text, 14, true, colour);
}

QString stockText(const Json& product) {
    if (!Database::productTracksStock(product))
        return ProductList::_isService(product) ? QStringLiteral("بدون موجودی") : QStringLiteral("ردیابی نمی‌شود");
    const double stock = ProductList::_stock(product);
    QString text = AmountText::formatShown(stock);
    const QString unit = ProductList::_unitName(product);
    if (!unit.isEmpty() && unit != QStringLiteral("-")) text += QLatin1Char(' ') + unit;
    return text;
}

} // namespace

QWidget* detailBody(const Json& product, Action onEdit, Action onHistory) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("productDetail"));
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString name = textOf(product, "Name");
    const QColor avatar = QColor::fromRgba(ProductList::avatarColor(name));
    const bool service = ProductList::_isService(product);
    const LedgerTones tones = LedgerTones::of();

    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("banner"));
    banner->setStyleSheet(QStringLiteral("#banner { border-radius: 18px; background: qlineargradient(x1:1, y1:0, x2:0, y2:1, stop:0 %1, stop:1 transparent); }").arg(ElementStyle::hexWithAlpha(avatar, 90)));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 14, 14, 14);
    auto* disc = label(service ? QStringLiteral("⚙") : ProductList::productInitials(name), 20, true, Qt::white);
    disc->setObjectName(QStringLiteral("avatar"));
    disc->setAlignment(Qt::AlignCenter);
    disc->setFixedSize(60, 60);
    disc->setStyleSheet(disc->styleSheet() + QStringLiteral(" background: %1; border-radius: 30px;").arg(Database::fillUnder(avatar).name()));
    bannerRow->addWidget(disc);
    auto* names = new QVBoxLayout;
    auto* title = label(name.isEmpty() ? QStringLiteral("(بدون نام)") : name, 20, true);
    title->setObjectName(QStringLiteral("detailName"));
    names->addWidget(title);
    auto* badges = new QHBoxLayout;
    auto* kind = label(service ? QStringLiteral("خدمت") : QStringLiteral("کالا"), 12, true,
                       service ? ProductTones::purchase() : ProductTones::products());
    kind->setObjectName(QStringLiteral("kindBadge"));
    badges->addWidget(kind);
    const QString category = ProductList::productCategoryName(product);
    auto* categoryBadge = label(category.isEmpty() ? QStringLiteral("بدون دسته") : category, 12, false,
                                category.isEmpty() ? Database::mutedText() : avatar);
    categoryBadge->setObjectName(QStringLiteral("categoryBadge"));
    badges->addWidget(categoryBadge);
    long long id = 0;
    if (product.contains("ID") && product["ID"].is_number()) id = static_cast<long long>(product["ID"].get<double>());
    badges->addWidget(label(QStringLiteral("شناسه ") + AmountText::formatShown(id), 12, false, Database::mutedText()));
    badges->addStretch(1);
    names->addLayout(badges);
    bannerRow->addLayout(names, 1);
    column->addWidget(banner);

    auto* stock = new QFrame;
    stock->setObjectName(QStringLiteral("stockPanel"));
    stock->setStyleSheet(QStringLiteral("#stockPanel { border: 1px solid %1; border-radius: 14px; background: %2; }").arg(LedgerTones::line(AppTheme::current()).name(), ElementStyle::hexWithAlpha(ProductTones::products(), 16)));
    auto* stockRow = new QHBoxLayout(stock);
    auto* current = new QVBoxLayout;
    current->addWidget(label(QStringLiteral("موجودی فعلی"), 11, false, Database::mutedText()));
    const double stockValue = ProductList::_stock(product);
    const QColor stockColour = !Database::productTracksStock(product) ? Database::mutedText()
                               : stockValue < 0                      ? tones.danger()
                               : ProductList::_isLowStock(product)   ? tones.warning()
                                                                     : QApplication::palette().color(QPalette::Text);
    auto* figure = label(stockText(product), Database::productTracksStock(product) ? 24 : 16, true, stockColour);
    figure->setObjectName(QStringLiteral("stockFigure"));
    current->addWidget(figure);
    stockRow->addLayout(current, 1);
    double minStock = 0;
    if (product.contains("MinStock")) minStock = Database::quantityDec(product["MinStock"]).toDouble();
    if (Database::productTracksStock(product) && minStock > 0) {
        auto* minimum = new QVBoxLayout;
        minimum->addWidget(label(QStringLiteral("حداقل موجودی"), 11, false, Database::mutedText()));
        auto* value = label(AmountText::formatShown(minStock) + QLatin1Char(' ') + ProductList::_unitName(product), 14, true, tones.warning());
        value->setObjectName(QStringLiteral("minStock"));
        minimum->addWidget(value);
        stockRow->addLayout(minimum);
    }
    column->addWidget(stock);

    auto* sections = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    const auto hasRecord = [&product](const char* key) {
        if (!product.contains(key) || !product[key].is_array()) return false;
        for (const Json& e : product[key])
            if (e.is_object()) return true;
        return false;
    };
    const QColor sale = ProductTones::sale();
    const QColor purchase = ProductTones::purchase();
    if (hasRecord("SalePrices")) {
        sectionColumn->addWidget(subTitle(QStringLiteral("قیمت‌های فروش"), sale));
        sectionColumn->addWidget(priceRows(product["SalePrices"], sale));
    }
    if (hasRecord("PurchasePrices")) {
        sectionColumn->addWidget(subTitle(QStringLiteral("قیمت‌های خرید"), purchase));
        sectionColumn->addWidget(priceRows(product["PurchasePrices"], purchase));
    }
    if (!textOf(product, "Code").isEmpty()) sectionColumn->addWidget(info(QStringLiteral("کد کالا"), textOf(product, "Code"), true));
    if (!textOf(product, "Barcode").isEmpty()) sectionColumn->addWidget(info(QStringLiteral("بارکد"), textOf(product, "Barcode"), true));
    if (!textOf(product, "Description").isEmpty()) sectionColumn->addWidget(info(QStringLiteral("توضیحات"), textOf(product, "Description"), false));
    QList<QWidget*> customs;
    if (product.contains("CustomFields") && product["CustomFields"].is_array())
        for (const Json& field : product["CustomFields"])
            if (field.is_object() && !textOf(field, "Key").isEmpty()) customs << info(textOf(field, "Key"), textOf(field, "Value"), false);
    if (!customs.isEmpty()) {
        auto* heading = subTitle(QStringLiteral("مشخصات فنی"), ProductTones::products());
        heading->setObjectName(QStringLiteral("customTitle"));
        sectionColumn->addWidget(heading);
        for (QWidget* w : customs)
            sectionColumn->addWidget(w);
    }
    sectionColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(sections);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = ButtonBuilders::textButton(QStringLiteral("بستن"), ProductTones::products());
    close->setObjectName(QStringLiteral("closeDetail"));
    QObject::connect(close, &QPushButton::clicked, body, [close] { AppDialog::close(close); });
    footer->addWidget(close);
    auto* edit = ButtonBuilders::outlinedButton(QStringLiteral("ویرایش"), ProductTones::products());
    edit->setObjectName(QStringLiteral("editDetail"));
    QObject::connect(edit, &QPushButton::clicked, body, [edit, product, onEdit] {
        AppDialog::close(edit);
        if (onEdit) onEdit(product);
    });
    footer->addWidget(edit);
    if (!service) {
        auto* history = ButtonBuilders::filledButton(QStringLiteral("تاریخچه تبادل"), QColor::fromRgba(0xFF604E94));
        history->setObjectName(QStringLiteral("historyDetail"));
        QObject::connect(history, &QPushButton::clicked, body, [history, product, onHistory] {
            AppDialog::close(history);
            if (onHistory) onHistory(product);
        });
        footer->addWidget(history);
    }
    column->addLayout(footer);
    return body;
}

void showProductDetailDialog(QWidget* context, const Json& product, Action onEdit, Action onHistory) {
    AppDialogShellOptions options;
    options.maxWidth = 520;
    AppDialog::showAppDialog(context, ProductTones::products(), Glyphs::info, QStringLiteral("کالا و خدمات"),
                             detailBody(product, std::move(onEdit), std::move(onHistory)), options);
}

} // namespace ProductDetail
