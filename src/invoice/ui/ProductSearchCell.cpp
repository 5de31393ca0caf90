#include "invoice/ui/ProductSearchCell.h"

#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceItem.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "products/ui/Newproduct.h"

#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/PageKit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr QRgb kDarkRed = 0xFFC62828;
constexpr char32_t kInventory = 0xE179;
constexpr char32_t kAddBox = 0xE146;

// Not a list reads as an empty one: iterating it gives nothing.
JsonHold productsList() {
    JsonHold list = Database::productCTRL().view(QStringLiteral("ProductsList"));
    return list.is_array() ? list : JsonHold();
}

// The picker keeps records of its own.
std::vector<Json> productItems() {
    const JsonHold list = productsList();
    std::vector<Json> items;
    items.reserve(list.size());
    for (const JsonView product : list) items.push_back(product.toJson());
    return items;
}
} // namespace

std::function<QWidget*(std::optional<Json>)>& ProductSearchCell::productFormFactory() {
    static std::function<QWidget*(std::optional<Json>)> factory = [](std::optional<Json> product) -> QWidget* {
        return new Newproduct(std::move(product));
    };
    return factory;
}

ProductSearchCell::ProductSearchCell(InvoiceItem* row, QString mode, std::function<void()> onRecalculate,
                                     std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_row(row), m_mode(std::move(mode)),
      m_accent(QColor::fromRgba(Database::modeFactorColor(m_mode))), m_onRecalculate(std::move(onRecalculate)),
      m_onChanged(std::move(onChanged)) {
    setLayoutDirection(Qt::RightToLeft);
    if (!row->product.isEmpty()) {
        m_product = Database::productByTagIn(productsList(), row->productTag);
        // Only beside a name: a row without one would show " - note" as unlinked text.
        const QString note = row->note.trimmed();
        if (!note.isEmpty() && !row->productText.contains(note))
            row->productText = row->product + QStringLiteral(" - ") + note;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    column->addLayout(line);
    m_edit = new GlyphButton(Glyphs::edit, 15, [accent = m_accent] { return accent; });
    m_edit->setObjectName(QStringLiteral("product-edit"));
    m_edit->setFixedSize(26, 26);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { editProduct(); });
    line->addWidget(m_edit);
    m_field = new QLineEdit(row->productText);
    m_field->setObjectName(QStringLiteral("product-search"));
    line->addWidget(m_field, 1);
    m_hint = new QLabel(QStringLiteral("از لیست انتخاب کنید"));
    m_hint->setFont(ElementStyle::font(9));
    m_hint->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    column->addWidget(m_hint);

    GridSearchPicker::Options options;
    options.labelOf = [](const Json& p) { return JsonFields::textOf(p, "Name"); };
    options.searchTextOf = [](const Json& p) {
        return JsonFields::textOf(p, "Name") + QLatin1Char(' ') + JsonFields::anyTextOf(p, "Code");
    };
    options.cellBuilder = [this](const Json& p) { return productTile(p); };
    options.createLabel = QStringLiteral("افزودن کالای جدید");
    options.createIcon = kAddBox;
    options.onCreateNew = [this] { createNew(); };
    options.accent = m_accent;
    options.onSelected = [this](const std::optional<Json>& product) {
        // The focus moves on without waiting for the pick to finish.
        if (product) pick(*product);
        SearchableInvoiceFields::focusNextAfterPick(m_field);
    };
    m_picker = new GridSearchPicker(m_field, std::move(options));
    m_picker->setItems(productItems());
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key != QLatin1String("ProductsList")) return;
        m_picker->setItems(productItems());
        refresh();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_row) m_row->productText = text;
        refresh();
    });
    refresh();
}

void ProductSearchCell::setRow(InvoiceItem* row) {
    m_row = row;
    if (m_field->text() != row->productText) m_field->setText(row->productText);
    refresh();
}

bool ProductSearchCell::isLinked() const {
    return m_row && !m_row->productTag.isEmpty();
}

