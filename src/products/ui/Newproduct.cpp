#include "products/ui/Newproduct.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "products/ui/ProductTones.h"
#include "widgets/StaleRecordDialog.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/ThemeRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

namespace {

const QString kProductsSection = QStringLiteral("ProductsList");

JsonHold liveProducts() {
    return Database::productCTRL().view(kProductsSection);
}

long long idOf(JsonView record) {
    if (!record.is_object()) return 0;
    const JsonView id = record["ID"];
    if (id.is_number_integer()) return id.get<std::int64_t>();
    if (id.is_number()) return static_cast<long long>(id.get<double>());
    return 0;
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

// A real stored value as its plain decimal text (5.0 stays 5.0).
QString numberText(const Json& value) {
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    if (value.is_number()) return QString::fromStdString(value.dump());
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return {};
}

QLineEdit* lineField(const QString& placeholder, const QString& objectName, bool leftToRight = false) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(40);
    edit->setClearButtonEnabled(false);
    if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    return edit;
}

QWidget* labelled(const QString& label, QWidget* field, QLabel* note = nullptr) {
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

QLabel* noteLabel(const QString& text = {}) {
    auto* note = new QLabel(text);
    note->setStyleSheet(QStringLiteral("font-size: 11px;"));
    return note;
}

void colourLabel(QLabel* label, const QColor& colour, bool bold = false) {
    label->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;%2")
                             .arg(colour.name(), bold ? QStringLiteral(" font-weight: bold;") : QString()));
}

// A section card: a title and a subtitle over its controls.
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
               std::optional<char32_t> icon = std::nullopt) {
    // An empty text shows the caption alone.
    if (text.isEmpty())
        GlassToast::showGlassToast(caption, {.context = context, .icon = icon, .kind = kind});
    else
        GlassToast::showGlassToast(text, {.caption = caption, .context = context, .icon = icon, .kind = kind});
}

} // namespace

Newproduct::Newproduct(std::optional<Json> editData, QWidget* parent) : QWidget(parent), m_edit(std::move(editData)), m_opened(m_edit) {
    setObjectName(QStringLiteral("Newproduct"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    if (m_edit) {
        _populateFromEditData(*m_edit);
    } else {
        m_sale.push_back({QStringLiteral("قیمت تکی"), {}, QStringLiteral("IRT"), true});
        m_purchase.push_back({QStringLiteral("قیمت خرید"), {}, QStringLiteral("IRT"), true});
    }
    build();
    if (!m_edit) _assignNextId();
    connect(m_idField, &QLineEdit::textChanged, this, [this] { _onIdChanged(); });
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("ProductCategories")) rebuildCategories();
    });
    m_nameField->setFocus();
    setFocusProxy(m_nameField);
}

void Newproduct::_populateFromEditData(const Json& record) {
    m_ownId = record.contains("ID") ? std::optional<long long>(idOf(record)) : std::nullopt;
    m_type = textOf(record, "Type").isEmpty() ? QStringLiteral("product") : textOf(record, "Type");
    const QString unit = textOf(record, "Unit");
    const bool service = m_type == QStringLiteral("service");
    m_unit = Database::theUnits().contains(unit.toStdString())
                 ? unit
                 : (service ? QStringLiteral("NOUNIT") : QStringLiteral("PCS"));
    m_track = !record.contains("TrackStock") || record["TrackStock"] == true;
    const QString category = textOf(record, "CategoryTag");
    const Json& categories = Database::productCTRL().get(QStringLiteral("ProductCategories"));
    m_categoryTag = categories.is_object() && category != QStringLiteral("All") &&
                            categories.contains(category.toStdString())
                        ? category
                        : QString();
    if (record.contains("BaseStock")) m_loadedOpening = numberText(record["BaseStock"]);
    // An older record without a base counts its invoices in "Stock".
    else if (record.contains("Stock")) m_loadedOpening = numberText(Json(Database::productBase(record).toDouble()));
    for (const char* key : {"ImageUrls"})
        if (record.contains(key) && record[key].is_array())
            for (const Json& url : record[key])
                m_images.push_back({url.is_string() ? QString::fromStdString(url.get<std::string>())
                                                    : QString::fromStdString(url.dump()),
                                    {}});
    if (record.contains("CustomFields") && record["CustomFields"].is_array())
        for (const Json& field : record["CustomFields"])
            m_custom.push_back({textOf(field, "Key"), textOf(field, "Value")});
    auto readPrices = [&](const char* key, const QString& firstName) {
        std::vector<PriceEntry> list;
        if (record.contains(key) && record[key].is_array())
            for (const Json& entry : record[key]) {
                if (!entry.is_object()) continue;
                PriceEntry price;
                price.name = textOf(entry, "Name");
                const double amount = entry.contains("Amount") ? Database::quantityDec(entry["Amount"]).toDouble() : 0;
                price.amount = AmountText::formatNumber(std::abs(amount));
                price.currency = entry.contains("Currency") ? textOf(entry, "Currency") : QStringLiteral("IRT");
                price.isDefault = entry.contains("IsDefault") && entry["IsDefault"] == true;
                list.push_back(price);
            }
        if (list.empty()) list.push_back({firstName, {}, QStringLiteral("IRT"), true});
        const bool anyDefault = std::any_of(list.begin(), list.end(), [](const PriceEntry& p) { return p.isDefault; });
        if (!anyDefault) list.front().isDefault = true;
        return list;
    };
    m_sale = readPrices("SalePrices", QStringLiteral("قیمت تکی"));
    m_purchase = readPrices("PurchasePrices", QStringLiteral("قیمت خرید"));
}

