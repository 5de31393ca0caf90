// The drop-down of the movement dialog that chooses one bank account or cash
// box: every bank under "بانک‌ها", then every cash box under "صندوق‌ها", each
// with its balance; the account on the other side of a transfer is listed
// but cannot be chosen.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;

class AccountPicker final : public QWidget {
    Q_OBJECT
  public:
    static constexpr char32_t kBankIcon = 0xE84F;
    static constexpr char32_t kCashIcon = 0xE2EB;

    AccountPicker(const QString& label, std::function<void(const QString&)> onChange, QWidget* parent = nullptr);

    // Rebuilds the items from the two lists; the chosen tag shows when an
    // account has it, else the hint.
    void refresh(const QString& selectedTag, const QString& excludedTag);

    QComboBox* combo() const { return m_combo; }
    // The tag shown, or empty.
    QString selectedTag() const;

  private:
    QComboBox* m_combo;
    std::function<void(const QString&)> m_onChange;
};
