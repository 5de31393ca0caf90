// One account's page: its details and balance now, buttons for a deposit, a
// withdrawal or a transfer, the totals, and every movement newest first with
// the balance after it and the opening balance last. Hand-entered movements
// and transfers can be deleted here; what a document posted is locked.
#pragma once

#include "accounts/AccountConfig.h"
#include "container/Json.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class QHBoxLayout;

class AccountLedger final : public QWidget {
    Q_OBJECT
  public:
    AccountLedger(AccountConfig config, QString tag, QWidget* parent = nullptr);

    struct Kind {
        QString label;
        char32_t icon = 0;
        QColor tone;
    };
    // The label, icon and tone of a movement's "Type".
    static Kind kindOf(const Json& movement, bool dark);
    // "—" below 1, else the local date in the Jalali calendar.
    static QString jalali(qint64 millis);
    // Locked: posted by a document (a reference that is not a transfer's).
    static bool isLocked(const Json& movement);

    // The movements in display order (newest created first), each with
    // "_after", the exact running balance after it.
    std::vector<Json> rows() const;

    QCoro::Task<void> deleteMovement(Json movement);

  private:
    std::optional<Json> account() const;
    void rebuild();
    QWidget* hero(const Json& account, double balance);
    QWidget* table(const Json& account, const std::vector<Json>& rows, double opening);

    AccountConfig m_config;
    QString m_tag;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_bar = nullptr;
    QWidget* m_edit = nullptr;
    class TextBlock* m_title = nullptr;
};
