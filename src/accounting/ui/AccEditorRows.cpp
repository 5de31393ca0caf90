// The accounting editor's rows: their kinds for the shared body (catalogue
// goods with note, stock and warehouse, prices with suggestions), the keys
// on their buttons, removing a row, stock toasts, the long press and the
// row's warehouse picker.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/PriceCellWithSuggestions.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/ProductSearchCell.h"
#include "invoice/ui/RowCells.h"
#include "widgets/GlassToast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

// --- Rows table --------------------------------------------------------------

int AccBuySellTableState::_flexForColumn(const QString& key) {
    if (key == QLatin1String("Product")) return 14;
    if (key == QLatin1String("Quantity") || key == QLatin1String("Unit")) return 3;
    if (key == QLatin1String("Index")) return 2;
    if (key == QLatin1String("Discount")) return 6;
    return 5;
}

QWidget* AccBuySellTableState::_buildItemsTable() {
    return m_body->itemsTable([this](QHBoxLayout* strip) {
        strip->setSpacing(8);
        if (QWidget* fromReference = buildReturnSourceButton()) strip->addWidget(fromReference);
    });
}

AccEditorRow* AccBuySellTableState::rowView(int index) const {
    return static_cast<AccEditorRow*>(m_body->row(index));
}

void AccBuySellTableState::scheduleRebuildRows(int focusNoteOf) {
    if (focusNoteOf >= 0) m_focusNoteAfterRebuild = focusNoteOf;
    m_body->scheduleRebuildRows();
}

void AccBuySellTableState::rebuildSettled() {
    const int note = std::exchange(m_focusNoteAfterRebuild, -1);
    if (AccEditorRow* row = rowView(note)) row->note->setFocus(Qt::OtherFocusReason);
}

void AccBuySellTableState::rowsRebuilt() {
    watchButtons();
    refreshFigures();
}

EditorRow* AccBuySellTableState::newRow() { return new AccEditorRow; }

int AccBuySellTableState::columnFlex(const QString& key) const { return _flexForColumn(key); }

void AccBuySellTableState::rowBuilt(EditorRow* view) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        _showContextMenu(view->mapToGlobal(at), view->index);
    });
    watchLongPress(static_cast<AccEditorRow*>(view));
}

void AccBuySellTableState::focusNewRow(EditorRow* view) {
    if (auto* cell = qobject_cast<ProductSearchCell*>(view->product)) cell->field()->setFocus(Qt::TabFocusReason);
}

QWidget* AccBuySellTableState::indexCell(EditorRow* base) {
    auto* view = static_cast<AccEditorRow*>(base);
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    view->stockIcon = EditorBody::plainLabel(QString());
    column->addWidget(view->number);
    column->addWidget(view->stockIcon);
    return cell;
}

QWidget* AccBuySellTableState::productCell(int index, EditorRow* view) {
    return buildProductCell(index, static_cast<AccEditorRow*>(view), true);
}