bool ProductSearchCell::hasUnlinkedText() const {
    return m_row && m_row->productTag.isEmpty() && !m_field->text().isEmpty();
}

InvoiceController* ProductSearchCell::controller() const {
    if (!m_row || m_row->controllerTag.isEmpty()) return nullptr;
    return ControllerRegistry::findTagged<InvoiceController>(m_row->controllerTag);
}

InvoiceItem* ProductSearchCell::liveRow(const QString& rowTag) const {
    // The invoice's rows may have moved while the clean-up ran.
    if (InvoiceController* c = controller())
        for (InvoiceItem& row : c->items)
            if (row.tag == rowTag) return &row;
    return m_row && m_row->tag == rowTag ? m_row : nullptr;
}

Json ProductSearchCell::suggestionsFor(const Json& product) const {
    InvoiceController* c = controller();
    return InvoiceController::productPriceSuggestions(product, c ? c->tag : QString(), m_mode,
                                                      c ? c->buyerTag : QString());
}

std::optional<Json> ProductSearchCell::chosenSuggestion(const Json& suggestions) {
    if (!suggestions.is_array()) return std::nullopt;
    for (const Json& s : suggestions)
        if (JsonFields::boolOf(s, "IsLastPrice")) return s;
    for (const Json& s : suggestions)
        if (JsonFields::boolOf(s, "IsDefault")) return s;
    // The other side's last price is marked false, never chosen.
    for (const Json& s : suggestions)
        if (s.is_object() && !s.contains("IsLastPrice")) return s;
    return std::nullopt;
}

void ProductSearchCell::rebuildText(InvoiceItem& row) {
    const QString note = row.note.trimmed();
    row.productText = note.isEmpty() ? row.product : row.product + QStringLiteral(" - ") + note;
    m_field->setText(row.productText);
}

QCoro::Task<void> ProductSearchCell::pick(Json product) {
    if (!m_row) co_return;
    QPointer<ProductSearchCell> self(this);
    const QString rowTag = m_row->tag;
    const QString oldTag = m_row->productTag;
    const QString newTag = JsonFields::textOf(product, "Tag");
    if (!oldTag.isEmpty() && newTag != oldTag) {
        if (InvoiceController* c = controller()) {
            co_await c->cleanExchangeForItem(rowTag, oldTag);
            if (!self) co_return;
        } else {
            Database::logWarning(QStringLiteral("ProductSearchCell: no InvoiceController for row tag \"") +
                                 m_row->controllerTag + QStringLiteral("\" — skipping exchange cleanup."));
        }
    }
    InvoiceItem* row = liveRow(rowTag);
    if (!row) co_return;
    m_row = row;
    m_product = product;
    row->product = JsonFields::textOf(product, "Name");
    row->productTag = newTag;
    row->warehouse.clear(); // the row follows the invoice's warehouse again
    const QStringList units = Database::productUnitOptions(product);
    row->unit = units.isEmpty() ? QString() : units.first();
    rebuildText(*row);
    row->priceSuggestions = suggestionsFor(product);
    const std::optional<Json> chosen = chosenSuggestion(row->priceSuggestions);
    row->currency = chosen ? JsonFields::textOf(*chosen, "Currency") : QString();
    if (chosen) {
        row->price = JsonFields::numberOf(*chosen, "Amount");
        row->priceText = AmountText::formatNumber(row->price);
    }
    if (m_onRecalculate) m_onRecalculate();
    if (!self) co_return;
    if (m_onChanged) m_onChanged();
    if (self) refresh();
}

void ProductSearchCell::editProduct() {
    if (!m_product || !isLinked()) return;
    QWidget* form = productFormFactory()(*m_product);
    QPointer<ProductSearchCell> self(this);
    const QString rowTag = m_row->tag;
    connect(form, &QObject::destroyed, this, [self, rowTag] {
        if (!self) return;
        InvoiceItem* row = self->liveRow(rowTag);
        if (!row) return;
        const std::optional<Json> again = Database::productByTagIn(productsList(), row->productTag);
        if (!again) return;
        self->m_product = again;
        row->product = JsonFields::textOf(*again, "Name", row->product);
        row->unit = JsonFields::anyTextOf(*again, "Unit", row->unit);
        self->rebuildText(*row);
        row->priceSuggestions = self->suggestionsFor(*again);
        // The row is not recalculated: its price stays.
        if (self->m_onChanged) self->m_onChanged();
        self->refresh();
    });
    PageKit::openPage(this, form);
}

