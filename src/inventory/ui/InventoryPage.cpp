// The inventory page: its tabs and bar, the warehouses tab with the
// warehouse dialog, the transfers tab, and the page's actions.
#include "inventory/ui/InventoryPage.h"
#include "inventory/ui/InventoryPageParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "inventory/ui/InventoryPrint.h"
#include "inventory/ui/InventoryShared.h"
#include "inventory/ui/WarehouseTransferForm.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <set>

// --- The page --------------------------------------------------------------

std::function<QWidget*()>& InventoryPage::productFormFactory() {
    static std::function<QWidget*()> factory;
    return factory;
}

int InventoryPage::cardsPerRow(int width) {
    return std::clamp((width + CardGrid::kGap) / 372, 1, 3);
}

InventoryPage::InventoryPage(int initialTab, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InventoryPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());

    m_stack = new QStackedWidget;
    for (int i = 0; i < 3; ++i) {
        PageKit::Column area = Inventory::wideColumn(i == transfersTab ? 1000 : 1200);
        area.layout->setContentsMargins(16, 16, 16, 88);
        area.layout->setSpacing(12);
        if (i == stockTab) m_stockColumn = area.layout;
        if (i == warehousesTab) m_warehousesColumn = area.layout;
        if (i == transfersTab) m_transfersColumn = area.layout;
        area.scroll->setObjectName(QStringList{"inventory-stock", "inventory-warehouses", "inventory-transfers"}[i]);
        m_stack->addWidget(area.scroll);
    }
    column->addWidget(m_stack, 1);

    // The stock tab keeps its search field across redraws, so typing keeps the focus.
    m_stockTop = new QVBoxLayout;
    m_stockTop->setSpacing(12);
    m_stockColumn->addLayout(m_stockTop);
    m_stockFilter = new QWidget;
    auto* filterRow = new QHBoxLayout(m_stockFilter);
    filterRow->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("inventory-search"));
    m_search->setPlaceholderText(QStringLiteral("جستجوی نام، کد یا بارکد"));
    m_search->setFixedWidth(260);
    m_search->setClearButtonEnabled(true);
    viewerAllowed(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &InventoryPage::setQuery);
    filterRow->addWidget(m_search);
    auto* chipHolder = new QWidget;
    m_chips = new WrapLayout(chipHolder, 8, 8);
    filterRow->addWidget(chipHolder, 1);
    m_stockColumn->addWidget(m_stockFilter);
    m_stockTable = new QVBoxLayout;
    m_stockTable->setSpacing(0);
    m_stockColumn->addLayout(m_stockTable);
    m_stockColumn->addStretch(1);

    m_tabBar->setCurrentIndex(std::clamp(initialTab, 0, 2));
    m_stack->setCurrentIndex(m_tabBar->currentIndex());
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        updateNewAction();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = [this] { newForCurrentTab(); },
                                                 .onPrint = [this] { exportPdf(); }}));

    m_floating = ButtonBuilders::filledButton(QString(), buttonBrown());
    m_floating->setObjectName(QStringLiteral("inventory-new"));
    m_floating->setParent(this);
    connect(m_floating, &QPushButton::clicked, this, &InventoryPage::newForCurrentTab);
    updateNewAction();

    m_reload.setSingleShot(true);
    m_reload.setInterval(0);
    connect(&m_reload, &QTimer::timeout, this, &InventoryPage::reload);
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        for (const QString& k : kListKeys)
            if (k == key) m_reload.start();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        styleTabs();
        m_reload.start();
    });
    reload();
}

