// src/fastinvoices/ui/ holds the fast and pre-invoice editor FastBuySellTable,
// its workspace FastBuySellFactorsList and list FastInvoiceList.
//
// The workspace of one kind of invoice without accounting effect ("Sell",
// "Buy") or of pre-invoices ("PreSell", "PreBuy"): the list tab, one editor
// tab per open invoice (kept alive while hidden) and a placeholder that opens
// a new one: the shared invoice workspace over the fast list and editor.
#pragma once

#include "accounting/ui/InvoiceWorkspace.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

class FastBuySellTableState;
class FastInvoiceList;

// The page's input, fixed for its life.
struct FastBuySellFactorsList {
    QString mode; // "Sell", "Buy", "PreSell" or "PreBuy"
};

class _FastBuySellFactorsListState final : public InvoiceWorkspace {
    Q_OBJECT
  public:
    explicit _FastBuySellFactorsListState(FastBuySellFactorsList inputs, QWidget* parent = nullptr);
    ~_FastBuySellFactorsListState() override;

    // --- Per mode ---
    QString _pageTitle() const;
    QString _listTabTitle() const;
    QString _newTabTitle() const { return newTabTitle(); }
    bool _isSell() const;
    bool _isBuy() const;
    bool _isPre() const;

    // --- Tabs ---
    int tabIndex() const { return currentIndex(); }
    FastBuySellTableState* editorAt(int position) const;

    // --- List ---
    FastInvoiceList* listBody() const { return m_list; }
    // The shown records, stored ones, in the shown order.
    std::vector<JsonView> _filteredSortedList() const;
    // Asks, then deletes the record; closes its tab unsaved.
    QCoro::Task<void> _confirmDeleteFactor(Json record, int position);

    // --- Members the narrow list layout calls ---
    QString phoneListName() const override;
    void phoneDeleteFactor(JsonView record) override;
    bool phoneListReceiveSide() const override { return _isSell(); }
    bool phoneListTakesMoney() const override { return !_isPre(); }
    QWidget* phoneListNote() override;

    // --- Drawn parts, for tests ---
    QScrollArea* tabScrollArea() const { return tabStripScroll(); }
    PageSlider* pageView() const { return pages(); }

  protected:
    QWidget* createEditor(const Tab& tab, AccInvoiceHost* host) override;
    QCoro::Task<bool> saveEditor(QWidget* editor) override;
    const InvoiceController* controllerOf(QWidget* editor) const override;
    // An editor still opening its invoice goes once open.
    void releaseEditor(QWidget* editor) override;
    QString newTabTitle() const override;
    QString newTag() const override;
    void fillEmptyBar(QHBoxLayout* bar) override;
    QPushButton* newTabButton(bool current) override;
    void dressChip(WorkspaceParts::TabChip& chip, const Tab* tab) const override;
    std::vector<Accounting::SortField> narrowSortFields() const override;
    QString narrowSortLabel(Accounting::SortField field) const override;

  private:
    FastInvoiceList* m_list = nullptr;
};