void Newproduct::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header.
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton(ProductTones::products(), [this] { closePage(); });
    back->setFocusPolicy(Qt::NoFocus);
    auto* title = new QLabel(isEdit() ? QStringLiteral("ویرایش کالا/خدمت") : QStringLiteral("کالا/خدمت جدید"));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ProductTones::products().name()));
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    page->addWidget(bar);

    // Body.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_columns = new QWidget;
    auto* columnsRow = new QHBoxLayout(m_columns);
    columnsRow->setContentsMargins(16, 12, 16, 12);
    columnsRow->setSpacing(16);
    m_firstColumn = new QWidget;
    m_secondColumn = new QWidget;
    auto* first = new QVBoxLayout(m_firstColumn);
    auto* second = new QVBoxLayout(m_secondColumn);
    for (QVBoxLayout* l : {first, second}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
    }
    columnsRow->addWidget(m_firstColumn, 1);
    columnsRow->addWidget(m_secondColumn, 1);

    // Preview.
    m_previewCard = new QFrame;
    m_previewCard->setObjectName(QStringLiteral("previewCard"));
    new QVBoxLayout(m_previewCard);
    first->addWidget(m_previewCard);

    // Identity.
    QVBoxLayout* identity = section(first, QStringLiteral("مشخصات"), QStringLiteral("نوع، نام، دسته‌بندی و شناسه — نام الزامی است"));
    auto* types = new QHBoxLayout;
    m_productType = new QPushButton(QStringLiteral("کالا — موجودی دارد"));
    m_serviceType = new QPushButton(QStringLiteral("خدمت — بدون موجودی"));
    m_productType->setObjectName(QStringLiteral("typeProduct"));
    m_serviceType->setObjectName(QStringLiteral("typeService"));
    for (QPushButton* b : {m_productType, m_serviceType}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setCheckable(true);
        types->addWidget(b);
    }
    connect(m_productType, &QPushButton::clicked, this, [this] { _setType(QStringLiteral("product")); });
    connect(m_serviceType, &QPushButton::clicked, this, [this] { _setType(QStringLiteral("service")); });
    identity->addLayout(types);

    m_nameField = lineField(QStringLiteral("نام کالا / خدمت"), QStringLiteral("nameField"));
    m_nameField->setText(m_edit ? textOf(*m_edit, "Name") : QString());
    m_nameError = noteLabel(QStringLiteral("نام کالا/خدمت را وارد کنید"));
    colourLabel(m_nameError, LedgerTones::of().danger());
    m_nameError->hide();
    identity->addWidget(labelled(QStringLiteral("نام کالا / خدمت"), m_nameField, m_nameError));
    connect(m_nameField, &QLineEdit::textChanged, this, [this] { _refresh(); });

    auto* idRow = new QHBoxLayout;
    m_category = new RoundedDropdownField({.onChanged = [this](const QVariant& value) {
                                               if (value.toString() == QStringLiteral("__add__")) {
                                                   m_category->setValue(m_categoryTag);
                                                   _addCategory();
                                                   return;
                                               }
                                               m_categoryTag = value.toString();
                                               _refresh();
                                               QTimer::singleShot(150, this, [this] { m_idField->setFocus(); });
                                           },
                                           .label = QStringLiteral("دسته‌بندی"),
                                           .colour = ProductTones::products()});
    m_category->setObjectName(QStringLiteral("categoryField"));
    rebuildCategories();
    m_idField = lineField(QStringLiteral("شناسه"), QStringLiteral("idField"), true);
    m_idField->setAlignment(Qt::AlignCenter);
    m_idField->setText(m_edit && m_edit->contains("ID") ? QString::number(idOf(*m_edit)) : QString());
    m_idNote = noteLabel();
    auto* idBox = new QWidget;
    auto* idLine = new QHBoxLayout(idBox);
    idLine->setContentsMargins(0, 0, 0, 0);
    idLine->addWidget(m_idField, 1);
    m_idButton = smallButton(QStringLiteral("⟳"), QStringLiteral("شناسه خودکار"), ProductTones::products());
    m_idButton->setObjectName(QStringLiteral("idButton"));
    connect(m_idButton, &QAbstractButton::clicked, this, [this] {
        if (m_idStatus == IdStatus::taken)
            m_idField->setText(QString::number(_firstFreeId(liveProducts())));
        else
            _assignNextId();
    });
    idLine->addWidget(m_idButton);
    idRow->addWidget(m_category, 3, Qt::AlignTop);
    idRow->addWidget(labelled(QStringLiteral("شناسه"), idBox, m_idNote), 2);
    identity->addLayout(idRow);

    auto* codeRow = new QHBoxLayout;
    m_codeField = lineField(QStringLiteral("کد کالا"), QStringLiteral("codeField"), true);
    m_barcodeField = lineField(QStringLiteral("بارکد"), QStringLiteral("barcodeField"), true);
    if (m_edit) {
        m_codeField->setText(textOf(*m_edit, "Code"));
        m_barcodeField->setText(textOf(*m_edit, "Barcode"));
    }
    codeRow->addWidget(labelled(QStringLiteral("کد کالا"), m_codeField));
    codeRow->addWidget(labelled(QStringLiteral("بارکد"), m_barcodeField));
    identity->addLayout(codeRow);
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(72);
    if (m_edit) m_description->setPlainText(textOf(*m_edit, "Description"));
    identity->addWidget(labelled(QStringLiteral("توضیحات"), m_description));

    // Pricing.
    QVBoxLayout* pricing = section(first, QStringLiteral("قیمت‌گذاری"),
                                   QStringLiteral("هر تعداد قیمت که لازم است — قیمت ستاره‌دار در فاکتور پیشنهاد می‌شود"));
    for (PriceKind kind : {PriceKind::sale, PriceKind::purchase}) {
        const bool sale = kind == PriceKind::sale;
        auto* heading = new QLabel(sale ? QStringLiteral("قیمت‌های فروش") : QStringLiteral("قیمت‌های خرید"));
        heading->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg((sale ? ProductTones::sale() : ProductTones::purchase()).name()));
        pricing->addWidget(heading);
        auto* list = new QWidget;
        list->setObjectName(sale ? QStringLiteral("salePrices") : QStringLiteral("purchasePrices"));
        new QVBoxLayout(list);
        list->layout()->setContentsMargins(0, 0, 0, 0);
        (sale ? m_saleList : m_purchaseList) = list;
        pricing->addWidget(list);
        auto* add = ButtonBuilders::outlinedButton(sale ? QStringLiteral("افزودن قیمت فروش") : QStringLiteral("افزودن قیمت خرید"),
                                                   sale ? ProductTones::sale() : ProductTones::purchase());
        add->setObjectName(sale ? QStringLiteral("addSalePrice") : QStringLiteral("addPurchasePrice"));
        connect(add, &QPushButton::clicked, this, [this, kind] { _addPrice(kind); });
        pricing->addWidget(add, 0, Qt::AlignLeading);
        rebuildPrices(kind);
    }
    first->addStretch(1);

    // Stock.
    QVBoxLayout* stock = section(second, QStringLiteral("موجودی"), QStringLiteral("واحد اندازه‌گیری، موجودی اول دوره و هشدار کمبود"));
    m_trackSwitch = new QCheckBox(QStringLiteral("ردیابی موجودی"));
    m_trackSwitch->setObjectName(QStringLiteral("trackSwitch"));
    m_trackSwitch->setFocusPolicy(Qt::NoFocus);
    connect(m_trackSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (m_type == QStringLiteral("service")) return;
        m_track = on;
        _refresh();
    });
    m_trackNote = noteLabel();
    stock->addWidget(m_trackSwitch);
    stock->addWidget(m_trackNote);
    QList<RoundedDropdownField::Choice> units;
    const Json& unitTable = Database::theUnits();
    for (auto it = unitTable.begin(); it != unitTable.end(); ++it)
        units.append({textOf(it.value(), "NamePr").isEmpty() ? QString::fromStdString(it.key()) : textOf(it.value(), "NamePr"),
                      QString::fromStdString(it.key())});
    m_unitField = new RoundedDropdownField({.value = m_unit,
                                            .choices = units,
                                            .onChanged = [this](const QVariant& value) {
                                                m_unit = value.toString();
                                                _refresh();
                                            },
                                            .label = QStringLiteral("واحد اندازه‌گیری"),
                                            .colour = ProductTones::products()});
    m_unitField->setObjectName(QStringLiteral("unitField"));
    stock->addWidget(m_unitField);
    m_stockRow = new QWidget;
    auto* stockRow = new QHBoxLayout(m_stockRow);
    stockRow->setContentsMargins(0, 0, 0, 0);
    m_openingField = lineField(QStringLiteral("۰"), QStringLiteral("openingStockField"));
    m_openingField->setValidator(priceInputFormatters());
    m_openingField->setText(m_loadedOpening);
    m_minField = lineField(QStringLiteral("۰"), QStringLiteral("minStockField"));
    m_minField->setValidator(priceInputFormatters());
    if (m_edit && m_edit->contains("MinStock")) m_minField->setText(numberText((*m_edit)["MinStock"]));
    const std::size_t activeWarehouses = WarehouseService::allWarehouses(true).size();
    m_openingNote = activeWarehouses > 1 ? noteLabel(QStringLiteral("در «انبار مرکزی» ثبت می‌شود")) : nullptr;
    auto* minNote = noteLabel(QStringLiteral("زیر این مقدار هشدار داده می‌شود"));
    colourLabel(minNote, LedgerTones::of().warning());
    stockRow->addWidget(labelled(QStringLiteral("موجودی اول دوره"), m_openingField, m_openingNote));
    stockRow->addWidget(labelled(QStringLiteral("حداقل موجودی"), m_minField, minNote));
    stock->addWidget(m_stockRow);
    connect(m_openingField, &QLineEdit::textChanged, this, [this] { _preview(); });
    connect(m_minField, &QLineEdit::textChanged, this, [this] { _preview(); });

    // Images and custom fields.
    for (bool image : {true, false}) {
        QVBoxLayout* box = image ? section(second, QStringLiteral("تصاویر"), QStringLiteral("آدرس تصویرهای کالا"))
                                 : section(second, QStringLiteral("مشخصات فنی"),
                                           QStringLiteral("ویژگی‌های دلخواه، مثل رنگ، سایز یا جنس"));
        auto* list = new QWidget;
        list->setObjectName(image ? QStringLiteral("imageList") : QStringLiteral("customList"));
        new QVBoxLayout(list);
        list->layout()->setContentsMargins(0, 0, 0, 0);
        (image ? m_imageList : m_customList) = list;
        box->addWidget(list);
        auto* add = ButtonBuilders::outlinedButton(image ? QStringLiteral("افزودن تصویر") : QStringLiteral("افزودن مشخصه"), ProductTones::products());
        add->setObjectName(image ? QStringLiteral("addImage") : QStringLiteral("addCustomField"));
        connect(add, &QPushButton::clicked, this, [this, image] { _addEntry(image); });
        box->addWidget(add, 0, Qt::AlignLeading);
        rebuildEntries(image);
    }
    second->addStretch(1);

    scroll->setWidget(m_columns);
    page->addWidget(scroll, 1);

    // Bottom bar: Tab reaches save first, then cancel.
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBar"));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 8);
    const bool phone = LedgerUi::isPhoneWidth(this);
    if (isEdit()) {
        auto* del = ButtonBuilders::textButton(QStringLiteral("حذف کالا/خدمت"), LedgerTones::of().danger());
        del->setObjectName(QStringLiteral("deleteProduct"));
        del->setFocusPolicy(Qt::NoFocus);
        connect(del, &QPushButton::clicked, this, [this] { _deleteProduct(); });
        m_delete = del;
        bottomRow->addWidget(del);
    }
    bottomRow->addStretch(1);
    m_cancel = new HoldToCancelButton(QStringLiteral("cancelButton"), ProductTones::products(),
                                      phone ? QStringLiteral("انصراف") : QStringLiteral("انصراف (نگه دارید)"),
                                      QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"),
                                      [this] { closePage(); });
    // The key's chip stands inside the button, as on the other forms.
    const QString saveLabel = isEdit() ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ذخیره کالا/خدمت");
    m_save = phone ? ButtonBuilders::filledButton(saveLabel, ProductTones::products())
                   : ButtonBuilders::filledShortcutButton(saveLabel, QStringLiteral("S"), ProductTones::products());
    m_save->setObjectName(QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { _saveProduct(); });
    bottomRow->addWidget(m_cancel);
    bottomRow->addWidget(m_save);
    page->addWidget(bottom);

    PageOrderTraversalPolicy::install(m_columns);
    QWidget::setTabOrder(m_save, m_cancel);

    auto* themed = new AccentFormTheme(ProductTones::products(), content);
    auto* shortcuts = new PageShortcuts(themed, {.onSave = [this] { _saveProduct(); }}, false);
    outer->addWidget(shortcuts);
    arrangeColumns();
    _refresh();
}