QWidget* InventoryPage::buildBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    QColor tint = Inventory::accent();
    tint.setAlpha(35);
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(8, 4, 8, 0);
    auto* row = new QHBoxLayout;
    auto* back = new AppBackButton;
    back->setToolTip(QStringLiteral("بازگشت"));
    row->addWidget(back);
    auto* title = new QHBoxLayout;
    title->addStretch(1);
    title->addWidget(new IconBox(Glyphs::storefront, Inventory::accent(), {.box = 28, .glyphSize = 22}));
    TextBlock* text = TextBuilders::text(QStringLiteral("انبارداری"), 18, QFont::Bold, 1);
    text->setColor(Inventory::accent());
    title->addWidget(text);
    title->addStretch(1);
    row->addLayout(title, 1);
    QAbstractButton* print = ButtonBuilders::iconButton(
        Glyphs::upload, AppShortcuts::shortcutTooltip(QStringLiteral("چاپ / PDF")), [] { return Inventory::accent(); });
    print->setObjectName(QStringLiteral("inventory-print"));
    connect(print, &QAbstractButton::clicked, this, &InventoryPage::exportPdf);
    row->addWidget(print);
    QAbstractButton* help =
        ButtonBuilders::iconButton(Glyphs::help, QStringLiteral("راهنما"), [] { return Inventory::accent(); });
    help->setObjectName(QStringLiteral("inventory-help"));
    connect(help, &QAbstractButton::clicked, this, &InventoryPage::showHelp);
    row->addWidget(help);
    m_barRow = row;
    m_newButton = makeNewButton(QStringLiteral("حواله انتقال"));
    row->addWidget(m_newButton);
    column->addLayout(row);

    m_tabBar = new QTabBar;
    m_tabBar->setObjectName(QStringLiteral("inventory-tabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->addTab(QStringLiteral("موجودی"));
    m_tabBar->addTab(QStringLiteral("انبارها"));
    m_tabBar->addTab(QStringLiteral("حواله‌های انتقال"));
    styleTabs();
    column->addWidget(m_tabBar);
    return bar;
}

// The tabs' inks follow the theme in force; the hint keeps its alpha.
void InventoryPage::styleTabs() {
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab{padding:10px 18px;color:%1;border:none;}"
                                           "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}")
                                .arg(ElementStyle::cssRgba(AppTheme::current().hint()),
                                     Database::textInk(Inventory::accent()).name()));
}

int InventoryPage::currentTab() const {
    return m_tabBar->currentIndex();
}

void InventoryPage::setCurrentTab(int index) {
    m_tabBar->setCurrentIndex(index);
}

QString InventoryPage::effectiveWarehouse() const {
    if (m_warehouse.isEmpty()) return {};
    for (const Json& w : m_warehouses)
        if (tagOf(w) == m_warehouse) return m_warehouse;
    return {};
}

QPushButton* InventoryPage::makeNewButton(const QString& label) {
    QPushButton* button = ButtonBuilders::filledShortcutButton(label, QStringLiteral("N"), buttonBrown());
    button->setObjectName(QStringLiteral("inventory-new"));
    button->setAccessibleName(label);
    connect(button, &QPushButton::clicked, this, &InventoryPage::newForCurrentTab);
    return button;
}

void InventoryPage::updateNewAction() {
    const bool warehouses = currentTab() == warehousesTab;
    const QString label = warehouses ? QStringLiteral("انبار جدید") : QStringLiteral("حواله انتقال");
    // The label with its key chip is drawn by the button's inner label: a new label is a new button.
    if (m_newButton->accessibleName() != label) {
        QPushButton* fresh = makeNewButton(label);
        delete m_barRow->replaceWidget(m_newButton, fresh);
        m_newButton->hide();
        m_newButton->deleteLater();
        m_newButton = fresh;
    }
    m_floating->setText(label);
    m_floating->setAccessibleName(label);
    placeFloating();
}

void InventoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloating();
    // The transfer cards move their date to a line of its own on narrow windows.
    if (LedgerUi::isPhoneWidth(this) != m_phone) m_reload.start();
}

void InventoryPage::placeFloating() {
    const bool phone = LedgerUi::isPhoneWidth(width());
    m_newButton->setVisible(!phone);
    m_floating->setVisible(phone);
    if (!phone) return;
    m_floating->adjustSize();
    m_floating->move(16, height() - m_floating->height() - 16);
    m_floating->raise();
}

