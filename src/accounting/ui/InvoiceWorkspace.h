// The body both invoice workspaces (the accounting one and the fast one)
// share: the list tab, one editor tab per open invoice and a "new"
// placeholder; the tab strip in the app bar, the leave and close questions,
// the narrow layout's members and the PDF hand-over. Each workspace gives
// its list, its editors, its labels and its tag prefix.
#pragma once

#include "accounting/InvoiceListQuery.h"
#include "container/Json.h"
#include "narrow/PhoneListHost.h"
#include "widgets/UnsavedWork.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class AccInvoiceHost;
class FactorListPhoneLayout;
class InvoiceController;
class PageSlider;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Accounting {
class AccInvoiceList;
}
namespace WorkspaceParts {
struct TabChip;
}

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
    // (`InvoiceWorkspace::setExportFlow` sets it); nullptr before the
    // program installs it at start.
    static InvoiceExportFlow* installed();
};

class InvoiceWorkspace : public QWidget, public PhoneListHost, public UnsavedWork {
    Q_OBJECT
    class TabHost;

  public:
    ~InvoiceWorkspace() override;

    // One open invoice: its record (the editor's own copy) and its editor.
    struct Tab {
        QString title;
        std::shared_ptr<Json> data;
        bool isNew = false;
        bool hasUnsaved = false;
        std::optional<Json> seed;
        std::unique_ptr<TabHost> host;
        QPointer<QWidget> editor;
    };
    const QString& mode() const { return m_mode; }

    // --- Tabs ---
    int tabCount() const { return int(m_tabs.size()); }
    // The tab index: 0 the list, 1 … n the tabs, n + 1 the placeholder.
    int currentIndex() const { return m_index; }
    QString tabTitle(int position) const;
    bool tabUnsaved(int position) const;
    bool tabIsNew(int position) const;
    const Json& tabData(int position) const;
    QString tabTag(int position) const;

    // A saved invoice's tab, or the one already open for it.
    void _openEditTab(JsonView record);
    // A new invoice's tab, pre-filled from `seed` where the editor takes one.
    void _openNewFactorTab(std::optional<Json> seed = std::nullopt);
    // Closes the tab, first asking when it holds unsaved changes.
    QCoro::Task<void> _closeTab(int position);
    // Closes the tab without a question.
    void removeTab(int position);
    // The tab index after the tab at `position` of `count` closes while
    // `current` is shown.
    static int indexAfterClose(int current, int position, int count);
    // Makes the index current and slides the page view to it.
    void _animateToTab(int index);
    // Leaves the page, first asking when a tab holds unsaved changes.
    QCoro::Task<void> _handleListBack();

    // --- Unsaved work, asked before the program ends ---
    // The titles of the tabs with unsaved changes.
    QStringList unsavedItems() const override;
    // Saves every tab with unsaved changes; false, on the first one refused,
    // when any was refused.
    QCoro::Task<bool> saveUnsaved() override;

    // --- Drawn parts, for tests ---
    QToolButton* backButton() const { return m_back; }
    QWidget* tabStrip() const { return m_strip; }
    QScrollArea* tabStripScroll() const { return m_stripScroll; }
    PageSlider* pages() const { return m_pages; }

    // The flow behind the PDF button; nullptr takes it out.
    static void setExportFlow(InvoiceExportFlow* flow);

    // --- The narrow layout (below 600 pixels of window width) ---
    static constexpr int kNarrowMinimumWidth = 320;
    QSize minimumSizeHint() const override;
    bool isNarrow() const { return m_narrow; }
    FactorListPhoneLayout* phoneLayout() const { return m_phone.get(); }
    QWidget* phoneAppBar() const { return m_phoneBar; }
    std::vector<PhoneListTab> phoneTabs() const override;
    int phoneTabIndex() const override { return m_index; }
    void phoneGoToTab(int index) override { _animateToTab(index); }
    void phoneCloseTab(int position) override { _closeTab(position); }
    QString phoneNewTabTitle() const override { return newTabTitle(); }
    void phoneNewFactor() override { _openNewFactorTab(); }
    void phoneBack() override { _handleListBack(); }
    PhoneTabScroll& phoneTabScroll() override { return m_phoneTabScroll; }
    void phoneOpenFactor(JsonView record) override { _openEditTab(record); }
    QString phoneListMode() const override { return m_mode; }
    PhoneRecordList phoneFilteredList() const override;
    std::vector<PhoneChoice> phoneSortChoices() override;
    std::vector<PhoneChoice> phoneRangeChoices() override;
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
    // What differs between the workspaces' looks.
    struct Look {
        // The back button wears the accent while nothing is unsaved.
        bool backInAccent = false;
        // The close question's "save" is filled in the accent.
        bool fillCloseSave = false;
        // The object name of the tab strip's scroll area.
        QString stripScrollName;
    };
    InvoiceWorkspace(QString mode, Look look, QWidget* parent);

