// A return invoice's reference: its person, VAT and warehouse come along,
// then the rows to return, each linked to the row it returns and carrying
// its share of the reference's discounts.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/InvoiceDeletion.h"
#include "accounting/InvoiceVouchers.h"
#include "accounting/ReturnLimits.h"
#include "accounting/ui/ReturnSourceDialogs.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/PersonSearchField.h"
#include "widgets/ThemeRules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

QWidget* AccBuySellTableState::buildReturnSourceButton() {
    if (!Database::isReturnMode(m_in.mode)) return nullptr;
    // Left of the add button, in the mode colour's lighter variant.
    const QColor tone = QColor::fromRgba(Database::modeFactorColor(m_in.mode + QLatin1Char('-')));
    m_returnSourceButton = new QPushButton(QStringLiteral("افزودن از فاکتور مرجع"));
    m_returnSourceButton->setObjectName(QStringLiteral("addFromReference"));
    // The focus ring only recolours a border the button always has: a ring
    // added on focus would widen the label past the width laid out for it.
    m_returnSourceButton->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:2px solid %1;border-radius:8px;padding:4px 10px;}"
                       "QPushButton:focus{border-color:#FFB300;}")
            .arg(Database::fillUnder(tone).name()));
    connect(m_returnSourceButton, &QPushButton::clicked, this, [this] { _pickReturnSource(); });
    return m_returnSourceButton;
}

QCoro::Task<void> AccBuySellTableState::_pickReturnSource() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    if (!ctrl || !m_open || !Database::isReturnMode(mode)) co_return;
    const std::optional<Json> chosen = co_await Accounting::_showSourceInvoicePicker(this, mode);
    if (!self || !ctrl || !chosen) co_return;
    const Json& reference = *chosen;
    ctrl->originalInvoiceTag = JsonFields::anyTextOf(reference, "Tag");
    ctrl->originalInvoiceId = int(JsonFields::numberOf(reference, "ID"));
    // The reference's person replaces the return's.
    ctrl->buyerTag = JsonFields::anyTextOf(reference, "BuyerTag");
    const QString name = JsonFields::anyTextOf(reference, "BuyerName");
    ctrl->buyerNameText = name;
    ctrl->buyerPhoneText = JsonFields::anyTextOf(reference, "BuyerPhone");
    ctrl->buyerAddressText = JsonFields::anyTextOf(reference, "BuyerAddress");
    if (PersonSearchField* field = m_body->person()) field->showLinked(ctrl->buyerTag, name);
    if (QLineEdit* phone = m_body->phoneField()) phone->setText(ctrl->buyerPhoneText);
    if (QLineEdit* address = m_body->addressField()) address->setText(ctrl->buyerAddressText);
    ctrl->adoptVatFrom(reference);
    ctrl->setWarehouse(WarehouseService::normalizeWarehouseTag(reference.contains("Warehouse") ? reference["Warehouse"] : Json()));
    if (m_warehouse) m_warehouse->setCurrentIndex(std::max(0, m_warehouse->findData(ctrl->warehouse)));
    ctrl->markDirty();
    if (m_host) m_host->titleChanged(name);
    refreshHeader();
    refreshFigures();

    std::vector<Accounting::ReturnRow> rows;
    for (const InvoiceItem& item : ctrl->items)
        rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
    const QString invoiceTag = ctrl->tag;
    const std::vector<std::pair<Json, Decimal>> picked =
        co_await Accounting::_showSourceItemsPicker(this, mode, reference, invoiceTag, rows);
    // A choice made after the editor closed is ignored.
    if (!self || !ctrl || picked.empty()) co_return;
    const QString referenceTag = JsonFields::anyTextOf(reference, "Tag");
    for (const auto& [row, quantity] : picked) {
        const QString unit = JsonFields::anyTextOf(row, "Unit");
        ctrl->addReturnItem(JsonFields::anyTextOf(row, "Product"), JsonFields::anyTextOf(row, "ProductTag"), referenceTag, JsonFields::anyTextOf(row, "Tag"),
                            unit.isEmpty() ? QStringLiteral("عدد") : unit, JsonFields::numberOf(row, "Price"),
                            quantity.toDouble(), JsonFields::anyTextOf(row, "Warehouse"));
    }
    // The rows take their share of what the reference charged.
    Accounting::settleReturnCharge(*ctrl, mode);
    rebuildRows();
    refreshFigures();
}