void InventoryPage::reload() {
    const ProductsController& books = Database::productCTRL();
    m_productList = books.view(QStringLiteral("ProductsList"));
    m_products = recordsOf(m_productList);
    m_tracked.clear();
    for (JsonView p : m_products)
        if (Database::productTracksStock(p)) m_tracked.push_back(p);
    m_warehouses = WarehouseService::allWarehouses();
    m_transfers = books.view(QStringLiteral("WarehouseTransfers"));
    if (!m_indexBuilt) {
        m_index.rebuildRecords(m_products, m_transfers);
        m_indexBuilt = true;
    } else {
        m_index.updateRecords(m_products, m_transfers);
    }
    drawStock();
    drawWarehouses();
    drawTransfers();
}

void InventoryPage::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    drawStockTable();
}

void InventoryPage::setWarehouse(const QString& tag) {
    if (tag == m_warehouse) return;
    m_warehouse = tag;
    drawStock();
}

// --- The warehouses tab ----------------------------------------------------

namespace {

QWidget* figure(const QString& label, const QString& value, const QColor& colour, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(TextBuilders::mutedText(label, 12, 1));
    TextBlock* v = TextBuilders::text(value, 20, QFont::Bold, 1);
    v->setColor(colour);
    column->addWidget(v);
    return box;
}

} // namespace

void InventoryPage::drawWarehouses() {
    PageKit::clearLayout(m_warehousesColumn);
    const StockIndex& index = m_index.index();
    std::map<QString, JsonView> byTag;
    for (JsonView p : m_products) byTag.emplace(tagOf(p), p);
    CurrencyConverter converter = ExchangeRates::reportConverter();
    const LedgerTones tone = tones();
    const AppTheme& theme = AppTheme::current();

    auto* grid = new CardGrid;
    grid->setObjectName(QStringLiteral("warehouse-grid"));
    for (const Json& w : m_warehouses) {
        const QString tag = tagOf(w);
        const QString norm = whTag(w);
        const bool central = WarehouseService::isCentralWarehouse(JsonFields::field(w, "Tag"));
        const bool active = JsonFields::boolOf(w, "IsActive", true);
        long long positive = 0, negative = 0;
        Decimal value;
        for (const auto& [productTag, stock] : index) {
            const Decimal q = WarehouseService::stockIn(stock, norm);
            if (q > Decimal()) ++positive;
            if (q < Decimal()) ++negative;
            if (const auto found = byTag.find(productTag); found != byTag.end())
                value = value + Inventory::valueOf(found->second, q, converter);
        }
        QFrame* card = framedCard(QStringLiteral("warehouse-") + tag,
                                  central ? Inventory::accent() : LedgerTones::line(theme), central ? 2 : 1);
        if (!active) {
            auto* fade = new QGraphicsOpacityEffect(card);
            fade->setOpacity(0.65);
            card->setGraphicsEffect(fade);
        }
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(14, 12, 14, 12);
        body->setSpacing(10);
        auto* head = new QHBoxLayout;
        head->addWidget(new IconBox(central ? Glyphs::dns : Glyphs::storefront, Inventory::accent(),
                                    {.box = 40, .glyphSize = 22, .tintAlpha = 30}));
        auto* names = new QVBoxLayout;
        names->setSpacing(4);
        names->addWidget(TextBuilders::text(JsonFields::textOf(w, "Name"), 15, QFont::Bold, 1));
        auto* badges = new QHBoxLayout;
        badges->setSpacing(6);
        if (central) badges->addWidget(new LedgerBadge(QStringLiteral("پیش‌فرض"), Glyphs::check, Inventory::accent()));
        if (!active) badges->addWidget(new LedgerBadge(QStringLiteral("غیرفعال"), Glyphs::lock, theme.hint()));
        if (negative > 0)
            badges->addWidget(new LedgerBadge(Inventory::persian(formatQuantity(Decimal::fromInt(negative))) +
                                                  QStringLiteral(" کالا منفی"),
                                              Glyphs::warning, tone.outflow()));
        badges->addStretch(1);
        names->addLayout(badges);
        head->addLayout(names, 1);
        QAbstractButton* edit =
            ButtonBuilders::iconButton(Glyphs::edit, QStringLiteral("ویرایش"), [] { return Inventory::accent(); });
        edit->setObjectName(QStringLiteral("warehouse-edit-") + tag);
        connect(edit, &QAbstractButton::clicked, this, [this, w] { editWarehouse(w); });
        head->addWidget(edit, 0, Qt::AlignTop);
        if (!central) {
            QAbstractButton* remove = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"),
                                                                 [] { return tones().outflow(); });
            remove->setObjectName(QStringLiteral("warehouse-delete-") + tag);
            connect(remove, &QAbstractButton::clicked, this, [this, w] { deleteWarehouse(w); });
            head->addWidget(remove, 0, Qt::AlignTop);
        }
        body->addLayout(head);
        auto* figures = new QHBoxLayout;
        figures->addWidget(figure(QStringLiteral("کالاهای موجود"),
                                  Inventory::persian(formatQuantity(Decimal::fromInt(positive))), Inventory::accent(),
                                  QStringLiteral("warehouse-positive-") + tag),
                           1);
        figures->addWidget(figure(QStringLiteral("ارزش تقریبی (") + Database::moneyUnitName(converter.target()) +
                                      QStringLiteral(")"),
                                  Inventory::persian(AmountText::formatWhole(value)), tone.inflow(),
                                  QStringLiteral("warehouse-value-") + tag),
                           1);
        body->addLayout(figures);
        const std::pair<const char*, char32_t> details[] = {
            {"Keeper", Glyphs::person}, {"Phone", Glyphs::mobile3}, {"Address", Glyphs::storefront}, {"Note", Glyphs::info}};
        for (const auto& [key, icon] : details) {
            const QString text = JsonFields::textOf(w, key).trimmed();
            if (text.isEmpty()) continue;
            auto* line = new QHBoxLayout;
            line->addWidget(new IconBox(icon, theme.hint(), {.box = 18, .glyphSize = 16}));
            line->addWidget(TextBuilders::mutedText(
                                QString::fromLatin1(key) == QLatin1String("Keeper") ? QStringLiteral("انباردار: ") + text : text,
                                12, 2),
                            1);
            body->addLayout(line);
        }
        body->addStretch(1);
        grid->addCard(card);
    }
    m_warehousesColumn->addWidget(grid);
    if (m_warehouses.size() == 1)
        m_warehousesColumn->addWidget(Inventory::emptyNote(
            Glyphs::storefront, QStringLiteral("فقط انبار مرکزی را دارید"),
            QStringLiteral("اگر کالا را در چند جا نگه می‌دارید — مغازه، انبار پشتی، کارگاه — برای هر کدام یک انبار "
                           "بسازید.")));
    m_warehousesColumn->addStretch(1);
}

