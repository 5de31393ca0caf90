// src/accounts/ui/ holds the accounts list, ledger, form, movement dialog and
// search menu.
//
// The list of every bank account or every cash box: totals per money unit,
// the number of accounts, and each account as a card in a grid or a row in a
// list (the setting "accountsView", shared by both kinds). An account opens
// its ledger; its menu records movements, edits or deletes it.
#pragma once

#include "accounts/AccountConfig.h"
#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class QWidget;

// The cards of the grid view: as many columns as fit, 14 apart.
class AccountGrid final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kGap = 14;
    static constexpr int kCardHeight = 206;
    static constexpr int kPitch = 344;
    static constexpr int kMaxColumns = 4;

    explicit AccountGrid(QWidget* parent = nullptr);
    void addCard(QWidget* card);
    // Columns for an available width: ⌊(W + 14) / 344⌋, between 1 and 4.
    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }
    int cardWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();
    QList<QWidget*> m_cards;
};

class AccountsList final : public QWidget {
    Q_OBJECT
  public:
    explicit AccountsList(AccountConfig config, QWidget* parent = nullptr);

    const AccountConfig& config() const { return m_config; }
    // The "Date" of the most recently created movement; empty without one.
    static QString lastMovementDate(JsonView account);
    static QString subtitle(const AccountConfig& config, JsonView account);
    bool showsRows() const;

    // Asks, then removes the account with all its movements.
    QCoro::Task<void> deleteAccount(Json account);
    void openForm(const Json* account);
    void openLedger(const Json& account);
    void openMovement(const QString& kind, const QString& tag);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    QWidget* figures(JsonView list);
    QWidget* card(JsonView account, bool asRow);

    AccountConfig m_config;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_newButton = nullptr;
    // Built for a phone's width.
    bool m_phone = false;
};
