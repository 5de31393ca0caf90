// The product form's sections: identity (type, name, category, identifier,
// codes, description), prices, stock, images and custom fields, with the
// edits of their lists and the category added from the form.
#include "products/ui/Newproduct.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "products/ui/NewproductParts.h"
#include "products/ui/ProductTones.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PriceInput.h"
#include "widgets/RoundedDropdownField.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using NewproductUi::colourLabel;
using NewproductUi::labelled;
using NewproductUi::lineField;
using NewproductUi::liveProducts;
using NewproductUi::noteLabel;
using NewproductUi::numberText;
using NewproductUi::readId;
using NewproductUi::section;
using NewproductUi::smallButton;
using NewproductUi::textOf;
} // namespace

// ---- identity ----

void Newproduct::buildIdentity(QVBoxLayout* into) {
    QVBoxLayout* identity = section(into, QStringLiteral("مشخصات"), QStringLiteral("نوع، نام، دسته‌بندی و شناسه — نام الزامی است"));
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

    m_nameField = lineField(ProductRecord::formCaption("Name"), QStringLiteral("nameField"));
    m_nameField->setText(m_edit ? textOf(*m_edit, "Name") : QString());
    m_nameError = noteLabel(QStringLiteral("نام کالا/خدمت را وارد کنید"));
    colourLabel(m_nameError, LedgerTones::of().danger());
    m_nameError->hide();
    identity->addWidget(labelled(ProductRecord::formCaption("Name"), m_nameField, m_nameError));
    connect(m_nameField, &QLineEdit::textChanged, this, [this] { _refresh(); });

    auto* idRow = new QHBoxLayout;
    m_category = new RoundedDropdownField({.onChanged = [this](const QVariant& value) { chooseCategory(value); },
                                           .label = ProductRecord::formCaption("CategoryTag"),
                                           .colour = ProductTones::products()});
    m_category->setObjectName(QStringLiteral("categoryField"));
    rebuildCategories();
    m_idField = lineField(ProductRecord::formCaption("ID"), QStringLiteral("idField"), true);
    m_idField->setAlignment(Qt::AlignCenter);
    m_idField->setText(m_edit && m_edit->contains("ID") ? QString::number(ProductList::integerOf(*m_edit, "ID")) : QString());
    m_idNote = noteLabel();
    auto* idBox = new QWidget;
    auto* idLine = new QHBoxLayout(idBox);
    idLine->setContentsMargins(0, 0, 0, 0);
    idLine->addWidget(m_idField, 1);
    m_idButton = smallButton(QStringLiteral("⟳"), QStringLiteral("شناسه خودکار"), ProductTones::products());
    m_idButton->setObjectName(QStringLiteral("idButton"));
    connect(m_idButton, &QAbstractButton::clicked, this, [this] {
        if (m_idStatus == IdStatus::taken)
            m_idField->setText(QString::number(ProductRecord::firstFreeId(liveProducts())));
        else
            _assignNextId();
    });
    idLine->addWidget(m_idButton);
    idRow->addWidget(m_category, 3, Qt::AlignTop);
    idRow->addWidget(labelled(ProductRecord::formCaption("ID"), idBox, m_idNote), 2);
    identity->addLayout(idRow);

    auto* codeRow = new QHBoxLayout;
    m_codeField = lineField(ProductRecord::formCaption("Code"), QStringLiteral("codeField"), true);
    m_barcodeField = lineField(ProductRecord::formCaption("Barcode"), QStringLiteral("barcodeField"), true);
    if (m_edit) {
        m_codeField->setText(textOf(*m_edit, "Code"));
        m_barcodeField->setText(textOf(*m_edit, "Barcode"));
    }
    codeRow->addWidget(labelled(ProductRecord::formCaption("Code"), m_codeField));
    codeRow->addWidget(labelled(ProductRecord::formCaption("Barcode"), m_barcodeField));
    identity->addLayout(codeRow);
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(72);
    if (m_edit) m_description->setPlainText(textOf(*m_edit, "Description"));
    identity->addWidget(labelled(ProductRecord::formCaption("Description"), m_description));
}

