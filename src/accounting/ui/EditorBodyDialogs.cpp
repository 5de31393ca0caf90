// The dialogs the invoice editors' body opens: the invoice's time, its
// discount and its VAT.
#include "accounting/ui/EditorBody.h"

#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/FactorDialogs.h"

QCoro::Task<void> EditorBody::pickTime() {
    // The body lives as long as its page.
    QPointer<QWidget> page(m_page);
    EditorBody* body = this;
    QCoro::Task<std::optional<QVariant>> shown =
        EditorParts::showTimePicker(m_page, m_accent, [page, body](int hour, int minute, int second) {
            if (page) body->setInvoiceTime(hour, minute, second);
        });
    co_await std::move(shown);
}

QCoro::Task<void> EditorBody::editDiscount(std::function<void()> changed) {
    QPointer<QWidget> page(m_page);
    const bool edited = co_await showFactorDiscountDialog(m_page, *m_ctrl, m_accent);
    if (page && edited) changed();
}

QCoro::Task<void> EditorBody::editVat(std::function<void()> changed) {
    QPointer<QWidget> page(m_page);
    const bool edited = co_await showFactorVatDialog(m_page, *m_ctrl, m_accent);
    if (page && edited) changed();
}
