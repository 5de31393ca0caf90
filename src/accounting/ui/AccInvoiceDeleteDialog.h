// The question before an accounting invoice is deleted: what the deletion
// undoes (its rows' stock, its vouchers) and whether the vouchers go or stay
// unlinked. Warns when the invoice is open with unsaved changes: its tab
// closes without saving, so the deleted invoice is not stored again.
#pragma once

#include "container/Json.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace Accounting {

class DeleteFactorBody final : public QWidget {
    Q_OBJECT
  public:
    DeleteFactorBody(const QString& mode, const Json& invoice, bool openWithChanges, QWidget* parent = nullptr);

    bool deleteVouchers() const { return m_deleteVouchers; }
    QPushButton* deleteChip() const { return m_deleteChip; }
    QPushButton* keepChip() const { return m_keepChip; }
    QLabel* decisionNote() const { return m_note; }
    QLabel* unsavedWarning() const { return m_warning; }

  private:
    void setDecision(bool deleteVouchers);

    bool m_deleteVouchers = true;
    QPushButton* m_deleteChip = nullptr;
    QPushButton* m_keepChip = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_warning = nullptr;
};

// "حذف فاکتور #" + ID + " — " + buyer.
QString deleteFactorTitle(const Json& invoice);

// Completes with the vouchers decision (true: delete them) when "حذف فاکتور"
// was pressed; nothing when cancelled or dismissed.
QCoro::Task<std::optional<bool>> _showDeleteFactorDialog(QWidget* context, QString mode, Json invoice,
                                                          bool openWithChanges);

} // namespace Accounting
