// The inventory page's stock tab: the figures over the stock, the warehouse
// chips and the table (or cards on a narrow page) of products by warehouse.
#include "inventory/ui/InventoryPage.h"
#include "inventory/ui/InventoryPageParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "inventory/ui/InventoryPrint.h"
#include "inventory/ui/InventoryShared.h"
#include "inventory/ui/WarehouseTransferForm.h"
#include "platform/Clock.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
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

// --- The stock tab ---------------------------------------------------------

void InventoryPage::drawStock() {
    PageKit::clearLayout(m_stockTop);
    const StockIndex& index = m_index.index();
    const QString selected = effectiveWarehouse();
    const LedgerTones tone = tones();

    if (m_tracked.empty()) {
        m_stockFilter->hide();
        PageKit::clearLayout(m_stockTable);
        m_stockTop->addWidget(Inventory::emptyNote(
            Glyphs::storefront, QStringLiteral("کالای دارای موجودی ندارید"),
            QStringLiteral("کالاهایی که در «کالا و خدمات» با پیگیری موجودی تعریف شوند اینجا می‌آیند. خدمات موجودی "
                           "ندارند.")));
        return;
    }
    m_stockFilter->show();

    const std::vector<Json> columns = Inventory::stockColumns(m_warehouses, index);
    m_tableColumns.clear();
    for (const Json& c : columns)
        if (selected.isEmpty() || tagOf(c) == selected) m_tableColumns.push_back(c);
    m_totalColumn = selected.isEmpty() && m_tableColumns.size() >= 2;

    // Figures over every tracked product; the search does not narrow them.
    CurrencyConverter converter = ExchangeRates::reportConverter();
    const QString selectedNorm = selected.isEmpty() ? QString() : WarehouseService::normalizeWarehouseTag(Json(selected.toStdString()));
    long long available = 0, negative = 0;
    Decimal value;
    for (JsonView p : m_tracked) {
        const auto it = index.find(tagOf(p));
        const WarehouseService::WarehouseStock none;
        const WarehouseService::WarehouseStock& stock = it == index.end() ? none : it->second;
        Decimal shown;
        bool below = false;
        if (!selected.isEmpty()) {
            shown = WarehouseService::stockIn(stock, selectedNorm);
            below = shown < Decimal();
            value = value + Inventory::valueOf(p, shown, converter);
        } else {
            for (const auto& [tag, q] : stock) {
                shown = shown + q;
                below = below || q < Decimal();
            }
            for (const Json& c : columns) value = value + Inventory::valueOf(p, WarehouseService::stockIn(stock, whTag(c)), converter);
        }
        if (shown > Decimal()) ++available;
        if (below) ++negative;
    }
    auto* statsHolder = new QWidget;
    statsHolder->setObjectName(QStringLiteral("inventory-stats"));
    auto* stats = new WrapLayout(statsHolder, 10, 10);
    auto* availableStat = new LedgerStat(
        QStringLiteral("کالاهای موجود"), Inventory::persian(formatQuantity(Decimal::fromInt(available))),
        QStringLiteral("از ") + Inventory::persian(QString::number(m_tracked.size())), Glyphs::checklist, tone.accent());
    availableStat->setObjectName(QStringLiteral("inventory-stat-available"));
    availableStat->setProperty("figure", QString::number(available));
    stats->addWidget(availableStat);
    auto* valueStat = new LedgerStat(QStringLiteral("ارزش تقریبی"), Inventory::persian(AmountText::formatWhole(value)),
                                     Database::moneyUnitName(converter.target()), Glyphs::accountBalanceWallet,
                                     tone.inflow());
    valueStat->setObjectName(QStringLiteral("inventory-stat-value"));
    valueStat->setProperty("figure", AmountText::formatWhole(value));
    stats->addWidget(valueStat);
    if (negative > 0) {
        auto* negativeStat = new LedgerStat(QStringLiteral("موجودی منفی"),
                                            Inventory::persian(formatQuantity(Decimal::fromInt(negative))),
                                            QStringLiteral("کالا"), Glyphs::warning, tone.outflow());
        negativeStat->setObjectName(QStringLiteral("inventory-stat-negative"));
        negativeStat->setProperty("figure", QString::number(negative));
        stats->addWidget(negativeStat);
    }
    m_stockTop->addWidget(statsHolder);

    // Chips: all warehouses, then every column warehouse of the unfiltered columns.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QPushButton* all = chip(QStringLiteral("همه انبارها"), selected.isEmpty(), QStringLiteral("inventory-chip-all"));
    connect(all, &QPushButton::clicked, this, [this, all] {
        all->setChecked(effectiveWarehouse().isEmpty());
        setWarehouse(QString());
    });
    m_chips->addWidget(all);
    for (const Json& c : columns) {
        const QString tag = tagOf(c);
        QPushButton* one = chip(JsonFields::textOf(c, "Name"), !selected.isEmpty() && tag == selected,
                                QStringLiteral("inventory-chip-") + tag);
        connect(one, &QPushButton::clicked, this, [this, one, tag] {
            one->setChecked(true);
            setWarehouse(tag);
        });
        m_chips->addWidget(one);
    }
    drawStockTable();
}

