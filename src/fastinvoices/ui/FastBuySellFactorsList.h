// The workspace of one kind of invoice without accounting effect ("Sell",
// "Buy") or of pre-invoices ("PreSell", "PreBuy"): the list tab, one editor
// tab per open invoice (kept alive while hidden) and a placeholder that opens
// a new one. Every way out of the page runs the same leave check.
#pragma once

#include "accounting/InvoiceListQuery.h"
#include "container/Json.h"
#include "narrow/PhoneListHost.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class FactorListPhoneLayout;
class FastBuySellTableState;
class FastInvoiceList;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QToolButton;
class PageSlider;

// The page's input, fixed for its life.
struct FastBuySellFactorsList {
    QString mode; // "Sell", "Buy", "PreSell" or "PreBuy"
};

class _FastBuySellFactorsListState final : public QWidget, public PhoneListHost {
    Q_OBJECT
  public:
    explicit _FastBuySellFactorsListState(FastBuySellFactorsList inputs, QWidget* parent = nullptr);
    ~_FastBuySellFactorsListState() override;

    struct _FactorTab;
    const QString& mode() const { return m_in.mode; }

    // --- Per mode ---
    QString _pageTitle() const;
    QString _listTabTitle() const;
    QString _newTabTitle() const;
    bool _isSell() const;
    bool _isBuy() const;
    bool _isPre() const;

    // --- Tabs ---
    int tabCount() const { return int(_tabs.size()); }
    // The tab index: 0 the list, 1 … n the tabs, n + 1 the placeholder.
    int tabIndex() const { return m_index; }
    QString tabTitle(int position) const;
    bool tabUnsaved(int position) const;
    bool tabIsNew(int position) const;
    const Json& tabData(int position) const;
    FastBuySellTableState* editorAt(int position) const;

    void _openNewFactorTab();
    void _openEditTab(JsonView record);
    QCoro::Task<void> _closeTab(int position);
    QCoro::Task<void> _handleListBack();
    void _animateToTab(int index);
    void _rebuildTabController(std::optional<int> jumpTo = std::nullopt);

    // --- List ---
    FastInvoiceList* listBody() const { return m_list; }
    // The shown records, stored ones, in the shown order.
    std::vector<JsonView> _filteredSortedList() const;
    // Asks, then deletes the record; closes its tab unsaved.
    QCoro::Task<void> _confirmDeleteFactor(Json record, int position);

    // --- Members the narrow list layout calls ---
    QString phoneListMode() const override { return m_in.mode; }
    QString phoneListName() const override;
    std::vector<PhoneListTab> phoneTabs() const override;
    int phoneTabIndex() const override { return m_index; }
    void phoneGoToTab(int index) override { _animateToTab(index); }
    void phoneCloseTab(int position) override { _closeTab(position); }
    QString phoneNewTabTitle() const override { return _newTabTitle(); }
    void phoneNewFactor() override { _openNewFactorTab(); }
    void phoneBack() override { _handleListBack(); }
    PhoneTabScroll& phoneTabScroll() override { return m_phoneTabScroll; }
    void phoneOpenFactor(JsonView record) override { _openEditTab(record); }
    PhoneRecordList phoneFilteredList() const override;
    void phoneDeleteFactor(JsonView record) override;
    std::vector<PhoneChoice> phoneSortChoices() override;
    std::vector<PhoneChoice> phoneRangeChoices() override;
    bool phoneListReceiveSide() const override { return _isSell(); }
    bool phoneListTakesMoney() const override { return !_isPre(); }
    QWidget* phoneListNote() override;
    QLineEdit* phoneSearchCtrl() const override;
    QString phoneSearchQuery() const override;
    bool phoneRangeIsAll() const override;
    bool phoneSortIsDefault() const override;
    // The narrow layout, below 600 pixels of window width.
    bool isNarrow() const { return m_narrow; }
    FactorListPhoneLayout* phoneLayout() const { return m_phone.get(); }
    QWidget* phoneAppBar() const { return m_phoneBar; }
    QSize minimumSizeHint() const override;

    // --- Drawn parts, for tests ---
    QToolButton* backButton() const { return m_back; }
    QWidget* tabStrip() const { return m_strip; }
    QScrollArea* tabScrollArea() const { return m_tabScroll; }
    PageSlider* pageView() const { return m_pageView; }

  Q_SIGNALS:
    void redrawn();
    // Ends of the leave check, of a tab's close question and of a deletion.
    void leaveSettled();
    void closeSettled();
    void deleteSettled();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    class TabHost;
    int positionOf(const _FactorTab* tab) const;
    // By the "Tag" of a tab's data or of the record its editor saves.
    int positionOfRecord(const QString& recordTag) const;
    void addTab(std::unique_ptr<_FactorTab> tab);
    void arriveOnPlaceholder();
    void removeTab(int position);
    static void discardEditor(_FactorTab& tab);
    void onLeaveRequested(_FactorTab* tab, bool discarded);
    void onTitleChanged(_FactorTab* tab, const QString& name);
    void onExportPdf(_FactorTab* tab);
    void closePage();
    void redraw();
    void buildAppBar();
    QWidget* _buildTabChip(int index);
    QColor accent() const;
    void applyLayout();
    void redrawPhone();

    FastBuySellFactorsList m_in;
    std::vector<std::unique_ptr<_FactorTab>> _tabs;
    int m_index = 0;
    bool m_leaving = false;
    bool m_closing = false;
    QHBoxLayout* m_barLayout = nullptr;
    QToolButton* m_back = nullptr;
    QWidget* m_strip = nullptr;
    QScrollArea* m_tabScroll = nullptr;
    PageSlider* m_pageView = nullptr;
    FastInvoiceList* m_list = nullptr;
    QWidget* m_placeholder = nullptr;
    std::unique_ptr<FactorListPhoneLayout> m_phone;
    PhoneTabScroll m_phoneTabScroll;
    bool m_narrow = false;
    QWidget* m_wideBar = nullptr;
    QPointer<QWidget> m_phoneBar;
    QPointer<QWidget> m_phoneBody;
};