    // Lays the app bar and the page view out in a column on `host` (the
    // workspace or a widget inside it), where the narrow app bar goes too.
    QVBoxLayout* buildColumn(QWidget* host);
    // Puts the wide list `page` (whose invoice list is `invoices`) and the
    // placeholder in the page view, opens what the list asks for and makes
    // the narrow layout.
    void setListPage(QWidget* page, Accounting::AccInvoiceList* invoices);
    // The page view alone, for a workspace without access.
    void setRefusedPage(QWidget* page);

    // --- Given by each workspace ---
    // The editor of the tab, reporting to `host`; the workspace owns it.
    virtual QWidget* createEditor(const Tab& tab, AccInvoiceHost* host) = 0;
    // Saves the editor; true when stored.
    virtual QCoro::Task<bool> saveEditor(QWidget* editor) = 0;
    virtual const InvoiceController* controllerOf(QWidget* editor) const = 0;
    // Deletes an editor already taken off the page.
    virtual void releaseEditor(QWidget* editor);
    virtual bool allowed() const { return true; }
    virtual QString newTabTitle() const = 0;
    // A new invoice's tag.
    virtual QString newTag() const = 0;
    // The app bar's title and "new" button while no tab is open.
    virtual void fillEmptyBar(QHBoxLayout* bar) = 0;
    // The strip's "new" button; `current` while the new invoice's tab shows.
    virtual QPushButton* newTabButton(bool current) = 0;
    // The list chip's title, leading glyph and border, and an invoice chip's
    // leading glyph.
    virtual void dressChip(WorkspaceParts::TabChip& chip, const Tab* tab) const = 0;
    // Adds what the export shows beyond the editor's record.
    virtual void addToExport(InvoiceExport& request, const Tab& tab) const;
    // The narrow sort choices and their names.
    virtual std::vector<Accounting::SortField> narrowSortFields() const;
    virtual QString narrowSortLabel(Accounting::SortField field) const;

    // Discards every editor; each workspace's destructor calls it first, while
    // its own releaseEditor still answers.
    void discardEditors();
    QWidget* editorOf(int position) const;
    // The tab holding the saved invoice with the tag (its tab's or its
    // record's), or -1.
    int positionOfRecord(const QString& recordTag) const;
    QColor accent() const;
    void redraw();
    void buildAppBar();
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    Accounting::AccInvoiceList* m_invoices = nullptr;
    PageSlider* m_pages = nullptr;

  private:
    int positionOf(const Tab* tab) const;
    void addTab(std::unique_ptr<Tab> tab);
    // Makes the index current and shows its page without a slide.
    void jumpToTab(int index);
    void arriveOnPlaceholder();
    void discardEditor(Tab& tab);
    QWidget* buildTabChip(int index);
    void onLeaveRequested(Tab* tab, bool discarded);
    void onTitleChanged(Tab* tab, const QString& name);
    void onExportPdf(Tab* tab);
    void closePage();
    // Takes the narrow or the wide app bar and list page for the window's width.
    void applyLayout();
    void redrawPhone();

    QString m_mode;
    Look m_look;
    std::vector<std::unique_ptr<Tab>> m_tabs;
    int m_index = 0;
    bool m_leaving = false;
    bool m_closing = false;
    QWidget* m_column = nullptr;
    QWidget* m_wideBar = nullptr;
    QHBoxLayout* m_barLayout = nullptr;
    QToolButton* m_back = nullptr;
    QWidget* m_strip = nullptr;
    QScrollArea* m_stripScroll = nullptr;
    int m_stripValue = 0;
    int m_stripTabs = 0;
    bool m_stripAtEnd = true;
    QWidget* m_listPage = nullptr;
    QWidget* m_placeholder = nullptr;
    std::unique_ptr<FactorListPhoneLayout> m_phone;
    PhoneTabScroll m_phoneTabScroll;
    bool m_narrow = false;
    QPointer<QWidget> m_phoneBar;
    QPointer<QWidget> m_phoneBody;
};
