// The cheque book: every received and paid cheque under a summary of those
// still pending, with pills for the direction and the status, a search and
// a sort. A tap opens the cheque's actions; every change goes through the
// cheque engine, which reads the live record and refuses what its status
// does not allow.
#pragma once

#include "container/Json.h"
#include "vouchers/CheckEngine.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppDialogShell;
class LedgerStat;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The colour of a status: cleared inflow, bounced outflow, endorsed purple,
// void muted, anything else the cheque book's accent.
QColor checkStatusTone(const QString& status);

// One cheque; the whole card is one tap target.
class _CheckCard final : public QWidget {
    Q_OBJECT
  public:
    _CheckCard(const Json& row, const QString& statusLine, std::function<void()> onTap, bool phone,
               QWidget* parent = nullptr);
    const Json& row() const { return m_row; }
    // The due badge's text, empty when it has none.
    const QString& dueBadge() const { return m_due; }
    void tap() { if (m_onTap) m_onTap(); }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Json m_row;
    QString m_due;
    std::function<void()> m_onTap;
};

class CheckbookList final : public QWidget {
    Q_OBJECT
  public:
    explicit CheckbookList(QWidget* parent = nullptr);

    // What the actions dialog offers for the cheque's status, as keys:
    // "clear", "endorse", "void", "revertEndorse", "revertReturn", "return".
    static QStringList actionKeys(const Json& cheque);
    static QString actionLabel(const QString& key);
    // The actions dialog of the cheque: its details and its action buttons,
    // each closing it with its key.
    static AppDialogShell* actionsShell(const Json& cheque);

    // What the dialogs ask; tests answer in their place.
    struct Prompts {
        // The chosen action key ("delete" too), or nothing.
        std::function<QCoro::Task<std::optional<QString>>(Json cheque)> actions;
        // The account tag (empty: none chosen) and the date, or nothing.
        std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>(Json cheque, Json accounts)> clear;
        // The receiver's name, person tag and the date, or nothing.
        struct Endorsement {
            QString name;
            QString tag;
            QString date;
        };
        std::function<QCoro::Task<std::optional<Endorsement>>(Json cheque)> endorse;
        std::function<QCoro::Task<std::optional<QString>>(Json cheque)> returning;
        std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel, bool danger)> confirm;
    };
    Prompts prompts;

    QCoro::Task<void> _openActions(Json cheque);
    QCoro::Task<void> _runAction(QString key, Json cheque);
    QCoro::Task<void> _newCheck(QString kind);
    // Received or paid, asked before a new cheque on narrow windows.
    void _pickNewCheckKind();
    QPushButton* floatingButton() const { return m_fab; }

    void setDirectionFilter(const QString& key);
    void setStatusFilter(const QString& key);
    void setQuery(const QString& query);
    void setSortBy(const QString& key);
    QList<_CheckCard*> cards() const { return m_cards; }
    QList<LedgerStat*> stats() const { return m_stats; }
    QPushButton* pill(const QString& group, const QString& key) const;
    void redraw();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeFab();
    QCoro::Task<void> _clearDialog(Json cheque);
    QCoro::Task<void> _endorseDialog(Json cheque);
    QCoro::Task<void> _returnDialog(Json cheque);
    void drawBar();
    QWidget* pills(const QString& group, const QList<std::pair<QString, QString>>& options, const QString& selected,
                   const std::function<int(const QString&)>& count, const std::function<QColor(const QString&)>& colour,
                   const std::function<void(const QString&)>& choose);
    void installDialogs();

    QString m_directionFilter = QStringLiteral("all");
    QString m_statusFilter = QStringLiteral("all");
    QString m_sortBy = QStringLiteral("due");
    bool m_searching = false;
    QString m_query;
    QWidget* m_bar = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_body = nullptr;
    QList<_CheckCard*> m_cards;
    QList<LedgerStat*> m_stats;
    QList<QPushButton*> m_pills;
    QPushButton* m_fab = nullptr;
};
