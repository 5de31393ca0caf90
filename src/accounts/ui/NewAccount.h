// The form that creates a bank account or a cash box, or edits one: name,
// bank details (banks only), opening balance and money unit, with a live
// preview card. An edit changes only the account's own fields of the record
// as it stands when saved, so movements posted meanwhile stay.
#pragma once

#include "core/OpenedRecord.h"

#include "accounts/AccountConfig.h"
#include "container/Json.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class TextBlock;

class NewAccount final : public QWidget {
    Q_OBJECT
  public:
    // Fields are named "Name", "BankName", "Branch", "AccountNumber",
    // "CardNumber", "Sheba" and "OpeningBalance".
    NewAccount(AccountConfig config, std::optional<Json> record = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    QComboBox* currencyChoice() const { return m_currency; }
    QPushButton* saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }
    // The message under the name field, or empty.
    QString nameError() const;
    QString accountNumberError() const;
    // The currency the form will store.
    const QString& currency() const { return m_currencyCode; }
    // Two fields to a row from this width on.
    static constexpr int kPairsFrom = 640;
    bool fieldsInPairs() const { return m_pairs; }
    // The largest number of the kind's accounts plus one.
    int nextId() const;

    QCoro::Task<void> save();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Section {
        QGridLayout* grid;
        QList<QWidget*> fields;
    };
    QLineEdit* addField(const QString& key, const QString& label, const QString& hint);
    QWidget* section(char32_t icon, const QString& title, const QString& subtitle, Section& out);
    void layOut();
    void refresh();
    double opening() const;
    QString text(const QString& key) const;
    void close();

    AccountConfig m_config;
    std::optional<Json> m_record;
    // The account as stored when the form opened or last saved.
    OpenedRecord m_opened;
    QString m_currencyCode;
    bool m_submitted = false;
    bool m_saving = false;
    bool m_pairs = true;

    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QWidget*> m_boxes;
    QHash<QString, TextBlock*> m_messages;
    QList<Section> m_sections;
    QComboBox* m_currency = nullptr;
    TextBlock* m_words = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_body = nullptr;
    // The preview card's parts.
    TextBlock* m_previewName = nullptr;
    TextBlock* m_previewSub = nullptr;
    TextBlock* m_previewChip = nullptr;
    TextBlock* m_previewNumber = nullptr;
    TextBlock* m_previewOpening = nullptr;
};
