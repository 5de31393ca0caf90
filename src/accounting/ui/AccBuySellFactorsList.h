// The workspace of one accounting invoice mode: the shared invoice workspace
// over the accounting list and editor, open to users the mode's permission
// lets in, with the seeded or saved invoice it was opened for.
#pragma once

#include "accounting/ui/InvoiceWorkspace.h"
#include "container/Json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AccBuySellTableState;

namespace Accounting {
class AccInvoiceList;
}

// The page's inputs, fixed for its life.
struct AccBuySellFactorsList {
    QString mode;
    std::optional<Json> seed{}; // one new invoice pre-filled from it
    QString tag{};              // the saved invoice to open
};

class _BuySellFactorsListState final : public InvoiceWorkspace {
    Q_OBJECT
  public:
    explicit _BuySellFactorsListState(AccBuySellFactorsList inputs, QWidget* parent = nullptr);
    ~_BuySellFactorsListState() override;

    // The permission key of the mode ("sell.factor", ...).
    static QString permissionKey(const QString& mode);
    static QString listTitle(const QString& mode);
    static QString newFactorTitle(const QString& mode);

    AccBuySellTableState* editorAt(int position) const;
    bool _tabBarVisible() const { return tabCount() > 0; }
    void doClose(int position) { removeTab(position); }
    // Asks for the deletion of the saved invoice with the tag, then runs it.
    QCoro::Task<void> deleteFactor(QString invoiceTag);
    Accounting::AccInvoiceList* list() const { return m_invoices; }

    // --- The narrow layout ---
    QString phoneListName() const override;
    void phoneDeleteFactor(JsonView record) override;
    bool phoneListReceiveSide() const override;

  protected:
    // Ctrl+N or Meta+N: a new invoice's tab.
    void keyPressEvent(QKeyEvent* event) override;

    QWidget* createEditor(const Tab& tab, AccInvoiceHost* host) override;
    QCoro::Task<bool> saveEditor(QWidget* editor) override;
    const InvoiceController* controllerOf(QWidget* editor) const override;
    bool allowed() const override;
    QString newTabTitle() const override { return newFactorTitle(mode()); }
    QString newTag() const override;
    void fillEmptyBar(QHBoxLayout* bar) override;
    QPushButton* newTabButton(bool current) override;
    void dressChip(WorkspaceParts::TabChip& chip, const Tab* tab) const override;
    void addToExport(InvoiceExport& request, const Tab& tab) const override;

  private:
    AccBuySellFactorsList m_in;
};
