// A page that hosts the narrow invoice editor over its own invoice
// controller, with plain line edits for the row cells, and that counts what
// the layout asks of it.
#pragma once

#include "invoice/InvoiceController.h"
#include "narrow/FactorPhoneHost.h"
#include "narrow/FactorPhoneLayout.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

class FakePhoneHost final : public QWidget, public FactorPhoneHost {
  public:
    struct Members {
        QString mode = QStringLiteral("AccSell");
        QString title = QStringLiteral("فاکتور فروش");
        bool receiveSide = true;
        bool linksPeople = true;
        bool linksCatalogue = true;
        bool takesMoney = true;
        QString role = QStringLiteral("خریدار");
        bool hasReference = false;
        std::optional<std::pair<double, double>> balances{};
        std::optional<QString> warehouseName{};
        std::optional<PhoneFactorAction> extra{};
        std::optional<PhoneFactorAction> convert{};
        bool expences = true;
    };

    explicit FakePhoneHost(Members members) : m(std::move(members)) {
        setAttribute(Qt::WA_DontShowOnScreen);
        setLayoutDirection(Qt::RightToLeft);
        // The controller computes rows without the books' stock.
        ctrl.mode = QStringLiteral("Sell");
        ctrl.number = 12;
        layout = new FactorPhoneLayout(*this, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(layout->phoneView());
    }

    Members m;
    InvoiceController ctrl;
    FactorPhoneLayout* layout;
    QDateTime moment{QDate(2025, 3, 1), QTime(9, 5, 0)};
    int pdfs = 0, vats = 0, discounts = 0, expenceManagers = 0, times = 0, saves = 0;
    std::vector<std::optional<int>> voucherDialogs;
    std::vector<int> removed;
    std::vector<QString> typed;

    // A row with goods, quantity, unit, price and discount, computed.
    InvoiceItem& addRow(const QString& product, double quantity, double price, double discount = 0,
                        const QString& unit = QStringLiteral("عدد")) {
        InvoiceItem& row = ctrl.addItem();
        row.product = product;
        row.quantity = quantity;
        row.price = price;
        row.discount = discount;
        row.unit = unit;
        ctrl.recalculate(int(ctrl.items.size()) - 1);
        ctrl.markClean();
        return ctrl.items.back();
    }

    InvoiceController* phoneCtrl() const override { return const_cast<InvoiceController*>(&ctrl); }
    QString phoneMode() const override { return m.mode; }
    QString phoneTitle() const override { return m.title; }
    char32_t phoneIcon() const override { return 0xF05B; }
    QDateTime phoneDate() const override { return moment; }
    bool phoneReceiveSide() const override { return m.receiveSide; }
    bool phoneLinksPeople() const override { return m.linksPeople; }
    bool phoneLinksCatalogue() const override { return m.linksCatalogue; }
    bool phoneTakesMoney() const override { return m.takesMoney; }
    QString phonePersonRole() const override { return m.role; }
    std::optional<Json> phoneLinkedPerson() const override { return std::nullopt; }
    std::optional<std::pair<double, double>> phoneBalances() override { return m.balances; }
    bool phoneHasReference() const override { return m.hasReference; }
    std::optional<QString> phoneWarehouseName() const override { return m.warehouseName; }
    QWidget* phoneWarehouseField() override { return m.warehouseName ? new QLineEdit(*m.warehouseName) : nullptr; }

    QWidget* phoneProductCell(int index) override {
        return cell(index, QStringLiteral("goods"), [](InvoiceItem& r) { return r.product; },
                    [](InvoiceItem& r, const QString& t) { r.product = t; });
    }
    QWidget* phoneQuantityCell(int index) override {
        return cell(index, QStringLiteral("quantity"), [](InvoiceItem& r) { return QString::number(r.quantity); },
                    [](InvoiceItem& r, const QString& t) { r.quantity = t.toDouble(); });
    }
    QWidget* phoneUnitCell(int index) override {
        return cell(index, QStringLiteral("unit"), [](InvoiceItem& r) { return r.unit; },
                    [](InvoiceItem& r, const QString& t) { r.unit = t; });
    }
    QWidget* phonePriceCell(int index) override {
        return cell(index, QStringLiteral("price"), [](InvoiceItem& r) { return QString::number(r.price); },
                    [](InvoiceItem& r, const QString& t) { r.price = t.toDouble(); });
    }
    QWidget* phoneDiscountCell(int index) override {
        return cell(index, QStringLiteral("discount"), [](InvoiceItem& r) { return QString::number(r.discount); },
                    [](InvoiceItem& r, const QString& t) { r.discount = t.toDouble(); });
    }
    void phoneRemoveItem(int index) override {
        removed.push_back(index);
        ctrl.removeItem(index);
    }
    QCoro::Task<bool> phoneSave() override {
        ++saves;
        ctrl.markClean();
        co_return true;
    }
    void phoneExportPdf() override { ++pdfs; }
    void phoneVoucherDialog(std::optional<int> editIndex) override { voucherDialogs.push_back(editIndex); }
    void phoneEditVat() override { ++vats; }
    void phoneShowDiscountDialog() override { ++discounts; }
    void phonePickTime() override { ++times; }
    void phoneSetDate(const QString&) override {}
    void phoneOnPersonSelected(const Json&) override {}
    void phoneOnPersonTyped(const QString& text) override { typed.push_back(text); }
    std::optional<PhoneFactorAction> phoneItemsExtraAction() const override { return m.extra; }
    std::optional<PhoneFactorAction> phoneConvertAction() const override { return m.convert; }
    bool phoneOffersExpences() const override { return m.expences; }
    void phoneShowExpenceManager() override { ++expenceManagers; }
    QWidget* phonePage() override { return this; }
    void phoneRedraw() override { layout->redraw(); }

  private:
    template <typename Get, typename Set> QWidget* cell(int index, const QString& name, Get get, Set set) {
        if (index < 0 || index >= int(ctrl.items.size())) return nullptr;
        auto* edit = new QLineEdit(get(ctrl.items[std::size_t(index)]));
        edit->setObjectName(name);
        const QString tag = ctrl.items[std::size_t(index)].tag;
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, tag, set](const QString& text) {
            for (int i = 0; i < int(ctrl.items.size()); ++i)
                if (ctrl.items[std::size_t(i)].tag == tag) {
                    set(ctrl.items[std::size_t(i)], text);
                    ctrl.recalculate(i);
                    ctrl.markDirty();
                }
        });
        return edit;
    }
};
