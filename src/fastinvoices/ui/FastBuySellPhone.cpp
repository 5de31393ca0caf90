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
    if (m_dateField) m_dateField->setValue(dateText());
    auto sync = [](QLineEdit* field, const QString& value) {
        if (field && field->text() != value) field->setText(value);
    };
    sync(m_reference, _ctrl->referenceIdText);
    sync(m_name, _ctrl->buyerNameText);
    sync(m_phone, _ctrl->buyerPhoneText);
    sync(m_address, _ctrl->buyerAddressText);
    if (m_personField) {
        m_personField->setInitialTag(_ctrl->buyerTag);
        sync(m_personField->input(), _ctrl->buyerNameText);
    }
    if (auto* description = findChild<QPlainTextEdit*>(QStringLiteral("description"));
        description && description->toPlainText() != _ctrl->descriptionText)
        description->setPlainText(_ctrl->descriptionText);
    if (auto* toggle = findChild<QPushButton*>(QStringLiteral("descriptionToggle")))
        toggle->setText(_ctrl->description ? QStringLiteral("✓ فعال") : QStringLiteral("✕ غیرفعال"));
    scheduleRebuildRows();
    refreshFigures();
    refreshTotals();
}
