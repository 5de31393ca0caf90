// The catalogue page itself: its redraws, its filters, the body (summary,
// type and category filters, card sizes and the grid) and the single
// product's form, history and delete.
#include "products/ui/ProductsList.h"


#include "core/AmountText.h"
#include "core/Database.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "products/ui/Newproduct.h"
#include "products/ui/ProductDetailDialog.h"
#include "products/ui/ProductTones.h"
#include "products/ui/ProductsUiParts.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using ProductsUi::kCategories;
using ProductsUi::kListSection;
using ProductsUi::label;
using ProductsUi::listFieldText;
using ProductsUi::listedProducts;
using ProductsUi::toast;
using ProductsUi::toastCategoryNotStored;
} // namespace

// --- The page ----------------------------------------------------------------------------

ProductsList::ProductsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductsList"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* shortcuts = new PageShortcuts(content, {.onNew = [this] { _openProductForm(); }});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shortcuts);
    const auto redraw = [this](const QString& key) {
        if (key == kListSection || key == kCategories) _refresh();
    };
    connect(&Database::productCTRL(), &DataController::changed, this, redraw);
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("productsCardSize")) _refresh();
    });
    rebuildNow();
}

bool ProductsList::compactCards() const {
    return Database::mainCTRL().productsCardSize() != QStringLiteral("normal") &&
           (Database::mainCTRL().productsCardSize().isEmpty() || Database::mainCTRL().productsCardSize() == QStringLiteral("compact"));
}

std::vector<JsonView> ProductsList::_filteredProducts(JsonView products, const ProductFilters& filters) {
    return ProductList::filteredProducts(products, filters);
}

int ProductsList::gridColumns(int width, bool compact, bool phone) {
    const int gap = compact ? 10 : 14;
    const int target = compact ? (phone ? 150 : 215) : 290;
    const int n = (width + gap) / (target + gap);
    return std::clamp(n, 1, compact ? 7 : 5);
}

std::vector<std::pair<QString, Json>> ProductsList::_categoryEntries() {
    std::vector<std::pair<QString, Json>> entries;
    Json all = Json::object();
    all["Name"] = "همه";
    entries.emplace_back(QStringLiteral("All"), all);
    for (auto& entry : ProductList::_categories())
        entries.push_back(entry);
    return entries;
}

void ProductsList::setTypeFilter(const QString& type) {
    m_filters.type = type;
    _refresh();
}
void ProductsList::setCategory(const QString& tag) {
    m_filters.category = tag;
    _refresh();
}
void ProductsList::setSort(const QString& key) {
    m_filters.sortKey = key;
    _refresh();
}
void ProductsList::setSearchText(const QString& text) {
    m_filters.query = text;
    _refresh();
}

QList<_ProductCard*> ProductsList::cards() const {
    QList<_ProductCard*> found;
    if (!m_grid) return found;
    for (_ProductCard* card : m_grid->findChildren<_ProductCard*>(QString(), Qt::FindDirectChildrenOnly))
        found << card;
    return found;
}

void ProductsList::_openProductForm(std::optional<Json> editData) {
    auto* form = new Newproduct(std::move(editData));
    QPointer<ProductsList> self(this);
    connect(form, &QObject::destroyed, this, [self] {
        if (self) self->_refresh();
    });
    PageKit::openPage(this, form);
}

void ProductsList::_openHistory(const Json& product) {
    ExchangeHistory::showProductExchangeHistory(this, product);
}

QCoro::Task<void> ProductsList::_deleteProduct(Json product) {
    QPointer<ProductsList> self(this);
    const QString name = listFieldText(product, "Name");
    const QStringList tags(listFieldText(product, "Tag"));
    QCoro::Task<bool> asked = AppDialog::askBeforeDelete(this, ProductTones::products(), ProductsUi::deleteQuestion(tags, name));
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QCoro::Task<std::optional<WriteOutcome>> removing = ProductRecord::deleteProducts(tags);
    const std::optional<WriteOutcome> outcome = co_await std::move(removing);
    if (!self) co_return;
    _refresh();
    if (outcome && outcome->isStored())
        toast(this, QStringLiteral("حذف شد"), QStringLiteral("«") + name + QStringLiteral("» حذف شد"), GlassToastKind::success);
    else if (outcome && !outcome->isDone())
        toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
}

QCoro::Task<void> ProductsList::_reorderCategories(int oldIndex, int newIndex) {
    QPointer<ProductsList> self(this);
    QCoro::Task<std::optional<WriteOutcome>> moving = ProductList::_reorderCategories(oldIndex, newIndex);
    const std::optional<WriteOutcome> outcome = co_await std::move(moving);
    toastCategoryNotStored(self, outcome);
    if (self) _refresh();
}