// "Add a category" opens its dialog and leaves the choice as it was.
void Newproduct::chooseCategory(const QVariant& value) {
    if (value.toString() == QStringLiteral("__add__")) {
        m_category->setValue(m_categoryTag);
        _addCategory();
        return;
    }
    m_categoryTag = value.toString();
    _refresh();
    QTimer::singleShot(150, this, [this] { m_idField->setFocus(); });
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
                                                .onChanged = [this](const QVariant& value) { chooseCategory(value); },
                                                .label = ProductRecord::formCaption("CategoryTag"),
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

void Newproduct::setCategory(const QString& tag) {
    m_categoryTag = tag;
    m_category->setValue(tag);
    _refresh();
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
                if (p.is_object() && p.contains("ID") && ProductList::integerOf(p, "ID") == *id) status = IdStatus::taken;
    }
    if (status == m_idStatus && !m_idNote->text().isEmpty()) return;
    m_idStatus = status;
    _refresh();
}

void Newproduct::_assignNextId() {
    const QSignalBlocker block(m_idField);
    m_idField->setText(QString::number(ProductRecord::nextProductId(liveProducts())));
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

// ---- prices ----

void Newproduct::buildPricing(QVBoxLayout* into) {
    QVBoxLayout* pricing = section(into, QStringLiteral("قیمت‌گذاری"),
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
    // At a phone's width the name and the amount each take a line's width:
    // beside the currency on one line they were cut to a few letters.
    const bool twoLines = LedgerUi::isPhoneWidth(this);
    m_pricesOnTwoLines = twoLines;
    for (int i = 0; i < int(entries.size()); ++i) {
        const PriceEntry& entry = entries[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("priceRow"));
        if (entry.isDefault)
            row->setStyleSheet(QStringLiteral("#priceRow { border: 2px solid %1; border-radius: 10px; }").arg(tone.name()));
        auto* line = new QHBoxLayout;
        QHBoxLayout* second = line;
        if (twoLines) {
            auto* lines = new QVBoxLayout(row);
            lines->setContentsMargins(6, 4, 6, 4);
            lines->setSpacing(4);
            lines->addLayout(line);
            second = new QHBoxLayout;
            lines->addLayout(second);
        } else {
            row->setLayout(line);
            line->setContentsMargins(6, 4, 6, 4);
        }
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
        second->addWidget(amount, 3);
        // Never narrower than its longest unit's name.
        currency->setMinimumWidth(currency->sizeHint().width());
        currency->setObjectName(QStringLiteral("priceCurrency"));
        second->addWidget(currency, 2);
        if (entries.size() > 1) {
            auto* remove = smallButton(QStringLiteral("✕"), QStringLiteral("حذف"), LedgerTones::of().danger());
            remove->setObjectName(QStringLiteral("removePrice"));
            connect(remove, &QAbstractButton::clicked, this, [this, kind, i] { _removePrice(kind, i); });
            line->addWidget(remove);
        }
        list->layout()->addWidget(row);
    }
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

// ---- stock ----

void Newproduct::buildStock(QVBoxLayout* into) {
    QVBoxLayout* stock = section(into, QStringLiteral("موجودی"), QStringLiteral("واحد اندازه‌گیری، موجودی اول دوره و هشدار کمبود"));
    m_trackSwitch = new QCheckBox(ProductRecord::formCaption("TrackStock"));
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
                                            .label = ProductRecord::formCaption("Unit"),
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
    stockRow->addWidget(labelled(ProductRecord::formCaption("MinStock"), m_minField, minNote));
    stock->addWidget(m_stockRow);
    connect(m_openingField, &QLineEdit::textChanged, this, [this] { _preview(); });
    connect(m_minField, &QLineEdit::textChanged, this, [this] { _preview(); });
}

// ---- images and custom fields ----

void Newproduct::buildEntryLists(QVBoxLayout* into) {
    for (bool image : {true, false}) {
        QVBoxLayout* box = image ? section(into, ProductRecord::formCaption("ImageUrls"), QStringLiteral("آدرس تصویرهای کالا"))
                                 : section(into, ProductRecord::formCaption("CustomFields"),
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
