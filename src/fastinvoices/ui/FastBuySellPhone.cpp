// The fast invoice editor as the host of the narrow layout: what its wide
// face shows again after the narrow one changed it. The rest of the
// contract is answered by InvoiceEditorPage and the editor's own files.
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/InvoiceController.h"

#include <QLineEdit>

void FastBuySellTableState::refreshOwnFields() {
    if (m_name && m_name->text() != _ctrl->buyerNameText) m_name->setText(_ctrl->buyerNameText);
}