void ProductsList::_refresh() {
    // Redraws wait for the event loop: a press being handled may belong to a
    // widget that the redraw replaces.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] { rebuildNow(); });
}

void ProductsList::rebuildNow() {
    m_refreshQueued = false;
    m_builtForPhone = LedgerUi::isPhoneWidth(this);
    PageKit::clearLayout(m_layout);
    m_grid = nullptr;
    m_layout->addWidget(buildHeader());
    m_layout->addWidget(buildBody(), 1);
    emit redrawn();
}

// The page is built before it stands in its window: a window across the
// phone width asks for the other header and body.
void ProductsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (LedgerUi::isPhoneWidth(this) != m_builtForPhone) _refresh();
}

QWidget* ProductsList::summary(JsonView products) {
    int goods = 0, services = 0, low = 0;
    if (products.is_array())
        for (JsonView p : products) {
            if (!p.is_object()) continue;
            ProductList::_isService(p) ? ++services : ++goods;
            if (ProductList::_isLowStock(p)) ++low;
        }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box);
    const LedgerTones tones = LedgerTones::of();
    const auto figure = [](int n) { return AmountText::formatShown(n); };
    wrap->addWidget(new LedgerStat(QStringLiteral("کالا"), figure(goods), QStringLiteral("مورد"), Glyphs::storefront, ProductTones::products()));
    wrap->addWidget(new LedgerStat(QStringLiteral("خدمت"), figure(services), QStringLiteral("مورد"), Glyphs::tune, ProductTones::purchase()));
    wrap->addWidget(new LedgerStat(QStringLiteral("موجودی کم"), figure(low), QStringLiteral("مورد"), Glyphs::warning,
                                   low > 0 ? tones.warning() : Database::mutedText()));
    return box;
}

