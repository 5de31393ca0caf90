// The product column of an invoice row: the product's name in a search
// picker over the catalogue. A pick links the row to the product, fills its
// unit, price, money unit and price suggestions, and moves the row's stock
// entry from the old product to the new one (the old one is cleaned first).
#pragma once

#include "container/Json.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

struct InvoiceItem;
class GlyphButton;
class GridSearchPicker;
class InvoiceController;
class QLabel;
class QLineEdit;

class ProductSearchCell final : public QWidget {
    Q_OBJECT
  public:
    // Makes the product form (with a record to edit, or none); the cell
    // opens it on the page stack and waits until it is gone.
    static std::function<QWidget*(std::optional<Json> product)>& productFormFactory();

    ProductSearchCell(InvoiceItem* row, QString mode, std::function<void()> onRecalculate,
                      std::function<void()> onChanged, QWidget* parent = nullptr);

    void setRow(InvoiceItem* row);
    QLineEdit* field() const { return m_field; }
    GridSearchPicker* picker() const { return m_picker; }
    GlyphButton* editButton() const { return m_edit; }
    QLabel* hint() const { return m_hint; }
    const std::optional<Json>& product() const { return m_product; }
    bool isLinked() const;
    bool hasUnlinkedText() const;

    // Links the row to a product; completes once the old entry is cleaned
    // and the row is filled.
    QCoro::Task<void> pick(Json product);
    Json suggestionsFor(const Json& product) const;
    // The chosen price: a same-side last price, else the default, else the
    // first named price.
    static std::optional<Json> chosenSuggestion(const Json& suggestions);
    void editProduct();
    void createNew();

  private:
    InvoiceController* controller() const;
    InvoiceItem* liveRow(const QString& rowTag) const;
    void rebuildText(InvoiceItem& row);
    void refresh();
    QWidget* productTile(const Json& product) const;

    InvoiceItem* m_row;
    QString m_mode;
    QColor m_accent;
    std::function<void()> m_onRecalculate;
    std::function<void()> m_onChanged;
    std::optional<Json> m_product;
    QLineEdit* m_field;
    GlyphButton* m_edit;
    QLabel* m_hint;
    GridSearchPicker* m_picker;
};