void Newproduct::rebuildCategories() {
    QList<RoundedDropdownField::Choice> choices{{QStringLiteral("بدون دسته"), QString()}};
    bool known = false;
    for (const auto& [tag, record] : ProductList::_categories()) {
        const QString name = textOf(record, "Name");
        choices.append({name.isEmpty() ? tag : name, tag});
        known = known || tag == m_categoryTag;
    }
    choices.append({QStringLiteral("افزودن دسته‌بندی"), QStringLiteral("__add__")});
    if (!known) m_categoryTag.clear();
    // The field holds its choices from its making: make it anew.
    if (m_category) {
        auto* old = m_category;
        auto* fresh = new RoundedDropdownField({.value = m_categoryTag,
                                                .choices = choices,
                                                .onChanged = [this](const QVariant& value) {
                                                    if (value.toString() == QStringLiteral("__add__")) {
                                                        m_category->setValue(m_categoryTag);
                                                        _addCategory();
                                                        return;
                                                    }
                                                    m_categoryTag = value.toString();
                                                    _refresh();
                                                    QTimer::singleShot(150, this, [this] { m_idField->setFocus(); });
                                                },
                                                .label = QStringLiteral("دسته‌بندی"),
                                                .colour = ProductTones::products()});
        fresh->setObjectName(QStringLiteral("categoryField"));
        if (QWidget* holder = old->parentWidget(); holder && holder->layout()) {
            delete holder->layout()->replaceWidget(old, fresh);
            old->deleteLater();
        } else {
            delete old;
        }
        m_category = fresh;
    }
}

