// The invoice editors' rows table: building and rebuilding the rows, and
// the cells every row has (quantity with plus and minus, unit, price,
// discount, figures), in the wide face and one at a time for the narrow one.
#include "accounting/ui/EditorBody.h"
#include "widgets/ThemeRules.h"

#include "accounting/ui/RtlTraversalPolicy.h"
#include "core/AmountText.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "widgets/PriceInput.h"

#include <QApplication>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

// --- Rows --------------------------------------------------------------------

QWidget* EditorBody::itemsTable(const std::function<void(QHBoxLayout* strip)>& besideAdd) {
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("itemsTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    m_addButton = new QPushButton(QStringLiteral("افزودن کالا  (Ctrl+N)"));
    m_addButton->setObjectName(QStringLiteral("addItem"));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 12px;}"
                                              "QPushButton:focus{border:2px solid #FFB300;}")
                                   .arg(Database::fillUnder(m_accent).name()));
    QObject::connect(m_addButton, &QPushButton::clicked, m_page, [this] { addItem(); });
    strip->addWidget(m_addButton);
    if (besideAdd) besideAdd(strip);
    strip->addStretch(1);
    column->addLayout(strip);
    rebuildRows();
    return table;
}

void EditorBody::addItem() {
    if (!m_ctrl) return;
    m_ctrl->addItem();
    rebuildRows();
    const int last = rowCount() - 1;
    QTimer::singleShot(0, m_page, [this, last] {
        if (EditorRow* view = row(last)) m_kinds.focusNewRow(view);
    });
}

EditorRow* EditorBody::row(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)] : nullptr;
}

int EditorBody::indexOfRow(const QString& rowTag) const {
    if (!m_ctrl) return -1;
    for (int i = 0; i < int(m_ctrl->items.size()); ++i)
        if (m_ctrl->items[std::size_t(i)].tag == rowTag) return i;
    return -1;
}

void EditorBody::scheduleRebuildRows() {
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, m_page, [this] {
        if (m_rebuildQueued) rebuildRows(); // else rebuilt meanwhile
        m_kinds.rebuildSettled();
    });
}

void EditorBody::rebuildRows() {
    if (!m_rowsLayout || !m_ctrl) return;
    m_rebuildQueued = false;
    // At once: the old cells point into the rows the controller may just
    // have moved, and must not hear another notice.
    std::vector<EditorRow*> old;
    old.swap(m_rows);
    // The focus leaves the old cells while they are whole: the search
    // picker of a product cell still hears it.
    for (EditorRow* view : old)
        DiscountCell::forgetRowsUnder(view);
    if (QWidget* focused = QApplication::focusWidget())
        for (EditorRow* view : old)
            if (view->isAncestorOf(focused)) {
                focused->clearFocus();
                break;
            }
    for (EditorRow* view : old)
        delete view;
    for (int i = 0; i < int(m_ctrl->items.size()); ++i) {
        EditorRow* view = buildRow(i);
        m_rowsLayout->addWidget(view);
        view->show();
        m_rows.push_back(view);
    }
    m_kinds.rowsRebuilt();
}

void EditorBody::refreshRows() {
    if (!m_ctrl) return;
    if (rowCount() != int(m_ctrl->items.size())) {
        scheduleRebuildRows();
        return;
    }
    for (int i = 0; i < rowCount(); ++i) {
        EditorRow* view = m_rows[std::size_t(i)];
        const InvoiceItem& item = m_ctrl->items[std::size_t(i)];
        view->total->setText(AmountText::formatShown(item.totalPrice));
        view->finalPrice->setText(AmountText::formatShown(item.finalPrice));
        m_kinds.rowRefreshed(i, view);
    }
}

void EditorBody::dropRows() {
    std::vector<EditorRow*> old;
    old.swap(m_rows);
    for (EditorRow* view : old)
        delete view;
}

void EditorBody::forgetRows() { std::vector<EditorRow*>().swap(m_rows); }

EditorRow* EditorBody::buildRow(int index) {
    EditorRow* view = m_kinds.newRow();
    view->index = index;
    view->setObjectName(QStringLiteral("row%1").arg(index));
    auto* line = new QHBoxLayout(view);
    if (fast()) line->setContentsMargins(0, 4, 0, 0);
    else line->setContentsMargins(0, 2, 0, 2);
    for (const QString& key : EditorParts::columnKeys())
        line->addWidget(cell(key, index, view), m_kinds.columnFlex(key));
    m_kinds.rowBuilt(view);
    for (QLabel* figure : {view->total, view->finalPrice})
        figure->setFont(factorStyle(14, 500));
    return view;
}

QWidget* EditorBody::cell(const QString& key, int index, EditorRow* view) {
    if (key == QLatin1String("Index")) {
        view->number = plainLabel(AmountText::localizeDigits(QString::number(index + 1)));
        view->number->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
        return m_kinds.indexCell(view);
    }
    if (key == QLatin1String("Product")) return m_kinds.productCell(index, view);
    if (key == QLatin1String("Quantity")) return quantityCell(index, view);
    if (key == QLatin1String("Unit")) return view->unit = unitCell(index);
    if (key == QLatin1String("Price")) return priceCell(index, view);
    if (key == QLatin1String("Discount")) return discountCell(index, view);
    auto* label = plainLabel(QString());
    if (key == QLatin1String("Total Price")) view->total = label;
    else view->finalPrice = label;
    return label;
}

