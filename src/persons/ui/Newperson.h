// The person form: makes a person or edits one (names, group, number,
// opening balance, contact lines, addresses and bank accounts) under a live
// preview card. The invoice's person field and the persons list open it; it
// closes itself after a stored save or a delete, and callers read the list
// again.
#pragma once

#include "core/OpenedRecord.h"

#include "container/Json.h"
#include "persons/PersonRecord.h"
#include "widgets/UnsavedWork.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TextBlock;

class Newperson final : public QWidget, public UnsavedWork {
    Q_OBJECT
  public:
    // Without a record the form makes a new person.
    explicit Newperson(std::optional<Json> editData = std::nullopt, QWidget* parent = nullptr);
    ~Newperson() override;

    bool isEditing() const { return editData.has_value(); }
    PersonRecord::IdStatus idStatus() const { return m_idStatus; }
    QString groupKey() const { return m_group; }

    // One line of a contact or address list.
    struct _Entry {
        QWidget* row = nullptr;
        TextBlock* label = nullptr;
        QLineEdit* line = nullptr;      // one-line lists
        QPlainTextEdit* lines = nullptr; // addresses
        QString text() const;
        QWidget* field() const;
    };
    // One bank-account card: "BankName", "AccountNumber", "CardNumber", "Sheba".
    struct _BankEntry {
        QWidget* card = nullptr;
        TextBlock* title = nullptr;
        std::array<QLineEdit*, 4> fields{};
    };
    enum ListKind { mobiles, phones, emails, postalCodes, addresses, kListCount };

    const QList<_Entry>& entries(ListKind kind) const { return m_lists[kind].entries; }
    const QList<_BankEntry>& bankEntries() const { return m_banks; }

    // Stores the form when it is sound; closes the page once stored.
    QCoro::Task<void> _savePerson();
    // Asks, then removes the person and closes the page.
    QCoro::Task<void> _deletePerson();
    // A new group from the group menu, chosen at once.
    QCoro::Task<void> _addGroup();
    void _assignNextId();

    // The form's thirteen keys as the save would store them.
    Json formValues() const;

    // Asked before the program ends: the person while the form differs from
    // what it opened with (or last stored).
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;

    static const std::array<const char*, 4> kBankKeys;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct EntryList {
        QString key;   // the stored key, also the names' prefix
        QString label; // of each line
        char32_t icon = 0;
        QString addLabel;
        bool ltr = true;
        int maxLines = 1;
        QList<_Entry> entries;
        QVBoxLayout* rows = nullptr;
        QPushButton* add = nullptr;
    };

    QWidget* _preview();
    QWidget* identitySection();
    QWidget* balanceSection();
    QWidget* _contactSection();
    QWidget* _addressSection();
    QWidget* _bankSection();
    QWidget* bottomBar();
    QWidget* _entryList(ListKind kind);
    _Entry& _addEntry(ListKind kind, const QString& text);
    void _removeEntry(ListKind kind, int position);
    void relabel(ListKind kind);
    _BankEntry& addBank(const Json& account);
    void removeBank(int position);
    void relabelBanks();
    void rebuildGroupMenu();
    void _populateFromEditData();
    void _onIdChanged();
    void _refresh();
    void setSide(bool creditor);
    // The amount the form stores, before the side's sign.
    double amount() const;
    // Gives the widget the focus after `delayMs` unless the page has gone.
    void focusLater(QWidget* target, int delayMs = 0);
    bool stillShown() const;
    void close();

    // The form's values that tell an edit, without a number given by the
    // form itself (it follows the list).
    Json comparableValues() const;

    std::optional<Json> editData;
    // What the form held when it opened or last stored.
    Json m_baseline;
    // The person as stored when the form opened or last saved.
    OpenedRecord m_opened;
    std::optional<long long> m_numberWhenOpened;
    PersonRecord::IdStatus m_idStatus = PersonRecord::IdStatus::automatic;
    bool m_creditor = false;
    QString m_unit = QStringLiteral("IRT");
    QString m_group;
    bool m_submitted = false;
    bool m_saving = false;
    bool m_parentShown = false;
    // The amount as opened and its text: saved exactly while untouched.
    std::optional<double> m_storedAmount;
    QString m_openedAmountText;
    bool m_buildingGroups = false;
    // The number field's colour and icon as last styled: a keystroke that
    // keeps the number's status restyles nothing.
    QColor m_idStyled;
    std::optional<bool> m_idIconTaken;
    QColor m_idIconColour;
    QColor m_amountStyled;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_family = nullptr;
    QLineEdit* m_parent = nullptr;
    QWidget* m_parentRow = nullptr;
    QPushButton* m_addParent = nullptr;
    TextBlock* m_nameError = nullptr;
    QComboBox* m_groupMenu = nullptr;
    QLineEdit* m_id = nullptr;
    TextBlock* m_idLine = nullptr;
    QPushButton* m_debtor = nullptr;
    QPushButton* m_creditorButton = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_unitMenu = nullptr;
    TextBlock* m_words = nullptr;
    QPushButton* m_save = nullptr;
    std::array<EntryList, kListCount> m_lists;
    QList<_BankEntry> m_banks;
    QVBoxLayout* m_bankRows = nullptr;
    QBoxLayout* m_columns = nullptr;
    QWidget* m_column = nullptr;

    // The preview card's parts.
    QWidget* m_avatar = nullptr;
    TextBlock* m_previewName = nullptr;
    TextBlock* m_previewGroup = nullptr;
    TextBlock* m_previewId = nullptr;
    TextBlock* m_previewAmount = nullptr;
    TextBlock* m_previewSide = nullptr;
};