QWidget* AccBuySellTableState::buildProductCell(int index, AccEditorRow* view, bool showWarehouse) {
    InvoiceItem* row = &_ctrl->items[std::size_t(index)];
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    const QString rowTag = row->tag;
    auto* search = new ProductSearchCell(
        row, m_in.mode,
        [this, rowTag] {
            for (int i = 0; i < int(_ctrl->items.size()); ++i)
                if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->recalculate(i);
        },
        [this, rowTag] {
            for (int i = 0; i < int(_ctrl->items.size()); ++i)
                if (_ctrl->items[std::size_t(i)].tag == rowTag) {
                    _ctrl->items[std::size_t(i)].note.clear();
                    _ctrl->items[std::size_t(i)].noteText.clear();
                    markDirty();
                    scheduleRebuildRows(i);
                }
        });
    view->product = search;
    column->addWidget(search);
    auto* noteLine = new QHBoxLayout;
    view->note = new QLineEdit(row->noteText);
    view->note->setObjectName(QStringLiteral("note"));
    view->note->setPlaceholderText(QStringLiteral("توضیح کالا"));
    view->note->setAlignment(Qt::AlignCenter);
    view->note->installEventFilter(this);
    connect(view->note, &QLineEdit::textEdited, this, [this, rowTag](const QString& value) {
        for (InvoiceItem& item : _ctrl->items)
            if (item.tag == rowTag) {
                item.note = value;
                item.noteText = value;
            }
        // A note is part of the invoice: leaving without saving must ask.
        markDirty();
    });
    connect(view->note, &QLineEdit::returnPressed, this, [view] {
        if (view->plus) view->plus->setFocus(Qt::TabFocusReason);
    });
    noteLine->addWidget(view->note, 1);
    if (showWarehouse && _rowHasWarehouse(*row)) noteLine->addWidget(_rowWarehousePicker(index));
    view->stockChip = new QLabel;
    view->stockChip->setObjectName(QStringLiteral("stockChip"));
    view->stockChip->hide();
    noteLine->addWidget(view->stockChip);
    column->addLayout(noteLine);
    return cell;
}

bool AccBuySellTableState::_showWarehousePicker() const {
    const Json active = WarehouseService::allWarehouses(true);
    if (active.size() > 1) return true;
    return _ctrl && !WarehouseService::isCentralWarehouse(Json(_ctrl->warehouse.toStdString()));
}

bool AccBuySellTableState::_rowHasWarehouse(const InvoiceItem& row) const {
    if (!_showWarehousePicker() || row.productTag.isEmpty()) return false;
    const std::optional<Json> product = Database::productByTag(row.productTag);
    return product && Database::productTracksStock(*product);
}

bool AccBuySellTableState::phoneRowHasWarehouse(int index) const {
    return _ctrl && index >= 0 && index < int(_ctrl->items.size()) && _rowHasWarehouse(_ctrl->items[std::size_t(index)]);
}

QString AccBuySellTableState::quantityText(double quantity) const { return AmountText::formatNumber(quantity); }

void AccBuySellTableState::quantityChanged(int index) {
    QTimer::singleShot(0, this, [this, index] { _maybeShowStockToast(index); });
}

UnitCell::UnitOptions AccBuySellTableState::unitOptions(int index) const {
    return EditorBody::productUnits(_ctrl->items[std::size_t(index)].productTag);
}

QString AccBuySellTableState::unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions&) const {
    return chosen.value_or(QStringLiteral("PCS"));
}

QWidget* AccBuySellTableState::priceCell(int index, EditorRow* view) {
    InvoiceItem& row = _ctrl->items[std::size_t(index)];
    if (!row.priceSuggestions.is_array() || row.priceSuggestions.empty()) return nullptr;
    const QString rowTag = row.tag;
    auto* cell = new PriceCellWithSuggestions(&row, accent(), [this, rowTag] {
        for (int i = 0; i < int(_ctrl->items.size()); ++i)
            if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->recalculate(i);
    });
    static_cast<AccEditorRow*>(view)->priceCell = cell;
    view->price = cell->field();
    return cell;
}

QWidget* AccBuySellTableState::phoneProductCell(int index) {
    return m_body->narrowCell(
        index, [this](int i, EditorRow* view) { return buildProductCell(i, static_cast<AccEditorRow*>(view), false); });
}

