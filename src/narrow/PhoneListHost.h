// What the narrow invoice list asks of the invoice workspace that shows it.
// The layout copies nothing: it reads these members again at every redraw
// and calls back for every action, so a window resized across the narrow
// threshold keeps the workspace's own tabs, search, sort and range.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

// One open invoice tab, as the host keeps it.
struct PhoneListTab {
    QString title;             // "#12  name", or the new-tab title until renamed
    std::optional<QString> id; // the record's "ID"; none when it has no such key
    bool isNew = false;        // never saved
    bool hasUnsaved = false;
};

// One chip of the filter sheet; the host makes it afresh from its own state.
struct PhoneChoice {
    QString label;
    bool selected = false;
    std::function<void()> onTap;
    std::optional<char32_t> icon{}; // drawn after the label
};

// The host's shown invoices: positions into its shared saved list, which
// this keeps alive, so no record is copied.
class PhoneRecordList {
  public:
    PhoneRecordList() = default;
    PhoneRecordList(JsonHold records, std::vector<std::size_t> positions)
        : m_records(std::move(records)), m_positions(std::move(positions)) {}
    PhoneRecordList(std::shared_ptr<const Json> records, std::vector<std::size_t> positions)
        : PhoneRecordList(JsonHold(std::move(records)), std::move(positions)) {}

    std::size_t size() const { return m_positions.size(); }
    bool empty() const { return m_positions.empty(); }
    // Lives no longer than this list (or a copy of it).
    JsonView operator[](std::size_t row) const { return m_records[m_positions[row]]; }
    std::vector<JsonView> views() const {
        std::vector<JsonView> out;
        out.reserve(m_positions.size());
        for (std::size_t row = 0; row < m_positions.size(); ++row)
            out.push_back((*this)[row]);
        return out;
    }

  private:
    JsonHold m_records;
    std::vector<std::size_t> m_positions;
};

// The chip strip's sideways position, kept by the host so the wide and the
// narrow strip stand where the other left off.
struct PhoneTabScroll {
    int offset = 0;       // from the strip's leading (right) end
    bool atFarEnd = true; // rests at the newest chips until the user scrolls
};

class PhoneListHost {
  public:
    virtual ~PhoneListHost() = default;

    // --- Tabs: 0 is the list, i the i-th entry of phoneTabs() ---
    virtual std::vector<PhoneListTab> phoneTabs() const = 0;
    virtual int phoneTabIndex() const = 0;
    virtual void phoneGoToTab(int index) = 0;
    // Position: 0-based in phoneTabs(); the host asks first when unsaved.
    virtual void phoneCloseTab(int position) = 0;
    virtual QString phoneListName() const = 0;
    virtual QString phoneNewTabTitle() const = 0;
    virtual void phoneNewFactor() = 0;
    virtual void phoneBack() = 0;
    virtual PhoneTabScroll& phoneTabScroll() = 0;

    // --- The list ---
    // After the host's search and range, in its order.
    virtual PhoneRecordList phoneFilteredList() const = 0;
    // Records are the host's own, from phoneFilteredList().
    virtual void phoneOpenFactor(JsonView record) = 0;
    virtual void phoneDeleteFactor(JsonView record) = 0;
    virtual std::vector<PhoneChoice> phoneSortChoices() = 0;
    virtual std::vector<PhoneChoice> phoneRangeChoices() = 0;
    virtual QString phoneListMode() const = 0;
    virtual bool phoneListReceiveSide() const = 0;
    // False when the invoices carry no payments (pre-invoices).
    virtual bool phoneListTakesMoney() const { return true; }
    // A new element shown above the search row, owned by the caller; none by default.
    virtual QWidget* phoneListNote() { return nullptr; }
    // The host's search field: its text is the search. The narrow field
    // writes into it and follows it.
    virtual QLineEdit* phoneSearchCtrl() const = 0;
    virtual QString phoneSearchQuery() const = 0;
    virtual bool phoneRangeIsAll() const = 0;
    virtual bool phoneSortIsDefault() const = 0;
};
