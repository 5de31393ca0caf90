// The fast editor's rows: the row view with its long press, and the rows'
// kinds for the shared body: goods typed as free text, or from the
// catalogue on pre-invoices.
#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/ui/EditorBody.h"
#include "fastinvoices/FastInvoices.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/ProductSearchCell.h"
#include "invoice/ui/RowCells.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <utility>

// --- Rows' long press --------------------------------------------------------

class FastEditorRow::PressTimer final : public QTimer {
  public:
    using QTimer::QTimer;
    QPoint at;
};

void FastEditorRow::startPress(const QPoint& globalPos) {
    auto* timer = new PressTimer(this);
    timer->at = globalPos;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const QPoint at = timer->at;
        timer->deleteLater();
        emit longPressed(at);
    });
    delete m_press.data();
    m_press = timer;
    timer->start(QApplication::styleHints()->mousePressAndHoldInterval());
}

void FastEditorRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        startPress(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void FastEditorRow::mouseReleaseEvent(QMouseEvent* event) {
    delete m_press.data();
    QWidget::mouseReleaseEvent(event);
}

void FastEditorRow::watchCells() {
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool FastEditorRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            startPress(press->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        delete m_press.data();
    }
    return QWidget::eventFilter(watched, event);
}

// --- Rows table --------------------------------------------------------------

int FastBuySellTableState::_flexForColumn(const QString& key) {
    if (key == QLatin1String("Product")) return 14;
    if (key == QLatin1String("Quantity") || key == QLatin1String("Unit")) return 3;
    if (key == QLatin1String("Index")) return 2;
    return 5;
}

QWidget* FastBuySellTableState::_buildItemsTable() {
    QWidget* table = m_body->itemsTable();
    m_body->addButton()->setAccessibleName(QStringLiteral("AddItem"));
    return table;
}

FastEditorRow* FastBuySellTableState::rowView(int index) const {
    return static_cast<FastEditorRow*>(m_body->row(index));
}

void FastBuySellTableState::rowsRebuilt() { refreshFigures(); }

EditorRow* FastBuySellTableState::newRow() { return new FastEditorRow; }

int FastBuySellTableState::columnFlex(const QString& key) const { return _flexForColumn(key); }

void FastBuySellTableState::rowBuilt(EditorRow* shown) {
    auto* view = static_cast<FastEditorRow*>(shown);
    view->watchCells();
    // A held press only, with either button (a second menu on a plain right
    // click would stack on it).
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(view, &FastEditorRow::longPressed, this, [this, view](const QPoint& at) { _showContextMenu(at, view->index); });
}

void FastBuySellTableState::focusNewRow(EditorRow* shown) {
    auto* row = static_cast<FastEditorRow*>(shown);
    if (row->goods) row->goods->setFocus(Qt::TabFocusReason);
    else if (auto* cell = qobject_cast<ProductSearchCell*>(row->product)) cell->field()->setFocus(Qt::TabFocusReason);
}

QWidget* FastBuySellTableState::productCell(int index, EditorRow* view) {
    return _buildProductCell(index, static_cast<FastEditorRow*>(view));
}

QWidget* FastBuySellTableState::_buildProductCell(int index, FastEditorRow* view) {
    InvoiceItem* row = &_ctrl->items[std::size_t(index)];
    const QString rowTag = row->tag;
    if (_isPre()) {
        auto* search = new ProductSearchCell(
            row, m_in.mode,
            [this, rowTag] {
                const int i = indexOfRow(rowTag);
                if (i < 0) return;
                _ctrl->recalculate(i);
                markDirty();
                // The unit choices and the price follow the product; the rest
                // of the row keeps its widgets and the focus.
                FastEditorRow* view = rowView(i);
                if (!view) return;
                if (auto* price = qobject_cast<QLineEdit*>(view->price))
                    price->setText(_ctrl->items[std::size_t(i)].priceText);
                if (!view->unit) return;
                QWidget* fresh = m_body->unitCell(i);
                delete view->layout()->replaceWidget(view->unit, fresh);
                view->unit->deleteLater();
                view->unit = fresh;
                view->watchCells();
            },
            [this] { markDirty(); });
        view->product = search;
        return search;
    }
    auto* goods = new QPlainTextEdit(row->product);
    goods->setObjectName(QStringLiteral("goods"));
    goods->setFrameShape(QFrame::NoFrame);
    goods->setTabChangesFocus(true);
    goods->setLayoutDirection(Qt::RightToLeft);
    goods->setFont(_factorStyle(14, 500));
    goods->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int lineHeight = goods->fontMetrics().lineSpacing();
    auto fit = [goods, lineHeight] {
        const int lines = std::clamp(int(goods->document()->size().height()), 1, 3);
        goods->setFixedHeight(lines * lineHeight + 10);
    };
    fit();
    connect(goods, &QPlainTextEdit::textChanged, this, [this, goods, rowTag, fit] {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        // Stored exactly as typed, not trimmed.
        _ctrl->items[std::size_t(i)].product = goods->toPlainText();
        _ctrl->items[std::size_t(i)].productText = goods->toPlainText();
        markDirty();
        fit();
    });
    view->goods = goods;
    return goods;
}

QString FastBuySellTableState::quantityText(double quantity) const { return FastInvoices::quantityText(quantity); }

std::vector<std::pair<QString, QString>> FastBuySellTableState::unitOptions(int index) const {
    std::vector<std::pair<QString, QString>> options;
    if (!_isPre()) {
        for (const QString& unit : FastInvoices::fixedUnits())
            options.emplace_back(unit, unit);
        return options;
    }
    const QString productTag =
        _ctrl && index >= 0 && index < int(_ctrl->items.size()) ? _ctrl->items[std::size_t(index)].productTag : QString();
    return EditorBody::productUnits(productTag);
}

QString FastBuySellTableState::unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions& options) const {
    if (chosen && !chosen->isEmpty()) return *chosen;
    return options.empty() ? QStringLiteral("PCS") : options.front().first;
}

QWidget* FastBuySellTableState::phoneProductCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return productCell(i, view); });
}

void FastBuySellTableState::phoneRemoveItem(int index) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return;
    _ctrl->removeItem(index);
    rebuildRows();
}