QWidget* EditorBody::quantityCell(int index, EditorRow* view) {
    const InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    view->plus = new QPushButton(QStringLiteral("+"));
    view->plus->setObjectName(QStringLiteral("plus"));
    view->minus = new QPushButton(QStringLiteral("−"));
    view->minus->setObjectName(QStringLiteral("minus"));
    // The editor hears keys on the buttons: what is typed there goes over
    // the quantity.
    for (QPushButton* button : {view->plus, view->minus}) {
        button->installEventFilter(m_page);
        button->setFixedWidth(22);
        button->setFlat(true);
        if (fast()) button->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
    }
    if (!fast()) view->minus->setFocusPolicy(Qt::ClickFocus);
    view->quantity = new QLineEdit(item.quantityText);
    view->quantity->setObjectName(QStringLiteral("quantity"));
    view->quantity->setValidator(priceInputFormatters());
    view->quantity->setPlaceholderText(QStringLiteral("۰"));
    view->quantity->setAlignment(Qt::AlignCenter);
    if (fast()) view->quantity->setFont(factorStyle(14, 500));
    QLineEdit* field = view->quantity;
    QObject::connect(field, &QLineEdit::textEdited, m_page, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        row.quantityText = typed;
        row.quantity = AmountText::parseAmount(typed);
        m_ctrl->recalculate(i);
        m_kinds.quantityChanged(i);
    });
    if (fast())
        QObject::connect(field, &QLineEdit::returnPressed, m_page,
                         [this, field] { RtlTraversalPolicy::move(m_page, field, true); });
    field->installEventFilter(m_page);
    auto step = [this, field, rowTag](int by) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        if (by < 0 && row.quantity <= 0) return;
        row.quantity = std::max(row.quantity + by, 0.0);
        row.quantityText = m_kinds.quantityText(row.quantity);
        field->setText(row.quantityText);
        m_ctrl->recalculate(i);
        m_kinds.quantityChanged(i);
    };
    QObject::connect(view->plus, &QPushButton::clicked, m_page, [step] { step(1); });
    QObject::connect(view->minus, &QPushButton::clicked, m_page, [step] { step(-1); });
    // Right to left: plus at the right, minus at the left.
    line->addWidget(view->plus);
    line->addWidget(field, 1);
    line->addWidget(view->minus);
    return cell;
}

QWidget* EditorBody::unitCell(int index) {
    const InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    const UnitCell::UnitOptions options = m_kinds.unitOptions(index);
    return new UnitCell(item.unit, options, m_accent, [this, rowTag, options](std::optional<QString> chosen) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        m_ctrl->items[std::size_t(i)].unit = m_kinds.unitOf(chosen, options);
        markDirty();
    });
}

QWidget* EditorBody::priceCell(int index, EditorRow* view) {
    if (QWidget* own = m_kinds.priceCell(index, view)) return own;
    const QString rowTag = m_ctrl->items[std::size_t(index)].tag;
    auto* field = new QLineEdit(m_ctrl->items[std::size_t(index)].priceText);
    field->setObjectName(QStringLiteral("price"));
    field->setValidator(priceInputFormatters());
    field->setPlaceholderText(QStringLiteral("قیمت"));
    field->setAlignment(Qt::AlignCenter);
    if (fast()) field->setFont(factorStyle(14, 500));
    QObject::connect(field, &QLineEdit::textEdited, m_page, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        row.priceText = typed;
        row.price = AmountText::parseAmount(typed);
        m_ctrl->recalculate(i);
    });
    view->price = field;
    return field;
}

QWidget* EditorBody::discountCell(int index, EditorRow* view) {
    InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    DiscountCell::Options options;
    options.accent = m_accent;
    options.onChanged = [this, rowTag] {
        if (const int i = indexOfRow(rowTag); i >= 0) m_ctrl->recalculate(i);
    };
    // Tab out of the last row's percent goes to the add-row button.
    options.onTabOut = [this, rowTag] {
        if (m_ctrl->items.empty() || m_ctrl->items.back().tag != rowTag) return false;
        m_addButton->setFocus(Qt::TabFocusReason);
        return true;
    };
    auto* cell = new DiscountCell(&item, options);
    view->discount = cell;
    return cell;
}

QWidget* EditorBody::narrowCell(int index, const std::function<QWidget*(int index, EditorRow* view)>& build) {
    if (!m_ctrl || index < 0 || index >= int(m_ctrl->items.size())) return nullptr;
    EditorRow* view = m_kinds.newRow();
    QWidget* cell = build(index, view);
    view->setParent(cell);
    view->hide();
    return cell;
}

QWidget* EditorBody::narrowUnitCell(int index) {
    if (!m_ctrl || index < 0 || index >= int(m_ctrl->items.size())) return nullptr;
    return unitCell(index);
}
