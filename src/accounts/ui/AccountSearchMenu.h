// A searchable choice of one bank account or cash box for the forms that pay
// or receive money. Typing narrows the entries to those whose whole label
// (name, kind, balance, money unit) holds the text, case ignored. The caller
// redraws it with update(); typed text goes only when the number of offered
// accounts or the selected tag changed.
#pragma once

#include "container/Json.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

struct AccountSearchMenuOptions {
    QString hint{};
    std::function<void(const QString& tag)> onSelected{};
    QColor accent{};
};

class AccountSearchMenu final : public QWidget {
    Q_OBJECT
  public:
    using Options = AccountSearchMenuOptions;
    static constexpr int kDefaultWidth = 320;
    static constexpr int kMenuHeight = 320;

    // `accounts` carry "_kind" ("bank" for a bank account, anything else a
    // cash box), as AccountConfig::allAccounts gives them.
    AccountSearchMenu(Json accounts, QString selectedTag, Options options, QWidget* parent = nullptr);

    // The calling form redrew with these accounts and this selection.
    void update(Json accounts, QString selectedTag);

    // Name, " (", kind, ") • ", balance, " ", money unit.
    static QString entryLabel(const Json& account);
    // "acct-", the number of accounts, "-", the selected tag.
    QString key() const;
    QStringList entries() const { return m_labels; }
    // The entries the typed text leaves.
    QStringList shownEntries() const;
    QLineEdit* field() const { return m_field; }
    QCompleter* completer() const { return m_completer; }

    QSize sizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    // Opens the list with what the typed text leaves (all when none).
    void offer();
    void choose(const QString& label);

    Json m_accounts;
    QString m_selected;
    Options m_options;
    QStringList m_labels;
    QStringList m_tags;
    QLineEdit* m_field = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
};
