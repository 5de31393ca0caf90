// Everything the narrow invoice editor reads or calls on the editor page
// that shows it (the accounting and the fast invoice editors). Members with
// a body are optional: their body is what a host without them gives.
#pragma once

#include "container/Json.h"
#include "narrow/PhoneFactorAction.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class InvoiceController;
class QWidget;

class FactorPhoneHost {
  public:
    virtual ~FactorPhoneHost() = default;

    virtual InvoiceController* phoneCtrl() const = 0;
    virtual QString phoneMode() const = 0;
    virtual QString phoneTitle() const = 0;
    virtual char32_t phoneIcon() const = 0;
    // The record's "CreateDate", or now when it has none.
    virtual QDateTime phoneDate() const = 0;
    virtual bool phoneReceiveSide() const = 0;
    virtual bool phoneLinksPeople() const { return true; }
    virtual bool phoneLinksCatalogue() const { return true; }
    virtual bool phoneTakesMoney() const { return true; }
    virtual QString phonePersonRole() const = 0;
    virtual std::optional<Json> phoneLinkedPerson() const = 0;
    // (balance with this invoice, balance before it); none hides the account
    // status.
    virtual std::optional<std::pair<double, double>> phoneBalances() { return std::nullopt; }
    virtual bool phoneHasReference() const = 0;
    // Every element a host gives is new and the layout's to keep or drop.
    virtual std::optional<QString> phoneWarehouseName() const { return std::nullopt; }
    virtual QWidget* phoneWarehouseField() { return nullptr; }
    virtual bool phoneRowHasWarehouse(int) const { return false; }
    virtual QWidget* phoneRowWarehousePicker(int) { return nullptr; }

    // The wide table's own cells for one row; nullptr for a row that is not
    // there.
    virtual QWidget* phoneProductCell(int index) = 0;
    virtual QWidget* phoneQuantityCell(int index) = 0;
    virtual QWidget* phoneUnitCell(int index) = 0;
    virtual QWidget* phonePriceCell(int index) = 0;
    virtual QWidget* phoneDiscountCell(int index) = 0;
    virtual void phoneRemoveItem(int index) = 0;

    virtual QCoro::Task<bool> phoneSave() = 0;
    virtual void phoneExportPdf() = 0;
    virtual void phoneVoucherDialog(std::optional<int> editIndex) = 0;
    virtual void phoneEditVat() = 0;
    virtual void phoneShowDiscountDialog() = 0;
    virtual void phonePickTime() = 0;
    virtual void phoneSetDate(const QString& jalaliText) = 0;
    virtual void phoneOnPersonSelected(const Json& person) = 0;
    virtual void phoneOnPersonTyped(const QString&) {}
    virtual std::optional<PhoneFactorAction> phoneItemsExtraAction() const { return std::nullopt; }
    virtual std::optional<PhoneFactorAction> phoneConvertAction() const { return std::nullopt; }
    // Whether the host has an expense manager, and opening it.
    virtual bool phoneOffersExpences() const { return false; }
    virtual void phoneShowExpenceManager() {}

    // The page the layout draws on; its redraw rebuilds the narrow layout.
    virtual QWidget* phonePage() = 0;
    virtual void phoneRedraw() = 0;
};