const std::vector<Newproduct::PriceEntry>& Newproduct::prices(PriceKind kind) const {
    return kind == PriceKind::sale ? m_sale : m_purchase;
}
std::vector<Newproduct::PriceEntry>& Newproduct::pricesOf(PriceKind kind) {
    return kind == PriceKind::sale ? m_sale : m_purchase;
}
QWidget* Newproduct::priceList(PriceKind kind) const {
    return kind == PriceKind::sale ? m_saleList : m_purchaseList;
}

void Newproduct::rebuildPrices(PriceKind kind) {
    QWidget* list = priceList(kind);
    PageKit::clearLayout(list->layout());
    std::vector<PriceEntry>& entries = pricesOf(kind);
    const QColor tone = kind == PriceKind::sale ? ProductTones::sale() : ProductTones::purchase();
    QList<RoundedDropdownField::Choice> currencies;
    const Json& money = Database::theMoniesUnit();
    for (auto it = money.begin(); it != money.end(); ++it)
        currencies.append({textOf(it.value(), "NamePr").isEmpty() ? QString::fromStdString(it.key()) : textOf(it.value(), "NamePr"),
                           QString::fromStdString(it.key())});
    for (int i = 0; i < int(entries.size()); ++i) {
        const PriceEntry& entry = entries[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("priceRow"));
        if (entry.isDefault)
            row->setStyleSheet(QStringLiteral("#priceRow { border: 2px solid %1; border-radius: 10px; }").arg(tone.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 4, 6, 4);
        auto* star = smallButton(entry.isDefault ? QStringLiteral("★") : QStringLiteral("☆"),
                                 entry.isDefault ? QStringLiteral("قیمت پیش‌فرض") : QStringLiteral("تنظیم به‌عنوان پیش‌فرض"), tone);
        star->setObjectName(QStringLiteral("star"));
        connect(star, &QAbstractButton::clicked, this, [this, kind, i] { _setDefault(kind, i); });
        line->addWidget(star);
        auto* name = lineField(QStringLiteral("نام قیمت"), QStringLiteral("priceName"));
        name->setText(entry.name);
        connect(name, &QLineEdit::textChanged, this, [this, kind, i](const QString& t) { pricesOf(kind)[i].name = t; });
        auto* amount = lineField(QStringLiteral("۰"), QStringLiteral("priceAmount"));
        amount->setAlignment(Qt::AlignCenter);
        amount->setValidator(priceInputFormatters());
        amount->setText(entry.amount);
        connect(amount, &QLineEdit::textChanged, this, [this, kind, i](const QString& t) {
            pricesOf(kind)[i].amount = t;
            _preview();
        });
        const bool known = money.contains(entry.currency.toStdString());
        auto* currency = new RoundedDropdownField({.value = known ? entry.currency : QStringLiteral("IRT"),
                                                   .choices = currencies,
                                                   .onChanged = [this, kind, i](const QVariant& v) {
                                                       const QString code = v.toString();
                                                       pricesOf(kind)[i].currency = code.isEmpty() ? QStringLiteral("IRT") : code;
                                                       _preview();
                                                   },
                                                   .label = QStringLiteral("واحد پول"),
                                                   .colour = tone});
        line->addWidget(name, 3);
        line->addWidget(amount, 3);
        // Never narrower than its longest unit's name.
        currency->setMinimumWidth(currency->sizeHint().width());
        currency->setObjectName(QStringLiteral("priceCurrency"));
        line->addWidget(currency, 2);
        if (entries.size() > 1) {
            auto* remove = smallButton(QStringLiteral("✕"), QStringLiteral("حذف"), LedgerTones::of().danger());
            remove->setObjectName(QStringLiteral("removePrice"));
            connect(remove, &QAbstractButton::clicked, this, [this, kind, i] { _removePrice(kind, i); });
            line->addWidget(remove);
        }
        list->layout()->addWidget(row);
    }
}

void Newproduct::rebuildEntries(bool image) {
    QWidget* list = image ? m_imageList : m_customList;
    PageKit::clearLayout(list->layout());
    std::vector<FieldEntry>& entries = image ? m_images : m_custom;
    for (int i = 0; i < int(entries.size()); ++i) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* first = lineField(image ? QStringLiteral("آدرس تصویر ") + AmountText::formatNumber(i + 1) : QStringLiteral("ویژگی"),
                                image ? QStringLiteral("imageField") : QStringLiteral("customKey"), image);
        first->setText(entries[i].first);
        connect(first, &QLineEdit::textChanged, this, [this, image, i](const QString& t) { (image ? m_images : m_custom)[i].first = t; });
        line->addWidget(first, image ? 1 : 2);
        if (!image) {
            auto* second = lineField(QStringLiteral("مقدار"), QStringLiteral("customValue"));
            second->setText(entries[i].second);
            connect(second, &QLineEdit::textChanged, this, [this, i](const QString& t) { m_custom[i].second = t; });
            line->addWidget(second, 3);
        }
        auto* remove = smallButton(QStringLiteral("✕"), QStringLiteral("حذف"), LedgerTones::of().danger());
        connect(remove, &QAbstractButton::clicked, this, [this, image, i] { _removeEntry(image, i); });
        line->addWidget(remove);
        list->layout()->addWidget(row);
    }
}