QCoro::Task<void> InventoryPage::editWarehouse(std::optional<Json> warehouse) {
    QPointer<InventoryPage> self(this);
    QCoro::Task<void> shown = showWarehouseDialog(this, std::move(warehouse));
    co_await std::move(shown);
    if (self) self->m_reload.start();
}

QCoro::Task<void> InventoryPage::deleteWarehouse(Json warehouse) {
    QPointer<InventoryPage> self(this);
    const QString tag = tagOf(warehouse);
    if (const std::optional<QString> blocker = WarehouseService::warehouseDeleteBlocker(tag)) {
        const QString text = *blocker + QStringLiteral("\n\n") +
                             QStringLiteral("انباری که در اسناد به کار رفته باقی می‌ماند تا آن اسناد معنا داشته باشند. "
                                            "به جای حذف، در «ویرایش» آن را غیرفعال کنید تا در انتخاب‌ها نیاید.");
        QCoro::Task<std::optional<QVariant>> shown =
            showRefusal(this, QStringLiteral("این انبار حذف نمی‌شود"), text, QStringLiteral("warehouse-blocker"));
        co_await std::move(shown);
        co_return;
    }
    const QString message = QStringLiteral("انبار «") + JsonFields::textOf(warehouse, "Name") +
                            QStringLiteral("» حذف شود؟ هیچ سندی از آن استفاده نکرده است.");
    QCoro::Task<bool> asking =
        askConfirm(this, Glyphs::deleteIcon, QStringLiteral("حذف انبار"), message, QStringLiteral("حذف"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<std::optional<WriteOutcome>> deleting = WarehouseService::deleteWarehouse(tag);
    const std::optional<WriteOutcome> outcome = co_await std::move(deleting);
    if (!self) co_return;
    if (!outcome) {
        GlassToast::showGlassToast(QStringLiteral("این انبار در اسناد به کار رفته و حذف نشد."),
                                   {.caption = QStringLiteral("حذف نشد"), .context = self, .kind = GlassToastKind::warning});
    } else {
        stored(self, *outcome);
    }
    self->m_reload.start();
}

// --- The warehouse dialog --------------------------------------------------

namespace {

struct WarehouseDialogState {
    std::optional<Json> record;
    bool central = false;
    bool active = true;
    bool saving = false;
    QPointer<QWidget> body;
    QPointer<QLineEdit> name, keeper, phone, address;
    QPointer<QPlainTextEdit> note;
    QPointer<TextBlock> error;
};

QLineEdit* dialogField(QVBoxLayout* column, const QString& label, const QString& value, const QString& name) {
    column->addWidget(TextBuilders::mutedText(label, 12, 1));
    auto* field = new QLineEdit(value);
    field->setObjectName(name);
    column->addWidget(field);
    return field;
}

void showError(WarehouseDialogState& state, const QString& text) {
    if (!state.error) return;
    state.error->setText(text);
    state.error->setVisible(!text.isEmpty());
}

QCoro::Task<void> saveWarehouseDialog(std::shared_ptr<WarehouseDialogState> state) {
    if (state->saving || !state->body) co_return;
    if (const std::optional<QString> problem =
            WarehouseService::warehouseNameProblem(state->record, state->name->text())) {
        showError(*state, *problem);
        co_return;
    }
    showError(*state, QString());
    const Json record = WarehouseService::warehouseRecord(state->record, {.name = state->name->text(),
                                                                          .keeper = state->keeper->text(),
                                                                          .phone = state->phone->text(),
                                                                          .address = state->address->text(),
                                                                          .note = state->note->toPlainText(),
                                                                          .active = state->active});
    state->saving = true;
    QCoro::Task<WriteOutcome> writing = WarehouseService::saveWarehouse(record);
    const WriteOutcome outcome = co_await std::move(writing);
    state->saving = false;
    if (!state->body) co_return;
    if (!stored(state->body, outcome)) {
        showError(*state, QStringLiteral("این تغییر ذخیره نشد: ") + outcome.reason);
        co_return;
    }
    AppDialog::close(state->body);
}

} // namespace

QCoro::Task<void> InventoryPage::showWarehouseDialog(QWidget* context, std::optional<Json> warehouse) {
    auto state = std::make_shared<WarehouseDialogState>();
    state->record = warehouse;
    state->central = warehouse && WarehouseService::isCentralWarehouse(JsonFields::field(*warehouse, "Tag"));
    state->active = !warehouse || JsonFields::boolOf(*warehouse, "IsActive", true);
    const Json none = Json::object();
    const Json& r = warehouse ? *warehouse : none;

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("warehouse-dialog"));
    state->body = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    state->name = dialogField(column, QStringLiteral("نام انبار"), JsonFields::textOf(r, "Name"),
                              QStringLiteral("warehouse-name"));
    state->name->setEnabled(!state->central);
    state->keeper = dialogField(column, QStringLiteral("انباردار"), JsonFields::textOf(r, "Keeper"),
                                QStringLiteral("warehouse-keeper"));
    state->phone = dialogField(column, QStringLiteral("تلفن"), JsonFields::textOf(r, "Phone"),
                               QStringLiteral("warehouse-phone"));
    state->address = dialogField(column, QStringLiteral("نشانی"), JsonFields::textOf(r, "Address"),
                                 QStringLiteral("warehouse-address"));
    column->addWidget(TextBuilders::mutedText(QStringLiteral("توضیحات"), 12, 1));
    state->note = new QPlainTextEdit(JsonFields::textOf(r, "Note"));
    state->note->setObjectName(QStringLiteral("warehouse-note"));
    state->note->setFixedHeight(state->note->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(state->note);
    if (warehouse && !state->central) {
        auto* active = new QCheckBox(QStringLiteral("فعال"));
        active->setObjectName(QStringLiteral("warehouse-active"));
        active->setChecked(state->active);
        QObject::connect(active, &QCheckBox::toggled, body, [state](bool on) { state->active = on; });
        column->addWidget(active);
        column->addWidget(TextBuilders::mutedText(
            QStringLiteral("انبار غیرفعال در فاکتورها و حواله‌های جدید پیشنهاد نمی‌شود؛ موجودی و سابقه‌اش باقی می‌ماند."),
            12));
    }
    state->error = TextBuilders::text(QString(), 13, QFont::Medium);
    state->error->setObjectName(QStringLiteral("warehouse-error"));
    state->error->setColor(QColor::fromRgba(AppDialog::kDanger));
    state->error->hide();
    column->addWidget(state->error);

    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), Inventory::accent());
    cancel->setObjectName(QStringLiteral("warehouse-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QPushButton* save = AppDialogShell::filledButton(QStringLiteral("ذخیره"), buttonBrown());
    save->setObjectName(QStringLiteral("warehouse-save"));
    QObject::connect(save, &QPushButton::clicked, body, [state] { saveWarehouseDialog(state); });
    QObject::connect(state->name, &QLineEdit::returnPressed, body, [state] { saveWarehouseDialog(state); });
    if (!state->central) QTimer::singleShot(0, state->name, [field = state->name] {
        if (field) field->setFocus();
    });

    AppDialogShellOptions options{.actions = {cancel, save}, .maxWidth = 480};
    if (state->central) options.subtitle = QStringLiteral("انبار پیش‌فرض — نامش ثابت است و حذف نمی‌شود");
    return awaitClosed(AppDialog::showAppDialog(context, Inventory::accent(), Glyphs::storefront,
                                                warehouse ? QStringLiteral("ویرایش انبار") : QStringLiteral("انبار جدید"),
                                                body, options));
}

// --- The transfers tab -----------------------------------------------------

void InventoryPage::drawTransfers() {
    PageKit::clearLayout(m_transfersColumn);
    m_phone = LedgerUi::isPhoneWidth(this);
    const std::vector<JsonView> transfers = Inventory::sortedTransfers(m_transfers);
    const LedgerTones tone = tones();
    const AppTheme& theme = AppTheme::current();
    if (transfers.empty()) {
        const bool several = WarehouseService::allWarehouses(true).size() > 1;
        auto* empty = new EmptyStateCard(
            Glyphs::currencyExchange, QStringLiteral("هنوز حواله‌ای ثبت نشده"),
            several ? QStringLiteral("هر بار کالا را از یک انبار به انبار دیگر می‌برید، یک حواله انتقال ثبت کنید تا "
                                     "موجودی هر انبار درست بماند.")
                    : QStringLiteral("حواله انتقال کالا را میان دو انبار جابه‌جا می‌کند. ابتدا در زبانه «انبارها» انبار "
                                     "دوم را بسازید."),
            QStringLiteral("حواله انتقال جدید"), Glyphs::add, [this] { newTransfer(); }, Inventory::accent());
        empty->setObjectName(QStringLiteral("transfers-empty"));
        m_transfersColumn->addWidget(empty);
        return;
    }
    const bool phone = m_phone;
    for (JsonView t : transfers) {
        const QString tag = tagOf(t);
        const Json record = t.toJson(); // what the buttons act on
        QFrame* card = framedCard(QStringLiteral("transfer-") + tag, LedgerTones::line(theme));
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(14, 10, 14, 10);
        body->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new LedgerBadge(QStringLiteral("حواله ") + Inventory::persian(JsonFields::anyTextOf(t, "ID")),
                                        Glyphs::currencyExchange, Inventory::accent(), true));
        auto* from = new LedgerBadge(WarehouseService::warehouseName(JsonFields::field(t, "FromTag").toJson()),
                                     Glyphs::arrowUpward, tone.outflow());
        from->setObjectName(QStringLiteral("transfer-from-") + tag);
        head->addWidget(from);
        head->addWidget(new IconBox(Glyphs::arrowBack, theme.hint(), {.box = 18, .glyphSize = 16}));
        auto* to = new LedgerBadge(WarehouseService::warehouseName(JsonFields::field(t, "ToTag").toJson()),
                                   Glyphs::arrowDownward, tone.inflow());
        to->setObjectName(QStringLiteral("transfer-to-") + tag);
        head->addWidget(to);
        head->addStretch(1);
        if (!phone) head->addWidget(TextBuilders::mutedText(Inventory::persian(JsonFields::anyTextOf(t, "Date")), 12, 1));
        QAbstractButton* edit =
            ButtonBuilders::iconButton(Glyphs::edit, QStringLiteral("ویرایش"), [] { return Inventory::accent(); });
        edit->setObjectName(QStringLiteral("transfer-edit-") + tag);
        connect(edit, &QAbstractButton::clicked, this, [this, record] { openTransfer(record); });
        head->addWidget(edit);
        QAbstractButton* remove = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"),
                                                             [] { return tones().outflow(); });
        remove->setObjectName(QStringLiteral("transfer-delete-") + tag);
        connect(remove, &QAbstractButton::clicked, this, [this, record] { deleteTransfer(record); });
        head->addWidget(remove);
        body->addLayout(head);
        if (phone) {
            auto* dateLine = new QHBoxLayout;
            dateLine->addWidget(new IconBox(Glyphs::calendarToday, theme.hint(), {.box = 18, .glyphSize = 16}));
            dateLine->addWidget(TextBuilders::mutedText(Inventory::persian(JsonFields::anyTextOf(t, "Date")), 12, 1), 1);
            body->addLayout(dateLine);
        }
        auto* itemsHolder = new QWidget;
        auto* items = new WrapLayout(itemsHolder, 6, 6);
        for (JsonView item : recordsOf(JsonFields::field(t, "Items"))) {
            const QString quantity = (formatQuantity(JsonFields::field(item, "Quantity")) + QLatin1Char(' ') +
                                      Inventory::unitName(JsonFields::textOf(item, "Unit")))
                                         .trimmed();
            auto* label = new QLabel(QStringLiteral("%1  <b style=\"color:%2\">%3</b>")
                                         .arg(JsonFields::textOf(item, "ProductName").toHtmlEscaped(),
                                              Inventory::accent().name(),
                                              Inventory::persian(quantity).toHtmlEscaped()));
            label->setTextFormat(Qt::RichText); // the names in it are escaped
            label->setObjectName(QStringLiteral("transfer-item"));
            label->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:10px;padding:3px 10px;}")
                                     .arg(theme.outlineVariant().name()));
            items->addWidget(label);
        }
        body->addWidget(itemsHolder);
        if (const QString note = JsonFields::textOf(t, "Note").trimmed(); !note.isEmpty())
            body->addWidget(TextBuilders::mutedText(note, 12, 2));
        m_transfersColumn->addWidget(card);
    }
    m_transfersColumn->addStretch(1);
}

