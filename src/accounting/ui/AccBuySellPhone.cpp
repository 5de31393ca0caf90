// The accounting editor as the host of the narrow layout: the members the
// layout reads beyond InvoiceEditorPage's, and its warehouse shown again on
// the wide face.
#include "accounting/AccountStatus.h"
#include "accounting/AccountingModes.h"
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ui/EditorFaces.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/PersonSearchField.h"
#include "inventory/WarehouseService.h"
#include "narrow/FactorPhoneLayout.h"
#include "widgets/AppShortcuts.h"
#include "widgets/JalaliDateField.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool isReturn(const QString& mode) { return mode.endsWith(QLatin1String("Return")); }
} // namespace

QString AccBuySellTableState::phoneTitle() const {
    const QString title = AccountingModes::docTitle(m_in.mode);
    return isReturn(m_in.mode) ? title : QStringLiteral("فاکتور ") + title;
}

char32_t AccBuySellTableState::phoneIcon() const {
    if (isReturn(m_in.mode)) return 0xE166;                   // undo
    return m_in.mode == QLatin1String("AccSell") ? 0xF05B : 0xE8CC; // sell, shopping_cart
}

bool AccBuySellTableState::phoneReceiveSide() const { return AccountingModes::isReceiveSide(m_in.mode); }

QString AccBuySellTableState::phonePersonRole() const {
    return Database::isSellSideMode(m_in.mode) ? QStringLiteral("خریدار") : QStringLiteral("فروشنده");
}

bool AccBuySellTableState::phoneHasReference() const { return !Database::isSellSideMode(m_in.mode); }

std::optional<std::pair<double, double>> AccBuySellTableState::phoneBalances() {
    if (!_ctrl || _ctrl->buyerTag.isEmpty()) return std::nullopt;
    const Accounting::Balances balances = Accounting::editorBalances(*_ctrl, *m_in.data);
    return std::make_pair(balances.after, balances.before);
}

std::optional<QString> AccBuySellTableState::phoneWarehouseName() const {
    if (!_ctrl || !_showWarehousePicker()) return std::nullopt;
    return WarehouseService::warehouseName(Json(_ctrl->warehouse.toStdString()));
}

QWidget* AccBuySellTableState::phoneWarehouseField() {
    if (!_ctrl || !_showWarehousePicker()) return nullptr;
    auto* combo = new QComboBox;
    AppShortcuts::passCommandKeys(combo);
    combo->setObjectName(QStringLiteral("phoneWarehouse"));
    for (const Json& choice : WarehouseService::warehouseChoices(Json(_ctrl->warehouse.toStdString())))
        combo->addItem(JsonFields::anyTextOf(choice, "Name"), WarehouseService::normalizeWarehouseTag(choice["Tag"]));
    combo->setCurrentIndex(std::max(0, combo->findData(_ctrl->warehouse)));
    QPointer<AccBuySellTableState> self(this);
    connect(combo, &QComboBox::activated, combo, [self, combo](int index) {
        if (!self || !self->_ctrl) return;
        self->_ctrl->setWarehouse(combo->itemData(index).toString());
        self->scheduleRebuildRows();
        self->phoneRedraw();
    });
    return combo;
}

QWidget* AccBuySellTableState::phoneRowWarehousePicker(int index) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return nullptr;
    // The expanded form, for a narrow row's warehouse line.
    return _rowWarehousePicker(index, true);
}

std::optional<PhoneFactorAction> AccBuySellTableState::phoneItemsExtraAction() const {
    if (!isReturn(m_in.mode)) return std::nullopt;
    QPointer<AccBuySellTableState> self(const_cast<AccBuySellTableState*>(this));
    return PhoneFactorAction{0xE166, QStringLiteral("از فاکتور مرجع"), [self] {
                                 if (self) self->_pickReturnSource();
                             }};
}

void AccBuySellTableState::phoneShowExpenceManager() {
    QPointer<AccBuySellTableState> self(this);
    [](QPointer<AccBuySellTableState> self) -> QCoro::Task<void> {
        co_await self->_showExpenceManager();
        if (self) self->phoneRedraw();
    }(self);
}

void AccBuySellTableState::refreshOwnFields() {
    if (m_warehouse) m_warehouse->setCurrentIndex(std::max(0, m_warehouse->findData(_ctrl->warehouse)));
}