QString Newproduct::idNote() const {
    switch (m_idStatus) {
    case IdStatus::taken:
        return QStringLiteral("این شناسه قبلاً استفاده شده");
    case IdStatus::valid:
        return QStringLiteral("شناسه آزاد است");
    case IdStatus::automatic:
        break;
    }
    return QStringLiteral("خودکار");
}

long long Newproduct::_firstFreeId(JsonView products) {
    std::set<long long> used;
    if (products.is_array())
        for (JsonView p : products)
            if (p.is_object()) used.insert(idOf(p));
    long long candidate = 1;
    while (used.count(candidate)) ++candidate;
    return candidate;
}

long long Newproduct::_nextProductId(JsonView products) {
    if (!products.is_array() || products.empty()) return 1;
    long long largest = 0;
    bool first = true;
    for (JsonView p : products) {
        const long long id = idOf(p);
        if (first || id > largest) largest = id;
        first = false;
    }
    return largest + 1;
}

double Newproduct::_parseNumber(const QString& text) {
    return AmountText::parseAmount(text.trimmed());
}

void Newproduct::_onIdChanged() {
    const QString text = m_idField->text().trimmed();
    IdStatus status = IdStatus::valid;
    if (text.isEmpty()) {
        status = IdStatus::automatic;
    } else if (const std::optional<long long> id = readId(text); !id) {
        status = IdStatus::taken;
    } else if (m_ownId && *id == *m_ownId) {
        status = IdStatus::automatic;
    } else {
        const JsonHold products = liveProducts();
        if (products.is_array())
            for (JsonView p : products)
                if (p.is_object() && p.contains("ID") && idOf(p) == *id) status = IdStatus::taken;
    }
    if (status == m_idStatus && !m_idNote->text().isEmpty()) return;
    m_idStatus = status;
    _refresh();
}

void Newproduct::_assignNextId() {
    const QSignalBlocker block(m_idField);
    m_idField->setText(QString::number(_nextProductId(liveProducts())));
    m_idStatus = IdStatus::automatic;
    _refresh();
}

void Newproduct::_setType(const QString& type) {
    m_type = type;
    if (type == QStringLiteral("service")) {
        m_track = false;
        if (m_unit == QStringLiteral("PCS")) m_unit = QStringLiteral("NOUNIT");
    } else if (m_unit == QStringLiteral("NOUNIT")) {
        m_unit = QStringLiteral("PCS");
    }
    m_unitField->setValue(m_unit);
    _refresh();
}

void Newproduct::setCategory(const QString& tag) {
    m_categoryTag = tag;
    m_category->setValue(tag);
    _refresh();
}

void Newproduct::_addPrice(PriceKind kind) {
    std::vector<PriceEntry>& list = pricesOf(kind);
    list.push_back({{}, {}, QStringLiteral("IRT"), list.empty()});
    rebuildPrices(kind);
    _preview();
}

