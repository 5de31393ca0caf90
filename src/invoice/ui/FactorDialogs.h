// The dialogs an invoice editor opens over an invoice: one payment voucher,
// the VAT switch and rate, and the invoice discount. Cancelling any of them
// leaves the invoice as it was.
#pragma once

#include "invoice/ReceiptEntry.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountSearchMenu;
class InvoiceController;
class JalaliDateField;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class SwitchToggle;

// ---- Voucher ----

struct FactorVoucherAnswer {
    bool deleted = false;
    QString voucherType{};
    QString date{};
    QString price{}; // as typed, separators kept
    QString fromBank{};
    QString bank{};
    QString id{};
    QString note{};
    QString accountTag{}; // empty: no bank account or cash box chosen
    static FactorVoucherAnswer deleteAnswer() {
        FactorVoucherAnswer answer;
        answer.deleted = true;
        return answer;
    }
    bool operator==(const FactorVoucherAnswer&) const = default;
};

struct FactorVoucherInputs {
    QColor accent;
    QString defaultDate;
    std::optional<ReceiptEntry> entry; // none: a new voucher
    QString moneyUnit;
    bool receives = true;
    bool withNote = false;
    // The voucher form's optional choice of the bank account or cash box the
    // money went through (of the invoice's money unit), starting at
    // `accountTag`. Invoices without accounting document offer none.
    bool offersAccount = false;
    QString accountTag{};
};

// The voucher dialog's content; the show function frames it.
class FactorVoucherDialog final : public QWidget {
    Q_OBJECT
  public:
    static const QStringList& kinds(); // "Cash", "POS", "Transfer", "Check"
    static QString kindLabel(const QString& kind);
    static QColor payTone(const QString& kind, bool dark);

    explicit FactorVoucherDialog(FactorVoucherInputs inputs, QWidget* parent = nullptr);

    QString type() const { return m_type; }
    QString date() const { return m_date; }
    double amount() const;
    // "مبلغ را وارد کنید." once a submit was refused and the amount is still not above 0.
    QString shownProblem() const;
    QString what() const;
    bool editing() const { return m_inputs.entry.has_value(); }
    QColor accent() const { return m_inputs.accent; }

    QWidget* kindGroup() const { return m_kindGroup; }
    QList<QAbstractButton*> kindChips() const { return m_chips; }
    QLineEdit* priceField() const { return m_price; }
    QLabel* amountWords() const { return m_words; }
    JalaliDateField* dateField() const { return m_dateField; }
    QLineEdit* fromBankField() const { return m_fromBank; }
    QLineEdit* bankField() const { return m_bank; }
    QLineEdit* idField() const { return m_id; }
    QLineEdit* noteField() const { return m_note; }
    // Shown while the kind has accounts to offer; nullptr when none is offered.
    AccountSearchMenu* accountPicker() const { return m_account; }
    QWidget* accountRow() const { return m_accountRow; }
    QLabel* accountCaption() const { return m_accountCaption; }
    const QString& accountTag() const { return m_accountTag; }
    void chooseAccount(const QString& tag);
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }
    QString title() const;
    QString subtitle() const;

    void stepType(int step);
    void setType(const QString& kind);
    void submit();
    QCoro::Task<void> deleteVoucher();
    // Where the answer goes when the dialog closes with one.
    std::shared_ptr<std::optional<FactorVoucherAnswer>> answer = std::make_shared<std::optional<FactorVoucherAnswer>>();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    // The accounts the kind offers, of the invoice's money unit.
    Json offeredAccounts() const;

    FactorVoucherInputs m_inputs;
    QString m_type;
    QString m_date;
    QString m_accountTag;
    bool m_attempted = false;
    QWidget* m_kindGroup;
    QList<QAbstractButton*> m_chips;
    QLineEdit* m_price;
    QLabel* m_words;
    JalaliDateField* m_dateField;
    QLabel* m_dateLabel;
    QWidget* m_bankRow;
    QLineEdit* m_fromBank;
    QLineEdit* m_bank;
    QLineEdit* m_id;
    QLabel* m_idLabel;
    QWidget* m_accountRow = nullptr;
    QLabel* m_accountCaption = nullptr;
    AccountSearchMenu* m_account = nullptr;
    QLineEdit* m_note;
    QLabel* m_problem;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_submit;
};

