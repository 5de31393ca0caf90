// The product form itself: opening a record into its fields, the page's
// header, two columns and bottom bar, and the columns following the width.
// Its sections are built in NewproductSections.cpp, shown in
// NewproductPreview.cpp and saved in NewproductSave.cpp.
#include "products/ui/Newproduct.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "products/ProductList.h"
#include "products/ui/NewproductParts.h"
#include "products/ui/ProductTones.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
using NewproductUi::numberText;
using NewproductUi::textOf;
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
    m_baseline = comparableFields();
}

Json Newproduct::comparableFields() const {
    Json fields = formFields();
    if (m_idStatus == IdStatus::automatic) fields.erase("ID");
    return fields;
}

QStringList Newproduct::unsavedItems() const {
    if (comparableFields() == m_baseline) return {};
    const QString name = m_nameField->text().simplified();
    return {name.isEmpty() ? QStringLiteral("کالا/خدمت جدید") : QStringLiteral("کالا/خدمت ") + name};
}

QCoro::Task<bool> Newproduct::saveUnsaved() {
    const QPointer<Newproduct> self(this);
    QCoro::Task<void> saving = _saveProduct();
    co_await std::move(saving);
    // A stored form closes its page; one still open tells by its fields.
    co_return !self || self->unsavedItems().isEmpty();
}

void Newproduct::_populateFromEditData(const Json& record) {
    m_ownId = record.contains("ID") ? std::optional<long long>(ProductList::integerOf(record, "ID")) : std::nullopt;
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
    // The opening stock the user entered: production runs keep their share in
    // the base, and it is theirs, not an opening to show or edit. An older
    // record without a base counts its invoices in "Stock".
    if (record.contains("BaseStock") || record.contains("Stock"))
        m_loadedOpening = QString::fromStdString(Database::productOpening(record).toString());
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

    buildIdentity(first);
    buildPricing(first);
    first->addStretch(1);
    buildStock(second);
    buildEntryLists(second);
    second->addStretch(1);

    scroll->setWidget(m_columns);
    page->addWidget(scroll, 1);
    // Tab reaches save first, then cancel.
    page->addWidget(buildBottomBar());

    PageOrderTraversalPolicy::install(m_columns);
    QWidget::setTabOrder(m_save, m_cancel);

    auto* themed = new AccentFormTheme(ProductTones::products(), content);
    auto* shortcuts = new PageShortcuts(themed, {.onSave = [this] { _saveProduct(); }}, false);
    outer->addWidget(shortcuts);
    arrangeColumns();
    _refresh();
}

QWidget* Newproduct::buildBottomBar() {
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
    return bottom;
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
    if (LedgerUi::isPhoneWidth(this) != m_pricesOnTwoLines) {
        rebuildPrices(PriceKind::sale);
        rebuildPrices(PriceKind::purchase);
    }
}

void Newproduct::closePage() {
    emit closed();
    if (Navigator* navigator = PageKit::navigatorOf(this); navigator && navigator->top() == this) navigator->pop();
}

#include "moc_Newproduct.cpp"