void Newproduct::_removePrice(PriceKind kind, int index) {
    std::vector<PriceEntry>& list = pricesOf(kind);
    if (index < 0 || index >= int(list.size()) || list.size() <= 1) return;
    const bool wasDefault = list[index].isDefault;
    list.erase(list.begin() + index);
    if (wasDefault && !list.empty()) list.front().isDefault = true;
    rebuildPrices(kind);
    _preview();
}

void Newproduct::_setDefault(PriceKind kind, int index) {
    std::vector<PriceEntry>& list = pricesOf(kind);
    for (int i = 0; i < int(list.size()); ++i)
        list[i].isDefault = i == index;
    rebuildPrices(kind);
    _preview();
}

void Newproduct::_addEntry(bool image) {
    (image ? m_images : m_custom).push_back({});
    rebuildEntries(image);
    QWidget* list = image ? m_imageList : m_customList;
    QTimer::singleShot(0, this, [list] {
        const auto edits = list->findChildren<QLineEdit*>();
        for (QLineEdit* e : edits)
            if (e->objectName() == QStringLiteral("imageField") || e->objectName() == QStringLiteral("customKey"))
                e->setFocus();
    });
}

void Newproduct::_removeEntry(bool image, int index) {
    std::vector<FieldEntry>& list = image ? m_images : m_custom;
    if (index < 0 || index >= int(list.size())) return;
    list.erase(list.begin() + index);
    rebuildEntries(image);
}

void Newproduct::_refresh() {
    const bool service = m_type == QStringLiteral("service");
    m_productType->setChecked(!service);
    m_serviceType->setChecked(service);
    m_productType->setStyleSheet(!service ? QStringLiteral("font-weight: bold; color: %1;").arg(ProductTones::products().name()) : QString());
    m_serviceType->setStyleSheet(service ? QStringLiteral("font-weight: bold; color: %1;").arg(ProductTones::purchase().name()) : QString());
    {
        const QSignalBlocker block(m_trackSwitch);
        m_trackSwitch->setChecked(!service && m_track);
    }
    m_trackSwitch->setEnabled(!service);
    m_trackNote->setText(service ? QStringLiteral("خدمات موجودی ندارند")
                         : m_track ? QStringLiteral("با هر خرید و فروش، موجودی به‌روز می‌شود")
                                   : QStringLiteral("موجودی این کالا دنبال نمی‌شود"));
    m_stockRow->setVisible(!service && m_track);
    m_idNote->setText(idNote());
    colourLabel(m_idNote, m_idStatus == IdStatus::taken ? LedgerTones::of().danger() : LedgerTones::of().inflow(), true);
    m_idButton->setToolTip(m_idStatus == IdStatus::taken ? QStringLiteral("اولین شناسه خالی") : QStringLiteral("شناسه خودکار"));
    m_nameError->setVisible(m_submitted && m_nameField->text().trimmed().isEmpty());
    _preview();
}

void Newproduct::_preview() {
    if (!m_previewCard) return;
    PageKit::clearLayout(m_previewCard->layout());
    const QString name = m_nameField ? m_nameField->text().trimmed() : QString();
    const QColor avatar = QColor::fromRgba(ProductList::avatarColor(name));
    const bool service = m_type == QStringLiteral("service");
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    auto* disc = new QLabel(service ? QStringLiteral("⚙") : ProductList::productInitials(name));
    disc->setTextFormat(Qt::PlainText);
    disc->setObjectName(QStringLiteral("previewAvatar"));
    disc->setAlignment(Qt::AlignCenter);
    disc->setFixedSize(56, 56);
    disc->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 28px; font-size: 20px; font-weight: bold;").arg(avatar.name()));
    line->addWidget(disc);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(name.isEmpty() ? QStringLiteral("نام کالا / خدمت") : name);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("previewName"));
    title->setStyleSheet(name.isEmpty() ? QStringLiteral("color: %1; font-size: 16px;").arg(Database::mutedText().name())
                                        : QStringLiteral("font-size: 16px; font-weight: bold;"));
    texts->addWidget(title);
    const Json& categories = Database::productCTRL().get(QStringLiteral("ProductCategories"));
    QString categoryName;
    if (!m_categoryTag.isEmpty() && categories.is_object() && categories.contains(m_categoryTag.toStdString()))
        categoryName = textOf(categories[m_categoryTag.toStdString()], "Name");
    auto* badges = new QLabel(QStringLiteral("%1 · %2 · شناسه %3")
                                  .arg(service ? QStringLiteral("خدمت") : QStringLiteral("کالا"),
                                       categoryName.isEmpty() ? QStringLiteral("بدون دسته") : categoryName,
                                       m_idField ? m_idField->text() : QString()));
    badges->setObjectName(QStringLiteral("previewBadges"));
    badges->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg((service ? ProductTones::purchase() : ProductTones::products()).name()));
    texts->addWidget(badges);
    if (!service && m_track && m_openingField) {
        const QString unitName = textOf(Database::theUnits().value(m_unit.toStdString(), Json::object()), "NamePr").trimmed();
        QString stock = QStringLiteral("موجودی اول دوره ") + AmountText::formatNumber(_parseNumber(m_openingField->text()));
        if (unitName != QStringLiteral("-")) stock += QLatin1Char(' ') + unitName;
        auto* stockLine = new QLabel(stock.trimmed());
        stockLine->setObjectName(QStringLiteral("previewStock"));
        texts->addWidget(stockLine);
    }
    line->addLayout(texts, 1);
    const PriceEntry* sale = nullptr;
    for (const PriceEntry& p : m_sale)
        if (p.isDefault) {
            sale = &p;
            break;
        }
    if (!sale && !m_sale.empty()) sale = &m_sale.front();
    const double amount = sale ? _parseNumber(sale->amount) : 0;
    auto* priceBox = new QVBoxLayout;
    priceBox->addWidget(new QLabel(QStringLiteral("قیمت فروش")));
    auto* price = new QLabel(amount != 0 ? AmountText::formatWhole(amount) : QStringLiteral("—"));
    price->setObjectName(QStringLiteral("previewPrice"));
    price->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(amount != 0 ? ProductTones::sale().name() : Database::mutedText().name()));
    priceBox->addWidget(price);
    if (amount != 0) priceBox->addWidget(new QLabel(Database::moneyUnitName(sale->currency)));
    line->addLayout(priceBox);
    m_previewCard->layout()->addWidget(row);
}