void InventoryPage::openTransfer(std::optional<Json> transfer) {
    PageKit::openPage(this, new WarehouseTransferForm(std::move(transfer)));
}

QCoro::Task<void> InventoryPage::deleteTransfer(Json transfer) {
    QPointer<InventoryPage> self(this);
    const QString tag = tagOf(transfer);
    const QStringList problems = WarehouseService::transferProblems(tag, std::nullopt);
    if (!problems.isEmpty()) {
        const QString text =
            QStringLiteral("با حذف این حواله کالاها به انبار مبدأ برمی‌گردند، ولی بخشی از آن‌ها دیگر در انبار مقصد "
                           "نیست:\n\n") +
            problems.join(QLatin1Char('\n'));
        QCoro::Task<std::optional<QVariant>> shown =
            showRefusal(this, QStringLiteral("این حواله حذف نمی‌شود"), text, QStringLiteral("transfer-problems"));
        co_await std::move(shown);
        co_return;
    }
    const QString title = QStringLiteral("حذف حواله ") + JsonFields::anyTextOf(transfer, "ID");
    const QString message =
        QStringLiteral("کالاهای این حواله از «") + WarehouseService::warehouseName(JsonFields::field(transfer, "ToTag")) +
        QStringLiteral("» به «") + WarehouseService::warehouseName(JsonFields::field(transfer, "FromTag")) +
        QStringLiteral("» برمی‌گردند.");
    QCoro::Task<bool> asking = askConfirm(this, Glyphs::deleteIcon, title, message, QStringLiteral("حذف"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> deleting = WarehouseService::deleteTransfer(tag);
    const WriteOutcome outcome = co_await std::move(deleting);
    if (!self) co_return;
    stored(self, outcome);
    self->m_reload.start();
}

// --- Actions ---------------------------------------------------------------

void InventoryPage::newForCurrentTab() {
    if (currentTab() == warehousesTab)
        editWarehouse(std::nullopt);
    else
        newTransfer();
}

QCoro::Task<void> InventoryPage::newTransfer() {
    if (WarehouseService::hasSeveralWarehouses()) {
        openTransfer(std::nullopt);
        co_return;
    }
    QPointer<InventoryPage> self(this);
    QCoro::Task<bool> asking = askConfirm(
        this, Glyphs::storefront, QStringLiteral("فقط یک انبار دارید"),
        QStringLiteral("حواله انتقال کالا را از یک انبار به انبار دیگر می‌برد. ابتدا انبار دوم را تعریف کنید."),
        QStringLiteral("تعریف انبار جدید"), false);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<void> editing = self->editWarehouse(std::nullopt);
    co_await std::move(editing);
}

void InventoryPage::showHelp() {
    AppDialog::showHelpDialog(
        this, Inventory::accent(), QStringLiteral("انبارداری"),
        QStringLiteral("انبارداری می‌گوید هر واحد از موجودی کالاها کجاست. جمع موجودی هر کالا همان است که در «کالا و "
                       "خدمات» می‌بینید؛ اینجا فقط تقسیم آن میان انبارها نشان داده می‌شود."),
        {{Glyphs::dns, QStringLiteral("انبار مرکزی"),
          QStringLiteral("همیشه وجود دارد و حذف نمی‌شود. خرید، تولید و موجودی اول دوره، اگر انبار دیگری انتخاب نشود، به "
                         "همین انبار وارد می‌شوند.")},
         {Glyphs::storefront, QStringLiteral("انبارهای دیگر"),
          QStringLiteral("با تعریف انبار دوم، در فاکتورها و فرم تولید انتخاب انبار ظاهر می‌شود.")},
         {Glyphs::currencyExchange, QStringLiteral("حواله انتقال"),
          QStringLiteral("کالا را از یک انبار به انبار دیگر می‌برد. جمع موجودی تغییر نمی‌کند و هیچ اثر مالی ندارد.")},
         {Glyphs::viewList, QStringLiteral("کاردکس"),
          QStringLiteral("روی هر کالا بزنید تا همه ورود و خروج‌هایش، با مانده پس از هر کدام، نمایش داده شود.")}},
        QStringLiteral("خدمات و کالاهایی که «پیگیری موجودی» آن‌ها خاموش است موجودی ندارند و در انبار نمی‌آیند."));
}

void InventoryPage::exportPdf() {
    InventoryPrintTable table = InventoryPrint::inventoryPrintTable(currentTab(), m_query, m_warehouse);
    if (table.rows.isEmpty()) {
        GlassToast::showGlassToast(QStringLiteral("موردی برای چاپ وجود ندارد"),
                                   {.caption = QStringLiteral("گزارش خالی"), .context = this, .kind = GlassToastKind::info});
        return;
    }
    // The window installs the exporter at start-up.
    if (InventoryPdfExport* exporter = InventoryPdfExport::installed()) exporter->exportTable(this, std::move(table));
}

#include "moc_InventoryPage.cpp"
