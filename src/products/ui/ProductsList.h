// src/products/ui/ holds the products page (ProductsList; its header bar and
// bulk actions in ProductsListToolbar.cpp, cards and grid in ProductCard,
// category chips and manager in ProductCategoriesUi, sharing ProductsUiParts),
// the product form Newproduct (its sections, preview and save in
// NewproductSections.cpp, NewproductPreview.cpp and NewproductSave.cpp sharing
// NewproductParts), the detail dialog and the history; the catalogue's filter
// is ProductList::filteredProducts.
//
// The catalogue page: summary figures, a type filter, the category chips,
// search, sort, a card-size toggle and a grid of product cards, with a
// selection mode for moving or deleting several products at once. The cards
// are in ProductCard.h, the chips and the categories manager in
// ProductCategoriesUi.h.
#pragma once

#include "container/JsonTape.h"
#include "container/Json.h"
#include "products/ProductList.h"
#include "products/ui/ProductCard.h"
#include "products/ui/ProductCategoriesUi.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

using ProductFilters = ProductList::ProductFilters;

class ProductsList final : public QWidget {
    Q_OBJECT
public:
    explicit ProductsList(QWidget* parent = nullptr);

    // The products that pass the filters, in their order.
    // Views into the list: they live no longer than it.
    static std::vector<JsonView> _filteredProducts(JsonView products, const ProductFilters& filters);
    // Columns of the grid at a width.
    static int gridColumns(int width, bool compact, bool phone);
    static std::vector<std::pair<QString, Json>> _categoryEntries();

    const ProductFilters& filters() const { return m_filters; }
    void setTypeFilter(const QString& type);
    void setCategory(const QString& tag);
    void setSort(const QString& key);
    void setSearchText(const QString& text);
    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString>& selectedTags() const { return m_selected; }
    QList<_ProductCard*> cards() const;
    ProductGrid* grid() const { return m_grid; }

    void _toggleSelect(const QString& tag);
    void _exitSelection();
    void _toggleSelectAll();
    void _openProductForm(std::optional<Json> editData = std::nullopt);
    void _openHistory(const Json& product);
    QCoro::Task<void> _showMoveCategoryDialog();
    QCoro::Task<void> _deleteSelected();
    QCoro::Task<void> _deleteProduct(Json product);
    QCoro::Task<void> _reorderCategories(int oldIndex, int newIndex);

Q_SIGNALS:
    void redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refresh();
    void rebuildNow();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* summary(JsonView products);
    QStringList visibleTags() const;
    bool compactCards() const;

    ProductFilters m_filters;
    bool m_searchOpen = false;
    bool m_selectionMode = false;
    QSet<QString> m_selected;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_fab = nullptr;
    ProductGrid* m_grid = nullptr;
    bool m_refreshQueued = false;
    // The window width the header and body were built for.
    bool m_builtForPhone = false;
};
