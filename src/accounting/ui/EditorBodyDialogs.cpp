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
    // Escape puts back the moment and the unsaved mark the dialog found.
    const Json& data = *m_data;
    const std::optional<qint64> before = data.contains("CreateDate") && data["CreateDate"].is_number()
                                             ? std::optional<qint64>(data["CreateDate"].get<qint64>())
                                             : std::nullopt;
    const bool wasDirty = m_ctrl && m_ctrl->dirty();
    QCoro::Task<std::optional<QVariant>> shown = EditorParts::showTimePicker(
        m_page, m_accent,
        [page, body](int hour, int minute, int second) {
            if (page) body->setInvoiceTime(hour, minute, second);
        },
        [page, body, before, wasDirty] {
            if (!page) return;
            if (before) (*body->m_data)["CreateDate"] = *before;
            else if (body->m_data->is_object()) body->m_data->erase("CreateDate");
            if (!wasDirty && body->m_ctrl) body->m_ctrl->markClean();
            body->refreshHeader();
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
