// The invoice workspace on a narrow window: an app bar whose chip strip
// stands in for the tab bar, and the list page of saved invoices with its
// search row, filter sheet, summary strip per money unit and one card per
// invoice. It keeps no state of its own: everything comes from the host's
// members (PhoneListHost) and every action calls back into the host.
#pragma once

#include "narrow/PhoneListHost.h"
#include "storage/Jalali.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QAction;
class QAbstractButton;
class QKeyEvent;
class QMouseEvent;

// Which colour of the theme's tones a text takes.
enum class PhoneTone { plain, muted, accent, inflow, outflow, warning };

struct PhoneFigure {
    QString caption;
    QString value;
    PhoneTone tone = PhoneTone::plain;
};

// The summary strip's texts: the head line, then one row of figures per money unit.
struct PhoneSummary {
    QString head;
    std::vector<std::vector<PhoneFigure>> rows;
};

// The texts of one invoice card.
struct PhoneCardLines {
    QString badge;
    QString name; // "بدون نام" when the record has none
    bool nameMissing = false;
    QString date;
    QString amount;
    QString unit;
    QString payment; // empty when the list takes no money
    PhoneTone paymentTone = PhoneTone::plain;
};

class PhoneListBody;
class PhoneFilterSheet;

class FactorListPhoneLayout {
  public:
    // `page`: the host's page, over which the filter sheet opens.
    FactorListPhoneLayout(PhoneListHost& host, QWidget* page);
    ~FactorListPhoneLayout();
    FactorListPhoneLayout(const FactorListPhoneLayout&) = delete;
    FactorListPhoneLayout& operator=(const FactorListPhoneLayout&) = delete;

    // A new app bar, 50 pixels high, read from the host now.
    QWidget* buildPhoneListAppBar();
    // A new list page; the layout redraws it at each redraw().
    QWidget* buildPhoneListBody();
    // Reads the host again into the list page built last.
    void redraw();
    PhoneListBody* body() const { return m_body; }

    void _showPhoneFilterSheet();
    PhoneFilterSheet* filterSheet() const { return m_sheet; }

    PhoneListHost& host() const { return m_host; }
    QColor _accent() const;

    static QString _phoneTabLabel(const PhoneListTab& tab, const QString& newTabTitle);
    static PhoneSummary _phoneSummaryStrip(const PhoneRecordList& list, bool receiveSide, bool takesMoney);
    static PhoneCardLines _phoneCard(JsonView record, bool takesMoney);
    static QString _fmtDate(const JalaliDate& date);
    static QColor toneColour(PhoneTone tone, const QColor& accent);

  private:
    PhoneListHost& m_host;
    QPointer<QWidget> m_page;
    QPointer<PhoneListBody> m_body;
    QPointer<PhoneFilterSheet> m_sheet;
};

// The list page: note, search row, summary strip and the cards.
class PhoneListBody final : public QWidget {
    Q_OBJECT
  public:
    explicit PhoneListBody(FactorListPhoneLayout& layout);

    void redraw();

    QLineEdit* searchField() const { return m_search; }
    QAction* clearAction() const { return m_clear; }
    QToolButton* filterButton() const { return m_filter; }
    // The small dot on the filter button: shown while the sort or range is not the initial one.
    bool filterDotShown() const { return m_filterDot; }
    QWidget* summaryStrip() const { return m_summary; }
    QListView* cards() const { return m_cards; }
    QLabel* emptyLabel() const { return m_empty; }
    QTimer* holdTimer() const { return m_hold; }
    // The card of the shown row, in the card view's coordinates.
    QRect cardRect(int row) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followHostField();
    void restyle();
    void buildSummary();

    FactorListPhoneLayout& m_layout;
    PhoneRecordList m_records;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_note = nullptr;
    QLineEdit* m_search = nullptr;
    QPointer<QLineEdit> m_hostField;
    QAction* m_clear = nullptr;
    QAction* m_searchIcon = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QToolButton* m_filter = nullptr;
    bool m_filterDot = false;
    QWidget* m_summary = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_cards = nullptr;
    class CardModel* m_model = nullptr;
    QWidget* m_emptyPage = nullptr;
    QLabel* m_empty = nullptr;
    QTimer* m_hold = nullptr;
    int m_pressedRow = -1;
    bool m_held = false;
};

// The sort and date-range sheet: a modal sheet over the page, from its bottom.
class PhoneFilterSheet final : public QWidget {
    Q_OBJECT
  public:
    PhoneFilterSheet(FactorListPhoneLayout& layout, QWidget* page);

    // Asks the host for both choice lists again.
    void redraw();
    // The chips as shown: sort chips first, then the range chips.
    const QList<QAbstractButton*>& chips() const { return m_chips; }
    QWidget* panel() const { return m_panel; }
    void dismiss();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();

    FactorListPhoneLayout& m_layout;
    QWidget* m_panel = nullptr;
    QWidget* m_handle = nullptr;
    QWidget* m_content = nullptr;
    QList<QAbstractButton*> m_chips;
    int m_dragFrom = -1;
};
