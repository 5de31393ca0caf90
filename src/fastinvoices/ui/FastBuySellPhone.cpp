// The fast invoice editor as the host of the narrow layout: the members the
// accounting editor's contract does not already answer, and the switch
// between the wide and the narrow faces.
#include "fastinvoices/ui/FastBuySellTable.h"
#include "accounting/ui/EditorFaces.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/PersonSearchField.h"
#include "narrow/FactorPhoneLayout.h"
#include "widgets/JalaliDateField.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

InvoiceController* FastBuySellTableState::phoneCtrl() const { return _ctrl.data(); }

QDateTime FastBuySellTableState::phoneDate() const { return QDateTime::fromMSecsSinceEpoch(moment()); }

void FastBuySellTableState::phoneRedraw() {
    if (!m_narrow || !m_phoneShown) return;
    m_narrow->redraw();
}

void FastBuySellTableState::applyPhoneLayout() {
    if (!m_narrow || !m_wide) return;
    if (!EditorFaces::showFaceForWidth(this, *m_narrow, *m_wide, &m_phoneShown)) return;
    // The face that comes back shows what the other one changed.
    if (m_phoneShown) m_narrow->redraw();
    else refreshWide();
}

void FastBuySellTableState::refreshWide() {
    if (!_ctrl) return;
    refreshHeader();
    if (m_name && m_name->text() != _ctrl->buyerNameText) m_name->setText(_ctrl->buyerNameText);
    m_body->refreshWide();
    scheduleRebuildRows();
    refreshFigures();
    refreshTotals();
}
