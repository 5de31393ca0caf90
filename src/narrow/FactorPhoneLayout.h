// The narrow invoice editor: below 600 logical pixels an invoice editor draws
// itself with an app bar and menu, cards for the counterparty and the rows,
// bottom sheets to edit them, and a totals bar. It works on the host's own
// invoice controller and cells, reached only through FactorPhoneHost, so a
// window resized across the threshold keeps every edit. The host keeps this
// object (and so its state) for its whole life.
#pragma once

#include "narrow/FactorPhoneHost.h"
#include "narrow/PhoneElements.h"
#include "narrow/PhoneLayoutState.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QMenu;
class QScrollArea;
class QVBoxLayout;
class PhoneSwipeCard;

class FactorPhoneLayout final : public QObject {
    Q_OBJECT
  public:
    FactorPhoneLayout(FactorPhoneHost& host, QObject* parent = nullptr);
    ~FactorPhoneLayout() override;

    PhoneLayoutState& state() { return m_state; }
    const PhoneElements& elements() const { return m_elements; }
    QColor _accent() const;

    // --- Switch ---
    // Narrow below 600 pixels of `context`'s window; a narrow answer bumps
    // `_phoneRelayout` once the current events are done, if the page is
    // still there.
    bool isPhoneLayout(QWidget* context);

    // --- The narrow page ---
    // The page's narrow face, made once (the host gives it a parent); its
    // contents are rebuilt by redraw().
    QWidget* phoneView();
    // Rebuilds the narrow face now, keeping the focus, the caret and the
    // scroll position; open sheets follow after the relayout bump.
    void redraw();
    QWidget* appBar() const { return m_appBar; }
    QWidget* body() const { return m_body; }
    QWidget* totalsBar() const { return m_totalsBar; }
    QScrollArea* scroller() const { return m_scroll; }

    QWidget* buildPhoneAppBar();
    QWidget* buildPhoneBody();
    // An empty element of no size while the keyboard is open and no sheet is.
    QWidget* buildPhoneTotalsBar();

    // --- App bar, menu, details ---
    // The menu of the app bar, built afresh: its actions carry the values
    // "pdf", "details", "extra" and "convert" as data.
    QMenu* phoneMenu(QWidget* parent);
    QCoro::Task<void> _showPhoneDetailsSheet();
    static QString _fmtTime(const QDateTime& at);
    static QString _fmtDate(const QDateTime& at);
    static QString _fmtHourMinute(const QDateTime& at);

    // --- Body ---
    QWidget* _phoneBuyerCard();
    QCoro::Task<void> _showPhoneBuyerSheet();
    QWidget* _phoneAccountStatus();
    QWidget* _phoneConvertCard(const PhoneFactorAction& action);

    // --- Rows ---
    PhoneSwipeCard* _phoneItemCard(int index);
    QWidget* _phoneDeleteBackground(Qt::Alignment side);
    QCoro::Task<bool> _confirmPhoneDelete(QString name);
    QCoro::Task<void> _showPhoneItemSheet(int index);
    void _phoneAddItem();
    // The detail line of a row card: quantity, unit, price and discount.
    static QString rowDetailLine(double quantity, const QString& unit, double price, double discount);
    // "اتمام موجودی", or "موجودی " and the quantity, with the warehouse.
    static QString stockText(bool outOfStock, double available, const QString& warehouseName);

    // --- Totals ---
    struct BreakdownRow {
        QString label;
        double amount = 0;
        int sign = 0;
    };
    std::vector<BreakdownRow> breakdownRows() const;
    // The tone of the remaining amount: inflow at 0, outflow above, warning
    // below or when not a number.
    static QColor remainingTone(double remaining);

  Q_SIGNALS:
    // After every rebuild of the narrow face.
    void redrawn();

  private:
    QPointer<QWidget> page() const;
    void hostRedraw();

    FactorPhoneHost& m_host;
    PhoneLayoutState m_state;
    PhoneElements m_elements;
    QPointer<QWidget> m_view;
    QVBoxLayout* m_viewLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_appBar = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_totalsBar = nullptr;
    bool m_building = false;
    // The next build unfolds the breakdown with its animation.
    bool m_unfold = false;
};

// A row card that a sideways swipe takes away after asking.
class PhoneSwipeCard final : public QWidget {
    Q_OBJECT
  public:
    PhoneSwipeCard(QWidget* card, std::function<QWidget*(Qt::Alignment)> background,
                   std::function<QCoro::Task<bool>()> confirm, std::function<void()> dismissed,
                   QWidget* parent = nullptr);
    QWidget* card() const { return m_card; }
    // A swipe to the left (-1) or to the right (+1) that reached the point of
    // removal; true when the card went.
    QCoro::Task<bool> swipe(int direction);
    bool isDismissed() const { return m_dismissed; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void slideTo(int x);

    QWidget* m_card;
    QWidget* m_background = nullptr;
    std::function<QWidget*(Qt::Alignment)> m_makeBackground;
    std::function<QCoro::Task<bool>()> m_confirm;
    std::function<void()> m_onDismissed;
    int m_pressX = 0;
    int m_offset = 0;
    bool m_dragging = false;
    bool m_asking = false;
    bool m_dismissed = false;
};