// The framed dialog, for showing and for pictures.
QWidget* factorVoucherShell(FactorVoucherDialog* content);
QCoro::Task<std::optional<FactorVoucherAnswer>> showFactorVoucherDialog(QWidget* context, QColor accent,
                                                                        QString defaultDate,
                                                                        std::optional<ReceiptEntry> entry,
                                                                        QString moneyUnit, bool receives,
                                                                        bool withNote = false);
QCoro::Task<std::optional<FactorVoucherAnswer>> showFactorVoucherDialog(QWidget* context, FactorVoucherInputs inputs);

// ---- VAT ----

// "ارزش افزوده ۱۰٪" style label while VAT is on, "مالیات" while off.
QString factorVatLabel(const InvoiceController& controller);

class FactorVatDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kQuickRates[] = {10, 9};
    FactorVatDialog(InvoiceController& controller, QColor accent, QWidget* parent = nullptr);

    bool enabled() const { return m_enabled; }
    double rate() const { return m_rate; }
    SwitchToggle* switchToggle() const { return m_switch; }
    QLineEdit* rateField() const { return m_rateField; }
    QList<QAbstractButton*> rateChips() const { return m_chips; }
    QWidget* rateRow() const { return m_rateRow; }
    // The preview's lines: taxable amount, VAT label and amount, total.
    QString taxableText() const;
    QString vatLabelText() const;
    QString vatText() const;
    QString totalText() const;
    QLabel* expencesNote() const { return m_expencesNote; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    void setEnabledSwitch(bool on);
    void chooseRate(double rate);
    QColor accent() const { return m_accent; }
    // The switch and rate chosen by "ثبت".
    std::shared_ptr<std::optional<std::pair<bool, double>>> choice =
        std::make_shared<std::optional<std::pair<bool, double>>>();

  private:
    void refresh();
    InvoiceController& m_controller;
    QColor m_accent;
    bool m_enabled = true;
    double m_rate = 0;
    SwitchToggle* m_switch;
    QWidget* m_rateRow;
    QLineEdit* m_rateField;
    QList<QAbstractButton*> m_chips;
    QLabel* m_taxable;
    QLabel* m_vatLabel;
    QLabel* m_vat;
    QLabel* m_total;
    QLabel* m_expencesNote;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

QWidget* factorVatShell(FactorVatDialog* content);
QCoro::Task<bool> showFactorVatDialog(QWidget* context, InvoiceController& controller, QColor accent);

// ---- Invoice discount ----

class FactorDiscountDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kQuickPercents[] = {5, 10, 15, 20};
    FactorDiscountDialog(InvoiceController& controller, QColor accent, QWidget* parent = nullptr);

    double base() const { return m_base; }
    double amount() const { return m_amount; }
    double percentOf(double x) const;
    void setPercent(double p);
    QLineEdit* percentField() const { return m_percent; }
    QLineEdit* amountField() const { return m_amountField; }
    QList<QAbstractButton*> percentChips() const { return m_chips; }
    QString baseText() const;
    QString afterText() const;
    QLabel* afterLabel() const { return m_after; }
    // Why "ثبت" is refused now; empty when it is not.
    QString refusal() const;
    QLabel* refusalLabel() const { return m_refusal; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QColor accent() const { return m_accent; }
    void confirm();
    // The discount chosen ("ثبت" or "حذف تخفیف").
    std::shared_ptr<std::optional<double>> choice = std::make_shared<std::optional<double>>();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    InvoiceController& m_controller;
    QColor m_accent;
    double m_base = 0;
    double m_amount = 0;
    double m_typedPercent = 0;
    QLineEdit* m_percent;
    QLineEdit* m_amountField;
    QList<QAbstractButton*> m_chips;
    QLabel* m_baseLabel;
    QLabel* m_after;
    QLabel* m_refusal;
    QPushButton* m_remove = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

QWidget* factorDiscountShell(FactorDiscountDialog* content);
QCoro::Task<bool> showFactorDiscountDialog(QWidget* context, InvoiceController& controller, QColor accent);
