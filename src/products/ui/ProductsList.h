// The catalogue page: summary figures, a type filter, the category chips,
// search, sort, a card-size toggle and a grid of product cards, with a
// selection mode for moving or deleting several products at once. Also the
// category chips bar and the categories manager it opens.
#pragma once

#include "container/JsonTape.h"
#include "container/Json.h"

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

// The filters and order the page shows the products in.
struct ProductFilters {
    QString type = QStringLiteral("all");
    QString category = QStringLiteral("All");
    QString query;
    QString sortKey = QStringLiteral("id");
    bool ascending = true;
};

// One product card; the page gives what its taps do.
class _ProductCard final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap{};
        std::function<void()> longPress{};
        std::function<void()> edit{};
        std::function<void()> remove{};
        std::function<void()> history{};
    };
    _ProductCard(JsonView product, bool compact, bool phone, bool selected, bool selectionMode, Actions actions,
                 QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    // What a press held in place does.
    void pressAndHold();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_tag;
    Actions m_actions;
    bool m_held = false;
    QPointer<QObject> m_holdTimer;
};

// The cards in rows: as many columns of the target width as fit.
class ProductGrid final : public QWidget {
    Q_OBJECT
public:
    ProductGrid(bool compact, bool phone, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);
    bool m_compact;
    bool m_phone;
    int m_columns = 1;
    QList<QWidget*> m_cards;
};

// A row of category chips with their counts; a chip other than "All" is
// dragged to a new place.
class _CategoryChipsBar final : public QWidget {
    Q_OBJECT
public:
    using Entries = std::vector<std::pair<QString, Json>>;
    _CategoryChipsBar(const Entries& entries, const QString& selected, JsonView products,
                      std::function<void(const QString&)> onChoose, std::function<void(int, int)> onReorder,
                      QWidget* parent = nullptr);
    QList<QAbstractButton*> chips() const { return m_chips; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The place a chip dropped at this x of the row takes, after it is taken out.
    int dropIndex(int from, int x) const;
    QList<QAbstractButton*> m_chips;
    std::function<void(int, int)> m_onReorder;
    int m_dragFrom = -1;
    QPoint m_pressAt;
    bool m_dragging = false;
};

// The categories manager: create, rename, delete and reorder.
class _CategoryManagerDialog final : public QWidget {
    Q_OBJECT
public:
    explicit _CategoryManagerDialog(std::function<void(const QString&)> onDeleted, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return m_name; }
    QCoro::Task<void> _create();
    QCoro::Task<void> _rename(QString tag, QString currentName);
    QCoro::Task<void> _delete(QString tag, QString name);
    QCoro::Task<void> _reorder(int oldIndex, int newIndex);

private:
    void rebuild();
    std::function<void(const QString&)> m_onDeleted;
    QLineEdit* m_name = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_countPill = nullptr;
};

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
};
