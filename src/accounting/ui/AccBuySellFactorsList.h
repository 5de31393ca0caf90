// The workspace of one accounting invoice mode: the list tab, one editor tab
// per open invoice and a "new" placeholder. It keeps track of the tabs with
// unsaved changes, and every way out of the page asks about them first.
#pragma once

#include "accounting/ui/AccInvoiceHost.h"
#include "container/Json.h"
#include "narrow/PhoneListHost.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class AccBuySellTableState;
class FactorListPhoneLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class PageSlider;
class QToolButton;

namespace Accounting {
class AccInvoiceList;
}

// The page's inputs, fixed for its life.
struct AccBuySellFactorsList {
    QString mode;
    std::optional<Json> seed{}; // one new invoice pre-filled from it
    QString tag{};              // the saved invoice to open
};

class InvoiceController;

// One invoice to export, as its editor holds it now (possibly unsaved).
struct InvoiceExport {
    QString mode;
    const InvoiceController* controller = nullptr;
    Json invoice;                      // the editor's record
    bool includeAccountStatus = false; // the switch on and a person linked
    double balanceBefore = 0;
    double balanceAfter = 0;
};

// What the PDF button of an editor leads to.
class InvoiceExportFlow {
  public:
    virtual ~InvoiceExportFlow() = default;
    virtual void exportInvoice(QWidget* context, const InvoiceExport& request) = 0;
    // The flow every invoice workspace hands its editors' requests to
    // (`_BuySellFactorsListState::setExportFlow` sets it).
    static InvoiceExportFlow& current();
};

class _BuySellFactorsListState final : public QWidget, public PhoneListHost {
    Q_OBJECT
  public:
    explicit _BuySellFactorsListState(AccBuySellFactorsList inputs, QWidget* parent = nullptr);
    ~_BuySellFactorsListState() override;

    struct FactorTab;
    const QString& mode() const { return m_in.mode; }
    // The permission key of the mode ("sell.factor", ...).
    static QString permissionKey(const QString& mode);
    static QString listTitle(const QString& mode);
    static QString newFactorTitle(const QString& mode);

    // --- Tabs ---
    int tabCount() const { return int(m_tabs.size()); }
    int currentIndex() const { return m_index; }
    QString tabTitle(int position) const;
    bool tabUnsaved(int position) const;
    bool tabIsNew(int position) const;
    QString tabTag(int position) const;
    AccBuySellTableState* editorAt(int position) const;
    bool _tabBarVisible() const { return !m_tabs.empty(); }

    void _openEditTab(JsonView invoice);
    void _openNewFactorTab(std::optional<Json> seed = std::nullopt);
    QCoro::Task<void> _closeTab(int position);
    void doClose(int position);
    // The tab index after the tab at `position` of `count` closes while
    // `current` is shown.
    static int indexAfterClose(int current, int position, int count);
    // Makes the index current and slides the page view to it.
    void _animateToTab(int index);
    // Leaves the page, first asking when a tab holds unsaved changes.
    QCoro::Task<void> _handleListBack();
    void phoneBack() override { _handleListBack(); }
    // Asks for the deletion of the saved invoice with the tag, then runs it.
    QCoro::Task<void> deleteFactor(QString invoiceTag);

    Accounting::AccInvoiceList* list() const { return m_list; }
    QToolButton* backButton() const { return m_back; }
    QWidget* tabStrip() const { return m_strip; }
    QScrollArea* tabStripScroll() const { return m_stripScroll; }
    PageSlider* pages() const { return m_pages; }

    // The flow behind the PDF button; the stand-in when none is set.
    static void setExportFlow(InvoiceExportFlow* flow);

    // --- The narrow layout (below 600 pixels of window width) ---
    bool isNarrow() const { return m_narrow; }
    FactorListPhoneLayout* phoneLayout() const { return m_phone.get(); }
    QWidget* phoneAppBar() const { return m_phoneBar; }
    std::vector<PhoneListTab> phoneTabs() const override;
    int phoneTabIndex() const override { return m_index; }
    void phoneGoToTab(int index) override { _animateToTab(index); }
    void phoneCloseTab(int position) override { _closeTab(position); }
    QString phoneListName() const override;
    QString phoneNewTabTitle() const override { return newFactorTitle(m_in.mode); }
    void phoneNewFactor() override { _openNewFactorTab(); }
    PhoneTabScroll& phoneTabScroll() override { return m_tabScroll; }
    PhoneRecordList phoneFilteredList() const override;
    void phoneOpenFactor(JsonView record) override { _openEditTab(record); }
    void phoneDeleteFactor(JsonView record) override;
    std::vector<PhoneChoice> phoneSortChoices() override;
    std::vector<PhoneChoice> phoneRangeChoices() override;
    QString phoneListMode() const override { return m_in.mode; }
    bool phoneListReceiveSide() const override;
    QLineEdit* phoneSearchCtrl() const override;
    QString phoneSearchQuery() const override;
    bool phoneRangeIsAll() const override;
    bool phoneSortIsDefault() const override;

  Q_SIGNALS:
    void redrawn();
    // Ends of the leave check and of a tab's close question.
    void leaveSettled();
    void closeSettled();
    // The end of a deletion's question and, when agreed, of the deletion.
    void deleteSettled();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+N or Meta+N: a new invoice's tab.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    class TabHost;
    int positionOf(const FactorTab* tab) const;
    int positionOfTag(const QString& invoiceTag) const;
    void addTab(std::unique_ptr<FactorTab> tab);
    // Makes the index current and shows its page without a slide.
    void jumpToTab(int index);
    void arriveOnPlaceholder();
    static void discardEditor(FactorTab& tab);
    void redraw();
    void buildAppBar();
    QWidget* _buildTabChip(int index);
    void onLeaveRequested(FactorTab* tab, AccInvoiceHost::Leave why);
    void onExportPdf(FactorTab* tab);
    void closePage();
    // Takes the narrow or the wide app bar and list page for the window's width.
    void applyLayout();
    void redrawPhone();
    bool allowed() const;
    QColor accent() const;

    AccBuySellFactorsList m_in;
    std::vector<std::unique_ptr<FactorTab>> m_tabs;
    int m_index = 0;
    bool m_leaving = false;
    bool m_closing = false;
    QHBoxLayout* m_barLayout = nullptr;
    QToolButton* m_back = nullptr;
    QWidget* m_strip = nullptr;
    QScrollArea* m_stripScroll = nullptr;
    int m_stripValue = 0;
    int m_stripTabs = 0;
    bool m_stripAtEnd = true;
    PageSlider* m_pages = nullptr;
    Accounting::AccInvoiceList* m_list = nullptr;
    QWidget* m_placeholder = nullptr;
    std::unique_ptr<FactorListPhoneLayout> m_phone;
    PhoneTabScroll m_tabScroll;
    bool m_narrow = false;
    QWidget* m_wideBar = nullptr;
    QPointer<QWidget> m_phoneBar;
    QPointer<QWidget> m_phoneBody;

  public:
    static constexpr int kNarrowMinimumWidth = 320;
    QSize minimumSizeHint() const override;

  protected:
    // Switches between the wide and the narrow layout.
    void resizeEvent(QResizeEvent* event) override;
};