void AccBuySellTableState::watchButtons() {
    // Buttons read the arrows by their own layout direction; the editor
    // decides where the arrows go.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

bool AccBuySellTableState::eventFilter(QObject* watched, QEvent* event) {
    if (rowPressEvent(watched, event)) return true;
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)) {
        auto* button = static_cast<QWidget*>(watched);
        if (isAncestorOf(button) && moveByArrow(button, static_cast<QKeyEvent*>(event))) return true;
    }
    for (EditorRow* shown : m_body->rows()) {
        auto* row = static_cast<AccEditorRow*>(shown);
        if (watched == row->note && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                row->plus->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        if (watched == row->plus && event->type() == QEvent::FocusIn) {
            QPointer<QLineEdit> quantity = row->quantity;
            QPointer<QPushButton> plus = row->plus;
            QTimer::singleShot(0, this, [quantity, plus] {
                if (quantity && plus && plus->hasFocus()) quantity->selectAll();
            });
        }
        // The quantity stands selected while the plus button holds the
        // focus: what is typed then goes over it. Space still presses plus.
        if (watched == row->plus && event->type() == QEvent::KeyPress &&
            EditorParts::typeIntoQuantity(static_cast<QKeyEvent*>(event), row->quantity))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AccBuySellTableState::_removeItemAndCleanStock(int index) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return;
    const QString rowTag = _ctrl->items[std::size_t(index)].tag;
    const QString productTag = _ctrl->items[std::size_t(index)].productTag;
    // Stock results are kept by row tag, so the rows after it keep theirs.
    _ctrl->removeItem(index);
    [](QPointer<InvoiceController> ctrl, QString rowTag, QString productTag) -> QCoro::Task<void> {
        if (ctrl) co_await ctrl->cleanExchangeForItem(rowTag, productTag);
    }(_ctrl, rowTag, productTag);
    rebuildRows();
}

void AccBuySellTableState::_maybeShowStockToast(int index) {
    if (!_ctrl || !AccountingModes::warnsOnStock(m_in.mode) || !isVisible()) return;
    const std::optional<StockCheckResult> result = _ctrl->stockResultAt(index);
    if (!result || (!result->outOfStock && !result->lowStock)) {
        m_lastStockToast.reset();
        return;
    }
    if (m_lastStockToast && m_lastStockToast->outOfStock == result->outOfStock &&
        m_lastStockToast->lowStock == result->lowStock)
        return;
    m_lastStockToast = result;
    const QString available = AmountText::formatNumber(result->available);
    if (result->outOfStock) {
        const QString where = result->warehouseName.isEmpty()
                                  ? QString()
                                  : QStringLiteral("در «") + result->warehouseName + QStringLiteral("» ");
        GlassToast::showGlassToast(QStringLiteral("«") + result->name + QStringLiteral("» ") + where +
                                       QStringLiteral("موجودی ندارد (") + available + QStringLiteral(" عدد)"),
                                   {.caption = QStringLiteral("موجودی ناکافی"),
                                    .context = this,
                                    .duration = std::chrono::seconds(5),
                                    .kind = GlassToastKind::error});
    } else {
        GlassToast::showGlassToast(QStringLiteral("«") + result->name + QStringLiteral("» به حداقل موجودی رسید (") +
                                       available + QStringLiteral(" از ") +
                                       AmountText::formatNumber(result->minStock) + QStringLiteral(" عدد)"),
                                   {.caption = QStringLiteral("موجودی رو به اتمام"),
                                    .context = this,
                                    .duration = std::chrono::seconds(5),
                                    .kind = GlassToastKind::warning});
    }
}

void AccBuySellTableState::rowRefreshed(int i, EditorRow* shown) {
    auto* view = static_cast<AccEditorRow*>(shown);
    const InvoiceItem& row = _ctrl->items[std::size_t(i)];
    const bool stockMode = AccountingModes::warnsOnStock(m_in.mode);
    const std::optional<StockCheckResult> stock = stockMode ? _ctrl->stockResultAt(i) : std::nullopt;
    const QString available = stock ? AmountText::formatNumber(stock->available) : QString();
    if (stock && stock->outOfStock) {
        view->stockIcon->setText(QStringLiteral("!"));
        view->stockIcon->setStyleSheet(QStringLiteral("color:#E53935;font-weight:bold;"));
        view->stockIcon->setToolTip(QStringLiteral("موجودی ناکافی: ") + available + QStringLiteral(" عدد"));
    } else if (stock && stock->lowStock) {
        view->stockIcon->setText(QStringLiteral("!"));
        view->stockIcon->setStyleSheet(QStringLiteral("color:#FB8C00;font-weight:bold;"));
        view->stockIcon->setToolTip(QStringLiteral("نزدیک به اتمام: ") + available + QStringLiteral(" عدد باقی"));
    } else {
        view->stockIcon->clear();
        view->stockIcon->setToolTip(QString());
    }
    const bool chip = stockMode && !row.productTag.isEmpty() && stock;
    view->stockChip->setVisible(chip);
    if (chip) {
        const QString tone = stock->outOfStock ? QStringLiteral("#E53935")
                             : stock->lowStock ? QStringLiteral("#FB8C00")
                                               : QStringLiteral("#43A047");
        view->stockChip->setText(stock->outOfStock ? QStringLiteral("اتمام موجودی")
                                                   : QStringLiteral("موجودی: ") + available);
        view->stockChip->setStyleSheet(QStringLiteral("color:%1;border:1px solid %1;border-radius:9px;"
                                                      "padding:1px 6px;font-weight:bold;")
                                           .arg(tone));
    }
}

// --- Long press on a row --------------------------------------------------------

void AccBuySellTableState::watchLongPress(AccEditorRow* view) {
    if (!m_longPress) {
        m_longPress = new QTimer(this);
        m_longPress->setObjectName(QStringLiteral("longPress"));
        m_longPress->setSingleShot(true);
        m_longPress->setInterval(longPressMs);
        connect(m_longPress, &QTimer::timeout, this, [this] {
            // A row rebuilt meanwhile is another row: no menu.
            if (AccEditorRow* row = std::exchange(m_longPressRow, nullptr)) _showContextMenu(m_longPressAt, row->index);
        });
    }
    // The right button's own menu came first: the held press adds none.
    connect(view, &QWidget::customContextMenuRequested, m_longPress, &QTimer::stop);
    view->installEventFilter(this);
}

bool AccBuySellTableState::rowPressEvent(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<AccEditorRow*>(watched);
    if (!view || !m_longPress) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
        m_longPressRow = view;
        m_longPressAt = mouse->globalPosition().toPoint();
        m_longPress->start();
        break;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if ((at - m_longPressAt).manhattanLength() > QApplication::startDragDistance()) m_longPress->stop();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Hide: m_longPress->stop(); break;
    default: break;
    }
    return false;
}

