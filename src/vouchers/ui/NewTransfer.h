// The form that enters one receipt or payment, or edits or deletes one:
// the person, the kind, the amount (kept as typed), the date, the bank or
// cash box the money went through and a note. Saving stores the record, its
// account movement and, for a voucher of an invoice, the invoice's copy and
// amounts, all in one group; a failure leaves the form open with the reason.
#pragma once

#include "core/OpenedRecord.h"

#include "container/Json.h"
#include "invoice/InvoiceManager.h"
#include "vouchers/VoucherList.h"
#include "vouchers/VoucherRecords.h"
#include "widgets/UnsavedWork.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountSearchMenu;
class JalaliDateField;
class PersonSearchField;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TextBlock;

class NewTransfer final : public QWidget, public UnsavedWork {
    Q_OBJECT
  public:
    NewTransfer(QString type, std::optional<_VoucherViewModel> editData = std::nullopt,
                QString presetVoucherType = QString(), QWidget* parent = nullptr);
    ~NewTransfer() override;

    // Fields are named "person", "amount", "bank", "fromBank", "number", "note".
    QLineEdit* field(const QString& name) const { return m_fields.value(name); }
    JalaliDateField* dateField() const { return m_date; }
    PersonSearchField* personField() const { return m_personField; }
    QPushButton* kindButton(const QString& kind) const { return m_kindButtons.value(kind); }
    AccountSearchMenu* accountPicker() const { return m_accountMenu; }
    QComboBox* unitChoice() const { return m_unit; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    bool isSaving() const { return m_saving; }
    const QString& voucherType() const { return m_voucherType; }
    const QString& accountTag() const { return m_accountTag; }
    const QString& moneyUnit() const { return m_moneyUnit; }
    // The error under a section ("person", "kind", "details"), or empty.
    QString sectionError(const QString& section) const;

    void _chooseType(const QString& kind);
    void chooseAccount(const QString& tag);
    void choosePerson(const Json& person);

    QString _personName() const;
    QString _personTag() const;
    double _amount() const;
    std::optional<QString> _accountError() const;

    // The sections stand in two columns from this width on.
    static constexpr int kTwoColumnsFrom = 1000;
    bool twoColumns() const;

    QCoro::Task<void> _saveVoucher();
    // Asked before the program ends: the voucher while the form differs from
    // what it opened with.
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;
    QCoro::Task<void> _deleteReceipt();

    // Asks before the deletion; tests answer in its place.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirmer;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* section(char32_t icon, const QString& title, const QString& subtitle, const QString& key,
                     QVBoxLayout*& body);
    void rebuildDetails();
    void refresh();
    void close();
    QString permission() const;
    Vouchers::VoucherFields collect() const;
    // What the form holds, in a form that compares; the number is left out
    // (a new voucher's follows the list).
    QStringList comparableFields() const;
    QStringList m_baseline;

    QString m_type;
    std::optional<_VoucherViewModel> m_edit;
    // The voucher as stored when the form opened.
    OpenedRecord m_opened;
    QString m_preset;
    QString m_voucherType;
    QString m_accountTag;
    QString m_moneyUnit = QStringLiteral("IRT");
    QString m_editingTag;
    QString m_initialPersonTag;
    QString m_initialPersonName;
    std::optional<Json> m_pickedPerson;
    bool m_submitted = false;
    bool m_saving = false;
    std::unique_ptr<InvoiceManager> m_invoiceManager;
    bool m_managerLoaded = false;

    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QPushButton*> m_kindButtons;
    QHash<QString, TextBlock*> m_errors;
    QHash<QString, QWidget*> m_sections;
    JalaliDateField* m_date = nullptr;
    PersonSearchField* m_personField = nullptr;
    AccountSearchMenu* m_accountMenu = nullptr;
    QComboBox* m_unit = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QVBoxLayout* m_details = nullptr;
    QBoxLayout* m_pair = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_detailsExtra = nullptr;
    TextBlock* m_headline = nullptr;
    TextBlock* m_badge = nullptr;
    TextBlock* m_figure = nullptr;
    TextBlock* m_words = nullptr;
    TextBlock* m_unitName = nullptr;
};
