// Books in a temporary folder, a window with a page stack and a host that
// records what an accounting invoice editor asks of it.
#pragma once

#include "../invoice/InvoiceElements.h"
#include "../persons/PersonsPages.h"
#include "accounting/ui/AccBuySellTable.h"
#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/ProductSearchCell.h"
#include "support/TypeText.h"
#include "support/WorkspaceBooks.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <qcoro/qcorosignal.h>

// Stands in for the invoice workspace.
class HostDouble final : public AccInvoiceHost {
  public:
    std::vector<Leave> leaves;
    std::vector<bool> unsaved;
    QStringList titles;
    int pdfs = 0;
    void requestLeave(Leave why) override { leaves.push_back(why); }
    void unsavedChanged(bool dirty) override { unsaved.push_back(dirty); }
    void titleChanged(const QString& title) override { titles << title; }
    void exportPdf() override { ++pdfs; }
};

namespace AccEditor {

inline Json good(const char* tag, const char* name, double stock = 100, double minStock = 0) {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Code", std::string("C-") + tag}, {"Type", "product"},
                         {"Unit", "PCS"}, {"BaseStock", stock}, {"Stock", stock}, {"MinStock", minStock},
                         {"SalePrices", Json::array()}, {"PurchasePrices", Json::array()}, {"Exchange", Json::array()}});
}
inline void setProducts(Json list) { await(Database::productCTRL().write(QStringLiteral("ProductsList"), std::move(list))); }
inline Json product(const char* tag) { return Database::productByTag(QString::fromLatin1(tag)).value_or(Json()); }
// The product's movement entries written for an invoice.
inline std::vector<Json> entriesOf(const char* productTag, const QString& invoiceTag) {
    std::vector<Json> out;
    const Json p = product(productTag);
    for (const Json& e : p.value("Exchange", Json::array()))
        if (JsonFields::anyTextOf(e, "invoiceTag") == invoiceTag) out.push_back(e);
    return out;
}
inline Json saved(const char* key = "AccSellFactorsList") { return Database::sellCTRL().get(QString::fromLatin1(key)); }

// Waits, in a loop of the window's events, until the signal comes.
template <typename Sender, typename Signal> void waitFor(Sender* sender, Signal signal) {
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}
inline void settleStock(InvoiceController* c) {
    while (c && c->pendingStockWrites() > 0)
        waitFor(c, &InvoiceController::stockWriteDone);
}
using WorkspaceBooks::settleClosings;

using InvoiceElements::openDialog;

// The whole text of a label (a shrinking one keeps it in "fullText"), or
// "<none>" when there is no such label.
inline QString labelText(QWidget* root, const char* name) {
    QLabel* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    if (!label) return QStringLiteral("<none>");
    const QVariant full = label->property("fullText");
    return full.isValid() ? full.toString() : label->text();
}
using InvoiceElements::retype;

// A row with a product, a quantity and a price, typed.
inline void fillRow(AccBuySellTableState* editor, int index, const char* productTag, const QString& quantity,
                    const QString& price) {
    while (editor->rowCount() <= index) {
        editor->_addItem();
        QCoreApplication::processEvents();
    }
    auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(index)->product);
    await(cell->pick(product(productTag)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    retype(editor->rowView(index)->quantity, quantity);
    retype(editor->rowView(index)->price, price);
    settleStock(editor->controller());
}

// Rows picked through the product cells, then given a quantity and a price;
// `settle` runs the page's events after each step.
struct PricedRow {
    const char* product;
    double quantity, price;
};
template <std::size_t N>
void addPricedRows(AccBuySellTableState* editor, const PricedRow (&rows)[N], void (*settle)()) {
    InvoiceController* c = editor->controller();
    for (const PricedRow& r : rows) {
        editor->_addItem();
        settle();
        auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(editor->rowCount() - 1)->product);
        await(cell->pick(product(r.product)));
        settle();
        InvoiceItem& item = c->items.back();
        item.quantity = r.quantity;
        item.price = r.price;
        item.resetTexts();
        c->recalculate(int(c->items.size()) - 1);
        settleStock(c);
    }
}

} // namespace AccEditor