// --- Row warehouse picker -----------------------------------------------------

QPushButton* AccBuySellTableState::_rowWarehousePicker(int index, bool expanded) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return nullptr;
    const InvoiceItem& row = _ctrl->items[std::size_t(index)];
    const QString current = _ctrl->rowWarehouse(row);
    const QString productTag = row.productTag;
    auto entries = [current, productTag] {
        // A product gone from the catalogue shows 0 everywhere.
        const std::optional<Json> product = Database::productByTag(productTag);
        const WarehouseService::WarehouseStock stock =
            WarehouseService::stockByWarehouse(product.value_or(Json::object()));
        std::vector<RowWarehouseButton::Entry> out;
        for (const Json& choice : WarehouseService::warehouseChoices(Json(current.toStdString()))) {
            const QString value = WarehouseService::normalizeWarehouseTag(choice["Tag"]);
            out.push_back({value, JsonFields::anyTextOf(choice, "Name"),
                           AmountText::formatNumber(WarehouseService::stockIn(stock, value).toDouble())});
        }
        return out;
    };
    auto* button = new RowWarehouseButton(entries, current, accent(), expanded);
    const QString rowTag = row.tag;
    connect(button, &RowWarehouseButton::chosen, this, [this, rowTag](const QString& value) {
        if (!_ctrl) return;
        for (int i = 0; i < int(_ctrl->items.size()); ++i)
            if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->setRowWarehouse(i, value);
        scheduleRebuildRows();
    });
    return button;
}
