// src/vouchers/ui/ holds the voucher form NewTransfer, the receipts and
// payments list TransfersList, and the cheque book CheckbookList with its
// action dialogs.
//
// The receipts or the payments: totals per money unit, a bar of kinds with
// their counts, a search, a sort menu and one card per voucher, which opens
// the voucher form or is marked for deletion. Marks follow the vouchers
// (by their tag), never the places on the screen, so a filter change or a
// reload never moves them to another voucher.
#pragma once

#include "vouchers/VoucherList.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class LedgerStat;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TextBlock;

// The kinds' pills with their counts; a tap chooses the kind.
class _TypeFilterBar final : public QWidget {
    Q_OBJECT
  public:
    _TypeFilterBar(const QString& current, const std::vector<_VoucherViewModel>& all, const QColor& tone,
                   std::function<void(QString)> onChange, QWidget* parent = nullptr);
    static int _count(const std::vector<_VoucherViewModel>& all, const QString& key) {
        return VoucherList::count(all, key);
    }
    QPushButton* pill(const QString& key) const;
};

// One voucher: its person, kind, amount and details; a tap, a long press and
// (outside selection) a delete button.
class _VoucherCard final : public QWidget {
    Q_OBJECT
  public:
    struct Actions {
        std::function<void()> tap{};
        std::function<void()> longPress{};
        std::function<void()> remove{};
    };
    _VoucherCard(const _VoucherViewModel& voucher, bool selected, bool selecting, const QColor& tone, bool phone,
                 Actions actions, QWidget* parent = nullptr);
    const _VoucherViewModel& voucher() const { return m_voucher; }
    bool isSelected() const { return m_selected; }
    void tap() { if (m_actions.tap) m_actions.tap(); }
    void longPress() { if (m_actions.longPress) m_actions.longPress(); }
    QPushButton* deleteButton() const { return m_delete; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    _VoucherViewModel m_voucher;
    bool m_selected;
    QColor m_tone;
    Actions m_actions;
    QPushButton* m_delete = nullptr;
    qint64 m_pressedAt = -1;
};

class TransfersList final : public QWidget {
    Q_OBJECT
  public:
    explicit TransfersList(QString direction, QWidget* parent = nullptr);

    const QString& direction() const { return m_direction; }
    bool isReceipt() const { return m_direction != QLatin1String("Payment"); }
    // The views of every voucher of the direction, in list order.
    std::vector<_VoucherViewModel> _allVouchers() const;
    std::vector<_VoucherViewModel> _filteredVouchers() const;

    void setTypeFilter(const QString& key);
    void setQuery(const QString& query);
    void setSortBy(const QString& key);
    void setSearching(bool on);
    const QString& typeFilter() const { return m_typeFilter; }
    const QString& sortBy() const { return m_sortBy; }
    bool selecting() const { return m_selecting; }
    const QSet<QString>& selected() const { return m_selected; }
    QString title() const;
    QList<_VoucherCard*> cards() const;
    QList<LedgerStat*> stats() const;
    _TypeFilterBar* filterBar() const { return m_filterBar; }

    void _toggleSelect(const QString& voucherTag);
    void _exitSelection();
    void _selectAllToggle();
    QCoro::Task<void> _deleteVoucher(_VoucherViewModel voucher, bool confirm = true);
    QCoro::Task<void> _deleteSelected();
    QCoro::Task<void> _openVoucherForm(std::optional<_VoucherViewModel> editData = std::nullopt);

    // Asks the user; tests answer in its place.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirmer;

    void redraw();
    QPushButton* floatingButton() const { return m_fab; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeFab();
    QString permission() const;
    void drawBar();
    QWidget* summary(const std::vector<_VoucherViewModel>& all);

    QString m_direction;
    QString m_typeFilter = QStringLiteral("All");
    QString m_query;
    QString m_sortBy = QStringLiteral("date");
    bool m_searching = false;
    bool m_selecting = false;
    QSet<QString> m_selected;

    QWidget* m_bar = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_body = nullptr;
    _TypeFilterBar* m_filterBar = nullptr;
    // What the last redraw drew (the earlier widgets go later).
    QList<_VoucherCard*> m_cards;
    QList<LedgerStat*> m_stats;
    QPushButton* m_fab = nullptr;
};