void ProductSearchCell::createNew() {
    m_field->clear();
    QWidget* form = productFormFactory()(std::nullopt);
    QPointer<ProductSearchCell> self(this);
    connect(form, &QObject::destroyed, this, [self] {
        if (self) SearchableInvoiceFields::refocusField(self->m_field);
    });
    PageKit::openPage(this, form);
}

void ProductSearchCell::refresh() {
    const bool linked = isLinked();
    const bool unlinked = hasUnlinkedText();
    m_edit->setVisible(linked && m_product.has_value());
    const QString red = QColor::fromRgba(kDarkRed).name();
    m_field->setStyleSheet(unlinked ? QStringLiteral("QLineEdit { color: %1; border: none; border-bottom: 1.5px solid "
                                                     "%1; background: transparent; } QLineEdit:focus { border-bottom: "
                                                     "2px solid %1; }")
                                          .arg(red)
                                    : QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    m_hint->setVisible(unlinked);
    for (QAction* action : m_field->actions()) m_field->removeAction(action);
    m_field->addAction(linked ? ElementStyle::glyphIcon(kInventory, ElementStyle::withAlpha(m_accent, 160))
                              : ElementStyle::glyphIcon(Glyphs::arrowDropDown, m_accent),
                       QLineEdit::TrailingPosition)
        ->setObjectName(linked ? QStringLiteral("linked") : QStringLiteral("unlinked"));
}

QWidget* ProductSearchCell::productTile(const Json& product) const {
    auto* tile = new QWidget;
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setFont(ElementStyle::font(13, QFont::DemiBold));
    name->setText(QFontMetrics(name->font()).elidedText(JsonFields::textOf(product, "Name"), Qt::ElideRight, 180));
    column->addWidget(name);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    if (Database::productTracksStock(product)) {
        const double stock = JsonFields::numberOf(product, "Stock");
        const QString colour = stock > 0 ? QStringLiteral("#2E7D32") : QStringLiteral("#E57373");
        auto* badge = new QLabel(QStringLiteral("● ") + AmountText::formatNumber(stock));
        badge->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 11));
        badge->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        line->addWidget(badge);
    } else {
        const bool service = JsonFields::textOf(product, "Type") == QLatin1String("service");
        auto* badge = new QLabel(service ? QStringLiteral("خدمت") : QStringLiteral("بدون موجودی"));
        badge->setFont(ElementStyle::font(9));
        badge->setStyleSheet(service ? QStringLiteral("color: #3949AB; background: #1A3949AB; border-radius: 4px; padding: 0 4px;")
                                     : QStringLiteral("color: #757575; background: #1A757575; border-radius: 4px; padding: 0 4px;"));
        line->addWidget(badge);
    }
    const Json& prices = JsonFields::field(product, Database::isSellSideMode(m_mode) ? "SalePrices" : "PurchasePrices");
    if (prices.is_array() && !prices.empty()) {
        const Json* chosen = &prices.front();
        for (const Json& p : prices)
            if (JsonFields::boolOf(p, "IsDefault")) {
                chosen = &p;
                break;
            }
        auto* price = new QLabel(AmountText::formatShown(JsonFields::numberOf(*chosen, "Amount")) +
                                 QLatin1Char(' ') + Database::moneyUnitName(JsonFields::textOf(*chosen, "Currency")));
        price->setFont(ElementStyle::font(10));
        price->setStyleSheet(QStringLiteral("color: %1;").arg(m_accent.name()));
        line->addWidget(price);
    }
    line->addStretch(1);
    column->addLayout(line);
    return tile;
}

#include "moc_ProductSearchCell.cpp"
