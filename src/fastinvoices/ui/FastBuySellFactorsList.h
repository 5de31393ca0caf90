// The workspace of one kind of invoice without accounting effect ("Sell",
// "Buy") or of pre-invoices ("PreSell", "PreBuy"): the list tab, one editor
// tab per open invoice (kept alive while hidden) and a placeholder that opens
// a new one. Every way out of the page runs the same leave check.
#pragma once

#include "accounting/InvoiceListQuery.h"
#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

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

class _FastBuySellFactorsListState final : public QWidget {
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
    void _openEditTab(const Json& record);
    QCoro::Task<void> _closeTab(int position);
    QCoro::Task<void> _handleListBack();
    void _animateToTab(int index);
    void _rebuildTabController(std::optional<int> jumpTo = std::nullopt);

    // --- List ---
    FastInvoiceList* listBody() const { return m_list; }
    // The shown records, stored ones, in the shown order.
    std::vector<const Json*> _filteredSortedList() const;
    // Asks, then deletes the record; closes its tab unsaved.
    QCoro::Task<void> _confirmDeleteFactor(Json record, int position);

    // --- Members the narrow list layout calls ---
    struct PhoneListTab {
        QString title;
        std::optional<QString> id;
        bool isNew = false;
        bool hasUnsaved = false;
    };
    struct PhoneChoice {
        QString label;
        bool selected = false;
        std::function<void()> onTap;
        QString icon; // "" none, "up" or "down"
    };
    const QString& phoneListMode() const { return m_in.mode; }
    QString phoneListName() const;
    std::vector<PhoneListTab> phoneTabs() const;
    int phoneTabIndex() const { return m_index; }
    void phoneGoToTab(int index) { _animateToTab(index); }
    void phoneCloseTab(int position) { _closeTab(position); }
    QString phoneNewTabTitle() const { return _newTabTitle(); }
    void phoneNewFactor() { _openNewFactorTab(); }
    void phoneBack() { _handleListBack(); }
    QScrollArea* phoneTabScroll() const { return m_tabScroll; }
    void phoneOpenFactor(const Json& record) { _openEditTab(record); }
    std::vector<const Json*> phoneFilteredList() const { return _filteredSortedList(); }
    void phoneDeleteFactor(const Json& record);
    std::vector<PhoneChoice> phoneSortChoices();
    std::vector<PhoneChoice> phoneRangeChoices();
    bool phoneListReceiveSide() const { return _isSell(); }
    bool phoneListTakesMoney() const { return !_isPre(); }
    QString phoneListNote() const;
    QLineEdit* phoneSearchCtrl() const;
    QString phoneSearchQuery() const;
    bool phoneRangeIsAll() const;
    bool phoneSortIsDefault() const;

    // --- Drawn parts, for tests ---
    QToolButton* backButton() const { return m_back; }
    QWidget* tabStrip() const { return m_strip; }
    PageSlider* pageView() const { return m_pageView; }

  Q_SIGNALS:
    void redrawn();
    // Ends of the leave check, of a tab's close question and of a deletion.
    void leaveSettled();
    void closeSettled();
    void deleteSettled();

  protected:
    void closeEvent(QCloseEvent* event) override;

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
    void closePage();
    void redraw();
    void buildAppBar();
    QWidget* _buildTabChip(int index);
    QColor accent() const;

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
};