void Newproduct::arrangeColumns() {
    const bool two = width() >= 1000;
    auto* row = static_cast<QHBoxLayout*>(m_columns->layout());
    row->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columns->setMaximumWidth(two ? 1240 : 720);
    m_twoColumns = two;
}

void Newproduct::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if ((width() >= 1000) != m_twoColumns) arrangeColumns();
}

Json Newproduct::formFields() const {
    Json fields = Json::object();
    const QString idText = AmountText::normalizeNumbers(m_idField->text().trimmed());
    const long long id = idText.isEmpty() ? _nextProductId(liveProducts()) : readId(idText).value_or(0);
    fields["ID"] = id;
    fields["Type"] = m_type.toStdString();
    fields["Name"] = m_nameField->text().trimmed().toStdString();
    fields["Code"] = m_codeField->text().trimmed().toStdString();
    fields["Barcode"] = m_barcodeField->text().trimmed().toStdString();
    fields["Description"] = m_description->toPlainText().trimmed().toStdString();
    for (PriceKind kind : {PriceKind::sale, PriceKind::purchase}) {
        Json list = Json::array();
        for (const PriceEntry& p : prices(kind)) {
            Json entry = Json::object();
            entry["Name"] = p.name.trimmed().toStdString();
            entry["Amount"] = _parseNumber(p.amount);
            entry["Currency"] = p.currency.toStdString();
            entry["IsDefault"] = p.isDefault;
            list.push_back(std::move(entry));
        }
        fields[kind == PriceKind::sale ? "SalePrices" : "PurchasePrices"] = std::move(list);
    }
    fields["BaseStock"] = _parseNumber(m_openingField->text());
    fields["MinStock"] = _parseNumber(m_minField->text());
    fields["Unit"] = m_unit.toStdString();
    fields["TrackStock"] = m_track;
    fields["CategoryTag"] = m_categoryTag.toStdString();
    Json urls = Json::array();
    for (const FieldEntry& e : m_images)
        if (!e.first.trimmed().isEmpty()) urls.push_back(e.first.trimmed().toStdString());
    fields["ImageUrls"] = std::move(urls);
    Json custom = Json::array();
    for (const FieldEntry& e : m_custom)
        if (!e.first.trimmed().isEmpty()) {
            Json field = Json::object();
            field["Key"] = e.first.trimmed().toStdString();
            field["Value"] = e.second.trimmed().toStdString();
            custom.push_back(std::move(field));
        }
    fields["CustomFields"] = std::move(custom);
    return fields;
}

void Newproduct::closePage() {
    emit closed();
    if (Navigator* navigator = PageKit::navigatorOf(this); navigator && navigator->top() == this) navigator->pop();
}

