// src/inventory/ui/ holds the inventory page (its stock tab in
// InventoryStockTab.cpp and stock card in InventoryStockCard.cpp sharing
// InventoryPageParts.h), the transfer form and the warehouses; the accent's
// tones are Inventory::tones().
//
// The one page of warehouses and stock: the stock of every stock-keeping
// product per warehouse, the warehouses as cards and the warehouse transfers,
// under one title bar whose "new" action follows the tab. It stores nothing
// itself; every change goes through the warehouse service.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "inventory/KeptStockIndex.h"
#include "inventory/WarehouseService.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class WrapLayout;

class InventoryPage final : public QWidget {
    Q_OBJECT
  public:
    enum Tab { stockTab = 0, warehousesTab = 1, transfersTab = 2 };

    explicit InventoryPage(int initialTab = stockTab, QWidget* parent = nullptr);

    // Opens the product form for a new product; the products area installs
    // it. Without one the picker offers no "new product" entry.
    static std::function<QWidget*()>& productFormFactory();

    static QCoro::Task<void> showWarehouseDialog(QWidget* context, std::optional<Json> warehouse);
    static QCoro::Task<void> showKardexDialog(QWidget* context, Json product, QString warehouse);
    static QString describe(const WarehouseService::StockMove& move);
    // Cards per row of the warehouses tab at an available width.
    static int cardsPerRow(int width);

    int currentTab() const;
    void setCurrentTab(int index);
    const QString& query() const { return m_query; }
    const QString& selectedWarehouse() const { return m_warehouse; }
    // The selection when it still names a warehouse, else empty.
    QString effectiveWarehouse() const;

    void newForCurrentTab();
    void exportPdf();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void styleTabs();
    QWidget* buildBar();
    void placeFloating();
    void updateNewAction();
    // The lists changed: the index is brought up to date and every tab drawn.
    void reload();
    void drawStock();
    void drawStockTable();
    void drawWarehouses();
    void drawTransfers();
    void setQuery(const QString& query);
    void setWarehouse(const QString& tag);
    QCoro::Task<void> newTransfer();
    QCoro::Task<void> editWarehouse(std::optional<Json> warehouse);
    QCoro::Task<void> deleteWarehouse(Json warehouse);
    QCoro::Task<void> deleteTransfer(Json transfer);
    void showHelp();
    void openTransfer(std::optional<Json> transfer);

    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_newButton = nullptr;
    class QHBoxLayout* m_barRow = nullptr;
    QPushButton* makeNewButton(const QString& label);
    QPushButton* m_floating = nullptr;
    QLineEdit* m_search = nullptr;

    QVBoxLayout* m_stockTop = nullptr;   // figures and chips
    QWidget* m_stockFilter = nullptr;    // search and chips
    WrapLayout* m_chips = nullptr;
    QVBoxLayout* m_stockTable = nullptr; // the table
    QVBoxLayout* m_stockColumn = nullptr;
    QVBoxLayout* m_warehousesColumn = nullptr;
    QVBoxLayout* m_transfersColumn = nullptr;
    QWidget* m_transfersPage = nullptr;

    QString m_query;
    QString m_warehouse;
    QTimer m_reload;

    // What every tab reads, taken at the last list change.
    JsonHold m_productList;           // the products list as last read
    std::vector<JsonView> m_products; // its records
    std::vector<JsonView> m_tracked;  // of them, those that keep stock
    Json m_warehouses;                // all warehouses, inactive ones too
    JsonHold m_transfers;
    KeptStockIndex m_index;
    // The stock table's warehouse columns and whether it shows the total.
    std::vector<Json> m_tableColumns;
    bool m_totalColumn = false;
    bool m_phone = false; // the width the transfer cards were drawn for
    bool m_indexBuilt = false;
};