void InventoryPage::drawStockTable() {
    PageKit::clearLayout(m_stockTable);
    if (m_tracked.empty()) return;
    const StockIndex& index = m_index.index();
    const QString selected = effectiveWarehouse();
    const AppTheme& theme = AppTheme::current();

    auto* frame = framedCard(QStringLiteral("inventory-table"), LedgerTones::line(theme));
    auto* table = new QVBoxLayout(frame);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    auto headerCell = [&](const QString& text, int weight, bool start) {
        TextBlock* t = TextBuilders::mutedText(text, 12, 1);
        t->setHorizontalAlignment(start ? Qt::AlignLeading : Qt::AlignHCenter);
        header->addWidget(t, weight);
    };
    headerCell(QStringLiteral("کالا"), 5, true);
    for (const Json& c : m_tableColumns) headerCell(JsonFields::textOf(c, "Name"), 2, false);
    if (m_totalColumn) headerCell(QStringLiteral("جمع"), 2, false);
    auto* headerRow = hline(header);
    headerRow->setObjectName(QStringLiteral("inventory-header"));
    table->addWidget(headerRow);

    const std::vector<JsonView> rows = Inventory::stockRows(m_tracked, m_query);
    if (rows.empty())
        table->addWidget(Inventory::emptyNote(Glyphs::search, QStringLiteral("نتیجه‌ای یافت نشد"),
                                              QStringLiteral("عبارت جستجو را تغییر دهید.")));
    int position = 0;
    for (JsonView p : rows) {
        const auto it = index.find(tagOf(p));
        const WarehouseService::WarehouseStock none;
        const WarehouseService::WarehouseStock& stock = it == index.end() ? none : it->second;
        auto* row = new ListRow(position++ % 2 == 1);
        row->setObjectName(QStringLiteral("inventory-row-") + tagOf(p));
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(12, 8, 12, 8);
        auto* product = new QHBoxLayout;
        product->addWidget(new IconBox(Glyphs::viewList, Inventory::accent(), {.box = 28, .glyphSize = 18, .tintAlpha = 30}));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(TextBuilders::text(JsonFields::textOf(p, "Name"), 14, QFont::Bold, 1));
        if (const QString unit = Inventory::unitOf(p); !unit.isEmpty()) names->addWidget(TextBuilders::mutedText(unit, 11, 1));
        product->addLayout(names, 1);
        cells->addLayout(product, 5);
        Decimal sum;
        for (const Json& c : m_tableColumns) {
            const Decimal q = WarehouseService::stockIn(stock, whTag(c));
            cells->addWidget(Inventory::quantityText(q), 2);
        }
        if (m_totalColumn) {
            for (const auto& [tag, q] : stock) sum = sum + q;
            cells->addWidget(Inventory::quantityText(sum, true), 2);
        }
        const Json record = p.toJson();
        connect(row, &QAbstractButton::clicked, this, [this, record, selected] {
            showKardexDialog(this, record, selected);
        });
        table->addWidget(row);
    }
    m_stockTable->addWidget(frame);
}