QCoro::Task<void> Newproduct::_saveProduct() {
    if (m_saving) co_return;
    m_submitted = true;
    if (m_nameField->text().trimmed().isEmpty()) {
        _refresh();
        m_nameField->setFocus();
        co_return;
    }
    if (m_idStatus == IdStatus::taken) {
        const long long free = _firstFreeId(liveProducts());
        m_idField->setText(QString::number(free));
        m_idStatus = IdStatus::automatic;
        _refresh();
        m_idField->setFocus();
        showToast(this, QStringLiteral("خطا"),
                  QStringLiteral("شناسه تکراری است. شناسه خالی اول (") + QString::number(free) + QStringLiteral(") جایگزین شد."),
                  GlassToastKind::error);
        co_return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<Newproduct> self(this);
    QPointer<QWidget> window(this->window());
    Json fields = formFields();
    const QString idText = QString::number(fields["ID"].get<long long>());
    const QString name = QString::fromStdString(fields["Name"].get<std::string>());
    std::optional<WriteOutcome> outcome;
    bool vanished = false;
    QString tag;
    bool asNew = !m_edit;
    if (m_edit) {
        // Changed or removed on another computer since the form opened: ask.
        // Kept, a product removed meanwhile is added again under its tag.
        tag = textOf(*m_edit, "Tag");
        QCoro::Task<OpenedRecord::Step> settling =
            m_opened.settle(Database::productByTagIn(liveProducts(), tag), ProductRecord::formFieldNames(),
                            StaleRecordDialog::asker(this, ProductTones::products()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            m_saving = false;
            m_save->setEnabled(true);
            const std::optional<Json> live = Database::productByTagIn(liveProducts(), tag);
            if (step == OpenedRecord::Step::takeTheirs && live) {
                emit saveEnded();
                StaleRecordDialog::reopen(this, new Newproduct(live));
            } else if (step == OpenedRecord::Step::drop) {
                emit saveEnded();
                closePage();
            }
            co_return;
        }
        asNew = step == OpenedRecord::Step::writeAsNew;
    }
    if (asNew) {
        if (tag.isEmpty()) tag = Database::generateTag(TagPrefix::product, 4);
        Json record = ProductRecord::newProduct(tag, Clock::current().nowMillis(), fields);
        WriteOutcome written = co_await ProductRecord::saveNewProduct(std::move(record));
        outcome = written;
    } else {
        // An untouched opening stock keeps the live base (a production run may
        // have moved it meanwhile); an edited one moves it by the typed change.
        QCoro::Task<std::optional<WriteOutcome>> saving = ProductRecord::saveEditedProduct(
            tag, fields, ProductRecord::openingFromForm(m_loadedOpening, m_openingField->text()));
        outcome = co_await std::move(saving);
        vanished = !outcome.has_value();
    }
    if (vanished) {
        Database::logError(QStringLiteral("Product not found for tag: ") + tag);
    } else if (outcome->isStored()) {
        if (!asNew) Database::logSuccess(QStringLiteral("Product updated — Tag: ") + tag);
        else Database::logSuccess(QStringLiteral("Product saved — ID: ") + idText + QStringLiteral(" | Tag: ") + tag);
    }
    if (!self) co_return;
    m_saving = false;
    m_save->setEnabled(true);
    if (outcome && outcome->status != WriteOutcome::Status::refused)
        if (std::optional<Json> stored = Database::productByTagIn(liveProducts(), tag)) {
            // The books hold this form's version: saving again asks only
            // when it changes again elsewhere.
            m_edit = stored;
            m_opened.remember(std::move(stored));
        }
    const bool waitsForUser = outcome && outcome->status == WriteOutcome::Status::unsaved && !outcome->retrying;
    if (!vanished && (outcome->status == WriteOutcome::Status::refused || waitsForUser)) {
        // Nothing changed: the page and its edits stay for another try.
        showToast(window, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
        emit saveEnded();
        co_return;
    }
    if (vanished)
        showToast(window, QStringLiteral("ذخیره نشد"),
                  QStringLiteral("این کالا/خدمت دیگر در فهرست نیست؛ چیزی ذخیره نشد."), GlassToastKind::warning);
    else if (outcome->isStored())
        showToast(window, !asNew ? QStringLiteral("بروزرسانی شد") : QStringLiteral("ذخیره شد"),
                  QStringLiteral("شناسه: ") + idText, GlassToastKind::success);
    else
        showToast(window, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
    emit saveEnded();
    closePage();
}

QCoro::Task<void> Newproduct::_deleteProduct() {
    if (!m_edit) co_return;
    QPointer<Newproduct> self(this);
    const QString name = m_nameField->text().trimmed();
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(
        this, ProductTones::products(), Glyphs::deleteIcon, QStringLiteral("حذف کالا/خدمت"),
        QStringLiteral("«") + (name.isEmpty() ? QStringLiteral("این مورد") : name) + QStringLiteral("» حذف شود؟ این کار قابل بازگشت نیست."),
        QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QPointer<QWidget> window(this->window());
    QCoro::Task<std::optional<WriteOutcome>> removal = ProductRecord::deleteProduct(textOf(*m_edit, "Tag"));
    const std::optional<WriteOutcome> outcome = co_await std::move(removal);
    if (!self) co_return;
    if (outcome && outcome->isStored())
        showToast(window, QStringLiteral("حذف شد"),
                  name.isEmpty() ? QStringLiteral("کالا/خدمت حذف شد") : QStringLiteral("«") + name + QStringLiteral("» حذف شد"),
                  GlassToastKind::success, Glyphs::deleteIcon);
    else
        showToast(window, QStringLiteral("حذف نشد"),
                  outcome ? outcome->reason : QStringLiteral("این کالا/خدمت دیگر در فهرست نیست."), GlassToastKind::warning);
    if (outcome && outcome->status == WriteOutcome::Status::refused) co_return;
    closePage();
}

QCoro::Task<void> Newproduct::_addCategory() {
    QPointer<Newproduct> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("newCategoryName"));
    field->setPlaceholderText(QStringLiteral("مثلاً «لوازم التحریر»"));
    column->addWidget(labelled(QStringLiteral("نام دسته‌بندی"), field));
    auto* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), ProductTones::products());
    auto* add = ButtonBuilders::filledButton(QStringLiteral("افزودن"), ProductTones::products());
    QString typed;
    connect(field, &QLineEdit::textChanged, body, [&typed](const QString& t) { typed = t; });
    connect(cancel, &QPushButton::clicked, body, [cancel] { AppDialog::close(cancel, QVariant(false)); });
    connect(add, &QPushButton::clicked, body, [add] { AppDialog::close(add, QVariant(true)); });
    connect(field, &QLineEdit::returnPressed, body, [add] { AppDialog::close(add, QVariant(true)); });
    field->setFocus();
    AppDialogShellOptions options;
    options.subtitle = QStringLiteral("کالا/خدمت در این دسته قرار می‌گیرد");
    options.actions = QList<QWidget*>{cancel, add};
    options.maxWidth = 420;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(this, ProductTones::products(), Glyphs::add, QStringLiteral("دسته‌بندی جدید"), body, options);
    const std::optional<bool> answer = co_await std::move(shown);
    if (!answer || !*answer) co_return;
    const QString name = typed;
    QCoro::Task<std::optional<ProductList::AddedCategory>> adding = ProductList::addProductCategory(name);
    const std::optional<ProductList::AddedCategory> added = co_await std::move(adding);
    if (!self) co_return;
    rebuildCategories();
    if (added) {
        setCategory(added->tag);
        QTimer::singleShot(0, this, [this] { m_idField->setFocus(); });
    } else {
        QTimer::singleShot(0, this, [this] { m_category->setFocus(); });
    }
}
