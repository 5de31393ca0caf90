// The expense form: what the expense was for (a category and an item of the
// catalogue, both addable on the spot), how much and from which bank account
// or cash box, its date and a note, with a live preview. A new expense or a
// stored one (any writer's) is saved with its payment moved as one unit.
#pragma once

#include "core/OpenedRecord.h"

#include "container/Json.h"
#include "expenses/ExpenceRecords.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AccentFormTheme;
class AccountSearchMenu;
class FormColumns;
class HoldToCancelButton;
class JalaliDateField;
class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TextBlock;

class NewExpence final : public QWidget {
    Q_OBJECT
  public:
    // The menus' entry that adds a category or an item; never stored.
    static inline const QString kAddValue = QStringLiteral("__add__");
    // Two columns from this width of the body on.
    static constexpr int kTwoColumnsFrom = 1000;

    explicit NewExpence(std::optional<Json> editData = std::nullopt, QWidget* parent = nullptr);

    QComboBox* categoryMenu() const { return m_categoryMenu; }
    QComboBox* itemMenu() const { return m_itemMenu; }
    AccountSearchMenu* accountMenu() const { return m_accountMenu; }
    QLineEdit* amountField() const { return m_amount; }
    QPlainTextEdit* noteField() const { return m_note; }
    JalaliDateField* dateField() const { return m_date; }
    QPushButton* saveButton() const { return m_save; }
    HoldToCancelButton* cancelButton() const { return m_cancel; }
    QAbstractButton* deleteButton() const { return m_delete; }
    bool isSaving() const { return m_saving; }
    bool twoColumns() const { return m_twoColumns; }

    const QString& categoryTag() const { return m_categoryTag; }
    const QString& itemTag() const { return m_itemTag; }
    const QString& sourceTag() const { return m_sourceTag; }
    const QString& currency() const { return m_currency; }
    double amount() const;
    // The messages under the kind and money sections (none before a save).
    std::optional<QString> kindError() const;
    std::optional<QString> moneyError() const;
    long long nextExpenceId() const;

    // The menus' choices, as a user's pick.
    void chooseCategory(const QString& value);
    void chooseItem(const QString& value);
    void chooseSource(const QString& tag);

    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> addCategory();
    QCoro::Task<void> addItem();

    // The name dialog: the trimmed name, or nothing.
    QCoro::Task<std::optional<QString>> askName(QString hint, QString label, QString subtitle, QString title);

  Q_SIGNALS:
    // A save ended, whatever became of it.
    void saveEnded();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* section(const QString& key, char32_t icon, const QString& title, const QString& subtitle,
                     QBoxLayout*& controls);
    void layOut();
    void refresh();
    void restyle();
    void refreshMenus();
    void refreshSection(const QString& key, const std::optional<QString>& message);
    void focusLater(QWidget* target, int delayMs);
    void close();
    void showSnack(const QString& title, const QString& message, int kind);
    ExpenceRecords::Form form() const;
    Json sources() const;

    std::optional<Json> m_editData;
    // The expense as stored when the form opened or last saved.
    OpenedRecord m_opened;
    QString m_categoryTag;
    QString m_itemTag;
    QString m_currency = QStringLiteral("IRT");
    QString m_sourceTag;
    bool m_submitted = false;
    bool m_saving = false;
    bool m_twoColumns = false;

    FormColumns* m_form = nullptr;
    AccentFormTheme* m_themed = nullptr;
    QWidget* m_preview = nullptr;
    QWidget* m_kindSection = nullptr;
    QWidget* m_moneySection = nullptr;
    QWidget* m_dateSection = nullptr;

    QComboBox* m_categoryMenu = nullptr;
    QComboBox* m_itemMenu = nullptr;
    QWidget* m_noItemsNote = nullptr;
    AccountSearchMenu* m_accountMenu = nullptr;
    QWidget* m_noAccountNote = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_unit = nullptr;
    TextBlock* m_unitHelp = nullptr;
    TextBlock* m_words = nullptr;
    JalaliDateField* m_date = nullptr;
    QString m_dateText;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    HoldToCancelButton* m_cancel = nullptr;
    QAbstractButton* m_delete = nullptr;

    TextBlock* m_previewItem = nullptr;
    QWidget* m_previewBadges = nullptr;
    TextBlock* m_previewAmount = nullptr;
    TextBlock* m_previewUnit = nullptr;
};
