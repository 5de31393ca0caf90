// The record-payment dialog of the tax page: the VAT balance to date, the
// amount (proposed in the chosen account's own money unit), the paying bank
// account or cash box, the date, what the payment is for and a note. It only
// asks; the page records what it answers.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountSearchMenu;
class JalaliDateField;
class QLineEdit;
class QPushButton;
class TextBlock;

struct VatPaymentInputs {
    // In the report currency: positive owed, negative a credit.
    double balanceToDate = 0;
    QString reportCurrency = QStringLiteral("IRT");
    // The default "بابت دوره".
    QString period{};
    // The default date, in the stored form.
    QString date{};
    // Every bank account, then every cash box, marked with "_kind".
    Json accounts = Json::array();
};

// What "ثبت پرداخت" answers: the texts as typed, the period and note trimmed.
struct VatPaymentEntry {
    QString date;
    QString accountTag;
    QString amountText;
    QString period;
    QString note;
    // Persian and Arabic digits read, commas dropped; 0 when unreadable.
    double amount() const;
};

class VatPaymentDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 480;
    static constexpr char32_t kIcon = 0xEF63; // payments

    explicit VatPaymentDialog(VatPaymentInputs inputs, QWidget* parent = nullptr);

    // Shows the dialog over the context; the entry when "ثبت پرداخت" closed
    // it, nothing when it was cancelled or dismissed.
    static QCoro::Task<std::optional<VatPaymentEntry>> ask(QWidget* context, VatPaymentInputs inputs);

    // The VAT owed, in the account's money unit: rounded to that unit's
    // smallest amount; empty for no debt, or when no rate converts it.
    static QString proposedAmount(double balance, const QString& reportCurrency,
                                  const QString& accountCurrency);

    void chooseAccount(const QString& tag);
    const QString& accountTag() const { return m_accountTag; }
    // The chosen account's money unit ("IRT" when it names none).
    QString accountCurrency() const;
    // The user typed into the amount: an account change no longer renews it.
    bool amountTyped() const { return m_amountTyped; }
    VatPaymentEntry entry() const;
    void submit();

    QLineEdit* amountField() const { return m_amount; }
    TextBlock* currencyText() const { return m_currency; }
    TextBlock* balanceCaption() const { return m_balanceCaption; }
    TextBlock* balanceFigure() const { return m_balanceFigure; }
    AccountSearchMenu* accountMenu() const { return m_accountMenu; }
    JalaliDateField* dateField() const { return m_dateField; }
    QLineEdit* periodField() const { return m_period; }
    QLineEdit* noteField() const { return m_note; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* submitButton() const { return m_submit; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::optional<Json> account(const QString& tag) const;
    void refreshCurrency();

    VatPaymentInputs m_inputs;
    QString m_accountTag;
    QString m_date;
    bool m_amountTyped = false;
    std::shared_ptr<std::optional<VatPaymentEntry>> m_answer;

    TextBlock* m_balanceCaption = nullptr;
    TextBlock* m_balanceFigure = nullptr;
    QLineEdit* m_amount = nullptr;
    TextBlock* m_currency = nullptr;
    AccountSearchMenu* m_accountMenu = nullptr;
    JalaliDateField* m_dateField = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
};