QWidget* ProductsList::buildBody() {
    const JsonHold products = listedProducts();
    const bool phone = LedgerUi::isPhoneWidth(this);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("body"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    if (!products.is_array() || products.empty()) {
        auto* empty = new EmptyStateCard(Glyphs::storefront, QStringLiteral("هنوز کالا یا خدمتی ثبت نشده"),
                                         QStringLiteral("کالاهایی که می‌خرید و می‌فروشید و خدماتی که ارائه می‌دهید را اینجا ثبت کنید تا در فاکتورها انتخاب شوند و موجودی‌شان دنبال شود."),
                                         QStringLiteral("افزودن کالا/خدمت"), Glyphs::add, [this] { _openProductForm(); }, ProductTones::products());
        empty->setObjectName(QStringLiteral("emptyState"));
        holderLayout->addWidget(empty);
        return holder;
    }
    PageKit::Column column = PageKit::centredColumn(1280);
    // The grid's columns follow its width: a scroll bar that came and went
    // with the height would change the width, the columns and the height
    // again, each resize asking for the next until the stack ran out.
    column.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QVBoxLayout* body = column.layout;
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(summary(products));

    auto* types = new QWidget;
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [value, text] : QList<std::pair<QString, QString>>{{QStringLiteral("all"), QStringLiteral("همه")},
                                                                        {QStringLiteral("product"), QStringLiteral("کالا")},
                                                                        {QStringLiteral("service"), QStringLiteral("خدمت")}}) {
        auto* segment = value == m_filters.type ? ButtonBuilders::tonalButton(text, ProductTones::products()) : ButtonBuilders::outlinedButton(text, ProductTones::products());
        segment->setObjectName(QStringLiteral("type_") + value);
        const QString v = value;
        connect(segment, &QPushButton::clicked, this, [this, v] { setTypeFilter(v); });
        typeRow->addWidget(segment);
    }
    typeRow->addStretch(1);
    body->addWidget(types);

    auto* chips = new _CategoryChipsBar(
        _categoryEntries(), m_filters.category, products, [this](const QString& key) { setCategory(key); },
        [this](int from, int to) { _reorderCategories(from, to); });
    auto* manage = ButtonBuilders::outlinedButton(QStringLiteral("مدیریت دسته‌بندی‌ها"), ProductTones::products());
    manage->setObjectName(QStringLiteral("manageCategories"));
    connect(manage, &QPushButton::clicked, this, [this] {
        QPointer<ProductsList> self(this);
        auto* manager = new _CategoryManagerDialog([self](const QString& tag) {
            if (self && self->m_filters.category == tag) self->setCategory(QStringLiteral("All"));
        });
        auto* close = ButtonBuilders::filledButton(QStringLiteral("بستن"), ProductTones::products());
        close->setObjectName(QStringLiteral("closeManager"));
        connect(close, &QPushButton::clicked, manager, [close] { AppDialog::close(close); });
        AppDialogShellOptions options;
        options.actions = QList<QWidget*>{close};
        options.maxWidth = 560;
        AppDialog::showAppDialog(this, ProductTones::products(), Glyphs::dashboard, QStringLiteral("مدیریت دسته‌بندی‌ها"), manager, options);
    });
    auto* sizes = new QWidget;
    auto* sizeRow = new QHBoxLayout(sizes);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    const bool compact = compactCards();
    for (const auto& [value, tip] : QList<std::pair<QString, QString>>{{QStringLiteral("normal"), QStringLiteral("کارت عادی")},
                                                                      {QStringLiteral("compact"), QStringLiteral("کارت فشرده")}}) {
        const bool chosen = (value == QStringLiteral("compact")) == compact;
        auto* segment = chosen ? ButtonBuilders::tonalButton(value == QStringLiteral("compact") ? QStringLiteral("▦") : QStringLiteral("▭"), ProductTones::products())
                               : ButtonBuilders::outlinedButton(value == QStringLiteral("compact") ? QStringLiteral("▦") : QStringLiteral("▭"), ProductTones::products());
        segment->setObjectName(QStringLiteral("size_") + value);
        segment->setToolTip(tip);
        const QString v = value;
        connect(segment, &QPushButton::clicked, this, [v] { Database::mainCTRL().setProductsCardSize(v); });
        sizeRow->addWidget(segment);
    }
    if (phone) {
        body->addWidget(chips);
        auto* line = new QHBoxLayout;
        line->addWidget(manage);
        line->addStretch(1);
        line->addWidget(sizes);
        body->addLayout(line);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(chips, 1);
        line->addWidget(manage);
        line->addWidget(sizes);
        body->addLayout(line);
    }

    const std::vector<JsonView> shown = _filteredProducts(products, m_filters);
    if (shown.empty()) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("noResults"));
        auto* noneColumn = new QVBoxLayout(none);
        auto* head = label(QStringLiteral("نتیجه‌ای یافت نشد"), 15, true);
        head->setAlignment(Qt::AlignCenter);
        auto* hint = label(QStringLiteral("نوع، دسته‌بندی یا جستجو را تغییر دهید"), 12, false, Database::mutedText());
        hint->setAlignment(Qt::AlignCenter);
        noneColumn->addWidget(head);
        noneColumn->addWidget(hint);
        body->addWidget(none);
    } else {
        m_grid = new ProductGrid(compact, phone);
        for (JsonView product : shown) {
            const QString tag = listFieldText(product, "Tag");
            _ProductCard::Actions actions;
            QPointer<ProductsList> self(this);
            // The actions keep the list they were drawn from and copy the
            // record only when used.
            actions.tap = [self, tag, product, products] {
                if (!self) return;
                if (self->m_selectionMode) {
                    self->_toggleSelect(tag);
                    return;
                }
                ProductDetail::showProductDetailDialog(
                    self, product.toJson(), [self](const Json& p) { if (self) self->_openProductForm(p); },
                    [self](const Json& p) { if (self) self->_openHistory(p); });
            };
            actions.longPress = [self, tag] {
                if (!self) return;
                self->m_selectionMode = true;
                self->_toggleSelect(tag);
            };
            actions.edit = [self, product, products] { if (self) self->_openProductForm(product.toJson()); };
            actions.remove = [self, product, products] { if (self) self->_deleteProduct(product.toJson()); };
            actions.history = [self, product, products] { if (self) self->_openHistory(product.toJson()); };
            m_grid->addCard(new _ProductCard(product, compact, phone, m_selected.contains(tag), m_selectionMode, actions));
        }
        body->addWidget(m_grid);
    }
    body->addStretch(1);
    holderLayout->addWidget(column.scroll, 1);
    if (phone && !m_selectionMode) {
        auto* fab = ButtonBuilders::filledButton(QStringLiteral("کالا/خدمت جدید"), ProductTones::products());
        fab->setObjectName(QStringLiteral("floatingNew"));
        connect(fab, &QPushButton::clicked, this, [this] { _openProductForm(); });
        holderLayout->addWidget(fab, 0, Qt::AlignLeft);
    }
    return holder;
}

#include "moc_ProductsList.cpp"
